#pragma once
// The player's profile as the server computes it: overall results, the net-win trend,
// habits, tables by mode, reason, exit, pattern and goal, skill, improvement, the next
// step, redraws and the shared-question split. Read strictly: a wrong type anywhere
// fails the whole document, except the habit headline and drill, which are loose.

#include "core/json/reader.h"
#include "features/profile/model/improvement.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vt {

enum class HabitVerdict { good, warn, info, thin };

// The value named exactly by the text; anything else is info.
HabitVerdict habitVerdictParse(const std::optional<QString>& name);

// A practice game suggested beside a habit.
struct HabitDrill {
    QString title;
    QString why;
    json::Json action = json::Json::object();  // the game's choices, server keys

    // None unless an object with a non-blank text title, an object action and a text
    // action.mode. Never fails.
    static std::optional<HabitDrill> tryParse(const std::optional<json::Value>& value);
    bool operator==(const HabitDrill&) const = default;
};

struct Habit {
    QString id;
    QString title;
    HabitVerdict verdict = HabitVerdict::info;
    QString detail;
    int sample = 0;
    QString unit = QStringLiteral("局");
    std::optional<QString> headline;
    std::optional<HabitDrill> drill;

    static Habit fromJson(const json::Obj& r);
    bool operator==(const Habit&) const = default;
};

struct ModeStat {
    QString mode;
    QString modeLabel;
    int games = 0;
    std::optional<double> avgReturnPct;
    std::optional<double> avgExcessPct;
    std::optional<double> excessT;

    static ModeStat fromJson(const json::Obj& r);
    bool operator==(const ModeStat&) const = default;
};

struct ReasonStat {
    QString id;
    QString reason;
    int trips = 0;
    std::optional<double> winRate;
    double winRateLo = 0;
    double winRateHi = 1;
    QString verdict = QStringLiteral("info");
    QString detail;
    std::optional<QString> drillTitle;
    std::optional<json::Json> drillAction;

    static ReasonStat fromJson(const json::Obj& r);
    bool operator==(const ReasonStat&) const = default;
};

struct ExitReasonStat {
    QString id;
    QString reason;
    std::optional<double> earlyRate;
    double lo = 0;
    double hi = 0;
    QString verdict = QStringLiteral("info");
    QString detail;
    std::optional<QString> drillTitle;
    std::optional<json::Json> drillAction;

    static ExitReasonStat fromJson(const json::Obj& r);
    bool operator==(const ExitReasonStat&) const = default;
};

struct PatternStat {
    QString pattern;
    QString patternName;
    int games = 0;
    std::optional<double> winRate;
    std::optional<double> avgExcessPct;
    double winRateLo = 0;
    double winRateHi = 1;
    std::optional<double> excessT;

    static PatternStat fromJson(const json::Obj& r);
    bool operator==(const PatternStat&) const = default;
};

struct GoalStat {
    QString title;
    int games = 0;
    int judged = 0;
    int done = 0;
    int unjudged = 0;
    std::vector<std::optional<bool>> recent;

    static GoalStat fromJson(const json::Obj& r);
    bool operator==(const GoalStat&) const = default;
};

struct SkillRow {
    QString key;
    QString name;
    int n = 0;
    bool reliable = false;
    std::optional<double> winRate;
    std::optional<double> excess;
    std::optional<double> holdDays;
    std::optional<double> maxDrawdown;

    static SkillRow fromJson(const json::Obj& r);
    bool operator==(const SkillRow&) const = default;
};

struct ProfileImprovement {
    Improvement all;
    std::vector<std::pair<QString, Improvement>> byPattern;  // the reply's order

    static ProfileImprovement fromJson(const json::Obj& r);
    bool operator==(const ProfileImprovement&) const = default;
};

struct NextStep {
    QString pattern;
    QString name;
    QString why;
    int n = 0;
    std::optional<double> excess;

    static NextStep fromJson(const json::Obj& r);
    bool operator==(const NextStep&) const = default;
};

struct TrainRedraws {
    int total = 0;
    int swapped = 0;
    int fast = 0;
    int played = 0;
    std::optional<int> fastSec;

    static TrainRedraws fromJson(const json::Obj& r);
    bool operator==(const TrainRedraws&) const = default;
};

struct QuestionSplit {
    int sameGames = 0;
    int sameNet = 0;
    int selfGames = 0;
    int selfNet = 0;

    static QuestionSplit fromJson(const json::Obj& r);
    bool operator==(const QuestionSplit&) const = default;
};

struct TrainProfile {
    int games = 0;
    bool enough = false;
    int minGames = 5;
    int minTrendGames = 2;

    std::optional<double> winRate;
    double winRateLo = 0;
    double winRateHi = 1;
    std::optional<double> avgReturnPct;
    std::optional<double> medianReturnPct;
    std::optional<double> avgExcessPct;
    std::optional<double> medianExcessPct;
    std::optional<double> excessT;
    int excessGames = 0;
    int busted = 0;
    int liquidations = 0;
    int liquidationGames = 0;

    std::vector<Habit> habits;
    std::vector<double> trend;
    std::vector<ModeStat> byMode;
    std::vector<ReasonStat> byReason;
    std::vector<ExitReasonStat> byExitReason;
    std::vector<PatternStat> byPattern;
    std::vector<GoalStat> byGoal;
    std::optional<ProfileImprovement> improvement;
    std::vector<SkillRow> skill;
    std::optional<int> skillMinN;
    std::optional<NextStep> next;
    std::optional<TrainRedraws> redraws;
    std::optional<QuestionSplit> questionSplit;

    static TrainProfile fromJson(const json::Obj& r);
    bool operator==(const TrainProfile&) const = default;
};

// The sample-size caveat printed under an excess figure.
QString excessNote(int games, std::optional<double> excessT, bool hasValue);

}  // namespace vt
