#pragma once
// The rules and texts of the home page's small cards: the guide, the status row with
// its resume strip and recent games, and the daily question.

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace vt {

struct ActivePointer;
struct DailyQuestion;
struct SessionRecord;

// ---- guide ----

enum class GuideStage { firstGame, login, notEnough };

struct GuideStep {
    QString title;
    QString subtitle;
    bool done = false;
    bool active = false;
    bool operator==(const GuideStep&) const = default;
};
// The three steps: play a first game, log in, play enough games.
std::vector<GuideStep> guideSteps(GuideStage stage, bool signedIn, int need);

struct GuideCta {
    QString label;
    QString sub;
    QString key;                           // of the main button
    std::optional<QString> secondary;      // the text button under it
    QString secondaryKey;
    bool operator==(const GuideCta&) const = default;
};
GuideCta guideCta(GuideStage stage, bool signedIn, int games, int need);

// games / need within 0 … 1; full when nothing is needed.
double guideProgress(int games, int need);
// "已打 3 / 5 局".
QString guideProgressCount(int games, int need);
// "打完的局才算。画像要 5 局才说得上「习惯」。"
QString guideProgressNote(int need);

// The demo chart's twenty closes; each candle opens at the previous close, the first at 10.
const std::array<double, 20>& guideDemoCloses();
// Candles shown at progress t (0 … 1).
int guideDemoCount(double t);

// ---- status row ----

// "有一局没打完 · <mode>" and "第 cursor / total 根".
QString resumeTitle(const ActivePointer& p);
QString resumeProgress(const ActivePointer& p);

struct RecentSummary {
    QString headline;
    QString detail;
    bool operator==(const RecentSummary&) const = default;
};
// The recent games (not empty) and the unfinished game, if any.
RecentSummary recentSummary(const std::vector<SessionRecord>& recent, const std::optional<ActivePointer>& unfinished);

// ---- daily question ----

enum class DailyCardState { start, crowd, ranked };
// Ranked only for a signed-in player with a rank once three or more have joined.
DailyCardState dailyCardState(const DailyQuestion& q, bool signedIn);
// "今天已有 N 人打了", or "今天还没人上榜".
QString dailyCrowdLine(const DailyQuestion& q);
// "今日第 rank / joined".
QString dailyRankLine(int rank, int joined);
// "榜上还有 N 人" when more than three joined.
std::optional<QString> dailyBoardRest(int joined);
// "+1.50pp", "+0.00pp", "-1.50pp".
QString dailyExcessText(double excessPct);
// The action's label in a state.
QString dailyCtaLabel(DailyCardState state, const DailyQuestion& q);

}  // namespace vt
