#pragma once
// The words of the reveal sheet and its score: who the instrument was, whether the
// game counted, the verdict against holding and the score cells.

#include <QString>

#include <optional>
#include <vector>

namespace vt {

struct DailyQuestion;
struct Scorecard;
struct SessionView;
struct StandingGoalRecord;

QString revealName(const SessionView& view);
// The code and the date range, joined by " · "; empty when neither is known.
QString revealSubLine(const SessionView& view);
// Why the game did not count, or none.
std::optional<QString> notCountedNote(const SessionView& view);
QString noveltyNote(const std::optional<QString>& novelty);

// The daily rank line: the pill text when ranked, else the plain line, else none.
struct DailyRankText {
    QString text;
    bool pill = false;
};
std::optional<DailyRankText> dailyRankText(const DailyQuestion& q, std::optional<bool> counted);
QString dailyNudgeText(std::optional<int> playBars);

QString standingGoalLine(const std::optional<StandingGoalRecord>& record);

// The verdict against holding the instrument over the same bars.
struct VerdictTexts {
    QString headline;  // "+3.20%"
    QString tag;       // "跑赢一直拿着", "跑输一直拿着" or "无对照"
    QString sentence;
    bool beat = false;
};
VerdictTexts verdictTexts(const Scorecard& score);

struct StatItem {
    QString label;
    QString value;
    std::optional<QString> note;
    bool operator==(const StatItem&) const = default;
};
std::vector<StatItem> revealStatItems(const Scorecard& score, const QString& barUnit, int elapsedSec);
QString formatElapsed(int seconds);
QString formatProfitFactor(double x);
int scoreGridPerRow(double maxWidth, double textScale);

}  // namespace vt
