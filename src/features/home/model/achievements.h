#pragma once
// Achievements: series of nodes from easy to hard, as the server counts them from the
// finished games; the next goal to show, the balanced split of items into rows, and
// the texts of the achievements card and sheet.

#include "core/json/reader.h"
#include "features/home/model/achievement_icon.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace vt {

struct DailyStreak;
struct SessionRecord;

struct AchievementNode {
    QString node;
    QString title;
    std::optional<QString> sessionId;  // the game it was earned in
    std::optional<QString> earnedAt;   // as the server writes it
    std::optional<int> done;
    std::optional<int> need;

    static AchievementNode fromJson(const json::Obj& r);
    // Earned exactly when the game it was earned in is known.
    bool earned() const { return sessionId.has_value(); }
    // done / need within 0 … 1, when both are there and need is above 0.
    std::optional<double> fraction() const;
    bool operator==(const AchievementNode&) const = default;
};

struct AchievementSeries {
    QString key;
    QString title;
    QString icon;
    QString desc;
    std::vector<AchievementNode> nodes;
    // How to practise it: {"route": "strategy" | "learn"} or a training game's choices.
    json::Json action = json::Json::object();

    static AchievementSeries fromJson(const json::Obj& r);
    bool lit() const { return earnedCount() > 0; }
    int earnedCount() const;
    bool operator==(const AchievementSeries&) const = default;
};

// A node of a series, by position in the book.
struct AchievementPick {
    int series = 0;
    int node = 0;
    bool operator==(const AchievementPick&) const = default;
};

struct AchievementBook {
    std::vector<AchievementSeries> series;
    int earned = 0;
    int total = 0;

    static AchievementBook fromJson(const json::Obj& r);
    // The first unearned node of each series competes by its fraction (-0.5 without
    // one); the highest wins, the earlier series on a tie. None when all are earned.
    std::optional<AchievementPick> next() const;
    const AchievementSeries& seriesOf(AchievementPick p) const { return series[static_cast<std::size_t>(p.series)]; }
    const AchievementNode& nodeOf(AchievementPick p) const {
        return seriesOf(p).nodes[static_cast<std::size_t>(p.node)];
    }
    bool operator==(const AchievementBook&) const = default;
};

// n items in rows of at most perRow (at least 1), the rows differing by at most one and
// the longer ones first: 7 at 4 -> 4, 3; 10 at 4 -> 4, 3, 3. Empty for n below 1.
std::vector<int> shelfRowsOf(int n, int perRow);
// Medal slots of `slotWidth` 12 px apart in `width`, between 1 and n.
int shelfPerRow(double width, double slotWidth, int n);

// "下一个：…", with " · done / need" when the node has a fraction.
QString achievementNextLine(const AchievementBook& book, AchievementPick pick);
// The second line of a node's chip: "拿到于 <date>", "done / need" or "还没到".
QString achievementNodeLine(const AchievementNode& node);
// The tiles of the sheet's first column when they split into two (a width of 720 or
// more and at least 4 tiles); none for one column.
std::optional<int> achievementFirstColumn(int tiles, double width);

// Whole days since the newest finished, counted game that has a readable time.
std::optional<int> lastGamesDaysAgo(const std::vector<SessionRecord>& records, const QDateTime& now);
// The streak hint of the card: from the daily question's streak when there is one,
// else from the days since the last game; none when neither says anything.
std::optional<QString> streakLine(std::optional<int> daysAgo, const std::optional<DailyStreak>& streak);
// The hint is drawn hot when today's game is in.
bool streakIsHot(std::optional<int> daysAgo, const std::optional<DailyStreak>& streak);

}  // namespace vt
