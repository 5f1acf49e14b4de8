/*
 * Reads the achievement book from JSON and derives what the card and sheet show from it: the next
 * goal, row and column splits, and text lines. Parsing runs from book to series to nodes, and a
 * node's session id decides whether it counts as earned, which feeds the totals, the choice of
 * goal and the chip text. The streak functions stand apart from the book and work on game records
 * and the daily streak.
 */
#include "features/home/model/achievements.h"

#include "features/training/model/catalog.h"
#include "features/training/model/record_when.h"
#include "features/training/model/session_record.h"

#include <algorithm>
#include <cmath>

namespace vt {

AchievementNode AchievementNode::fromJson(const json::Obj& r) {
    AchievementNode n;
    n.node = r.opt<QString>("node", {});
    n.title = r.opt<QString>("title", {});
    r.dropped<QString>("desc");
    n.sessionId = r.maybe<QString>("session_id");
    n.earnedAt = r.maybe<QString>("earned_at");
    n.done = r.maybe<int>("done");
    n.need = r.maybe<int>("need");
    return n;
}

std::optional<double> AchievementNode::fraction() const {
    // The check on need also keeps the division away from zero. Progress past the goal is capped:
    // 7 of 5 gives 1.0.
    if (!done || !need || *need <= 0) return std::nullopt;
    return std::clamp(static_cast<double>(*done) / *need, 0.0, 1.0);
}

AchievementSeries AchievementSeries::fromJson(const json::Obj& r) {
    AchievementSeries s;
    s.key = r.opt<QString>("key", {});
    s.title = r.opt<QString>("title", {});
    s.icon = r.opt<QString>("icon", {});
    s.desc = r.opt<QString>("desc", {});
    r.dropped<QString>("current");
    s.nodes = r.list("nodes", AchievementNode::fromJson);
    // Without a usable object the action stays the empty object it starts as.
    if (const auto action = r.tolerantObj("action")) s.action = action->raw();
    return s;
}

int AchievementSeries::earnedCount() const {
    return static_cast<int>(std::count_if(nodes.begin(), nodes.end(), [](const AchievementNode& n) { return n.earned(); }));
}

AchievementBook AchievementBook::fromJson(const json::Obj& r) {
    AchievementBook b;
    b.series = r.list("series", AchievementSeries::fromJson);
    // Counted from the parsed nodes only as the fallback for a reply that leaves out its own
    // totals.
    int earned = 0;
    int total = 0;
    for (const AchievementSeries& s : b.series) {
        earned += s.earnedCount();
        total += static_cast<int>(s.nodes.size());
    }
    b.earned = r.opt<int>("earned", earned);
    b.total = r.opt<int>("total", total);
    return b;
}

std::optional<AchievementPick> AchievementBook::next() const {
    // Must lie below -0.5, or a series whose next node has no fraction could never be picked.
    double best = -1;
    std::optional<AchievementPick> pick;
    for (std::size_t s = 0; s < series.size(); ++s) {
        const auto& nodes = series[s].nodes;
        const auto it = std::find_if(nodes.begin(), nodes.end(), [](const AchievementNode& n) { return !n.earned(); });
        if (it == nodes.end()) continue;
        const double value = it->fraction().value_or(-0.5);
        // Strictly greater, so an equal later series does not replace the pick: 0.4, none, 0.4
        // picks the first.
        if (value > best) {
            best = value;
            pick = AchievementPick{static_cast<int>(s), static_cast<int>(it - nodes.begin())};
        }
    }
    return pick;
}

std::vector<int> shelfRowsOf(int n, int perRow) {
    if (n < 1 || perRow < 1) return {};
    // Rounded up, then the remainder goes one each to the first rows: 11 at 4 gives 3 rows, base
    // 3, extra 2, so 4, 4, 3.
    const int rows = (n + perRow - 1) / perRow;
    const int base = n / rows;
    const int extra = n % rows;
    std::vector<int> out;
    out.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) out.push_back(i < extra ? base + 1 : base);
    return out;
}

int shelfPerRow(double width, double slotWidth, int n) {
    if (n < 1) return 1;
    // A row has one gap fewer than slots, so 12 is added to the width to pair every slot with a
    // gap: 300 wide with slots of 66 gives 312 / 78 = 4.
    const int fit = static_cast<int>(std::floor((width + 12) / (slotWidth + 12)));
    return std::clamp(fit, 1, n);
}

// The pick must come from this same book, since its positions are used without a range check.
QString achievementNextLine(const AchievementBook& book, AchievementPick pick) {
    const AchievementSeries& s = book.seriesOf(pick);
    const AchievementNode& n = book.nodeOf(pick);
    // The series title is put in front only when the node's title does not already begin with it.
    const QString label = n.title.startsWith(s.title) ? n.title : s.title + QStringLiteral(" · ") + n.title;
    QString line = QStringLiteral("下一个：") + label;
    // A fraction implies that both done and need are set, so they can be dereferenced. The raw
    // counts are shown, not the capped ratio.
    if (n.fraction()) line += QStringLiteral(" · %1 / %2").arg(*n.done).arg(*n.need);
    return line;
}

QString achievementNodeLine(const AchievementNode& node) {
    if (node.earned()) {
        const QString at = node.earnedAt.value_or(QString());
        // Keeps the part before the first space, the date of a "date time" text; without a space
        // the whole text stays.
        const qsizetype space = at.indexOf(QLatin1Char(' '));
        return QStringLiteral("拿到于 ") + (space < 0 ? at : at.left(space));
    }
    if (node.fraction()) return QStringLiteral("%1 / %2").arg(*node.done).arg(*node.need);
    return QStringLiteral("还没到");
}

std::optional<int> achievementFirstColumn(int tiles, double width) {
    if (width < 720 || tiles < 4) return std::nullopt;
    // An odd tile goes to the first column: 5 tiles give 3 there.
    return (tiles + 1) / 2;
}

std::optional<int> lastGamesDaysAgo(const std::vector<SessionRecord>& records, const QDateTime& now) {
    // Returns at the first match, so the records must come newest first. A game whose time gives
    // no day count is passed over for the next one.
    for (const SessionRecord& r : records) {
        if (!r.isFinished() || !r.counted) continue;
        if (const auto days = recordDaysAgo(r.createdAt, r.finishedAt, now, r.status)) return days;
    }
    return std::nullopt;
}

std::optional<QString> streakLine(std::optional<int> daysAgo, const std::optional<DailyStreak>& streak) {
    if (streak) {
        if (!streak->playedToday)
            return QStringLiteral("今天还没打 · 打了就是第 %1 天").arg(std::max(streak->days, 0) + 1);
        if (streak->days >= 2) return QStringLiteral("连打 %1 天").arg(streak->days);
        if (streak->days == 1) return QStringLiteral("连打第 1 天");
        return QStringLiteral("今天打过了");
    }
    if (!daysAgo) return std::nullopt;
    if (*daysAgo == 0) return QStringLiteral("今天打过了");
    if (*daysAgo == 1) return QStringLiteral("今天还没打 · 接着连");
    return QStringLiteral("今天还没打 · 连打重新开始");
}

bool streakIsHot(std::optional<int> daysAgo, const std::optional<DailyStreak>& streak) {
    // An empty daysAgo compares unequal to 0, so no known game does not count as today.
    return (streak && streak->playedToday) || daysAgo == 0;
}

}  // namespace vt
