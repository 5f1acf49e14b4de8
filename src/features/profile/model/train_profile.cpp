/*
 * Builds the whole training profile from one reply. TrainProfile::fromJson reads the plain figures
 * and passes each list or nested object to the fromJson of its type, using the helpers above for
 * fallback texts, copied objects and missing blocks. Reading is strict by default, so a wrong type
 * throws out of the whole profile; drills and headlines are the loose spots, where a bad value
 * just reads as none. excessNote stands apart and words how far an average can be relied on.
 */
#include "features/profile/model/train_profile.h"

#include <cmath>

namespace vt {

namespace {

// A text key that falls back to other keys when absent: "mode_label", else "mode".
QString textOr(const json::Obj& r, std::string_view key, const QString& fallback) {
    // An empty text that is present does not fall back.
    return r.maybe<QString>(key).value_or(fallback);
}

// Absent or null: none; otherwise an object, copied.
std::optional<json::Json> optionalMap(const json::Obj& r, std::string_view key) {
    const auto o = r.maybe<json::Obj>(key);
    if (!o) return std::nullopt;
    // Copied because the action is kept in the result as it came, without knowing its keys.
    return o->raw();
}

// Absent or null reads as an empty object; anything else must be one.
template <class F>
auto objectOrEmpty(const json::Obj& r, std::string_view key, F&& fn) {
    // One empty object serves the repeated calls. It has no keys, so fn fills the result with its
    // own defaults, and these need to be written in one place only.
    static const json::Json empty = json::Json::object();
    if (const auto o = r.maybe<json::Obj>(key)) return fn(*o);
    return fn(json::Obj(empty, std::string(key)));
}

// Keeps the groups in the order they are visited. A missing map gives no groups, but a group that
// is not an object fails the document.
std::vector<std::pair<QString, Improvement>> improvementGroups(const json::Obj& r, std::string_view key) {
    std::vector<std::pair<QString, Improvement>> out;
    const auto o = r.maybe<json::Obj>(key);
    if (!o) return out;
    o->each([&](const std::string& k, const json::Value& v) { out.emplace_back(QString::fromStdString(k), Improvement::fromJson(v.obj())); });
    return out;
}

}  // namespace

// A missing name equals none of the texts, so it ends as info just like an unknown one.
HabitVerdict habitVerdictParse(const std::optional<QString>& name) {
    if (name == QLatin1String("good")) return HabitVerdict::good;
    if (name == QLatin1String("warn")) return HabitVerdict::warn;
    if (name == QLatin1String("thin")) return HabitVerdict::thin;
    return HabitVerdict::info;
}

// Works on the raw JSON with find and type tests, so a drill of the wrong shape yields none where
// the strict readers would throw. Title and action are both needed; the reason is optional.
std::optional<HabitDrill> HabitDrill::tryParse(const std::optional<json::Value>& value) {
    if (!value || !value->isObject()) return std::nullopt;
    const json::Json& j = value->raw();
    const auto title = j.find("title");
    if (title == j.end() || !title->is_string()) return std::nullopt;
    const QString t = QString::fromStdString(title->get<std::string>());
    if (t.trimmed().isEmpty()) return std::nullopt;
    const auto action = j.find("action");
    if (action == j.end() || !action->is_object()) return std::nullopt;
    // Only the presence of a text "mode" is checked, not which mode it is.
    const auto mode = action->find("mode");
    if (mode == action->end() || !mode->is_string()) return std::nullopt;
    HabitDrill d;
    d.title = t;
    const auto why = j.find("why");
    if (why != j.end() && why->is_string()) d.why = QString::fromStdString(why->get<std::string>());
    // The whole action is kept, including keys that were not looked at here.
    d.action = *action;
    return d;
}

Habit Habit::fromJson(const json::Obj& r) {
    Habit h;
    h.id = r.opt<QString>("id", {});
    h.title = r.opt<QString>("title", {});
    // An unknown text becomes info, but a verdict that is not text fails the document.
    h.verdict = habitVerdictParse(r.maybe<QString>("verdict"));
    h.detail = r.opt<QString>("detail", {});
    h.sample = r.opt<int>("sample", 0);
    h.unit = r.opt<QString>("unit", QStringLiteral("局"));
    // A headline of another type or of blanks alone is left out. Trimming is only for the test:
    // the text is stored with its blanks.
    if (const auto v = r.tolerant("headline"); v && v->isString()) {
        const QString text = v->as<QString>();
        if (!text.trimmed().isEmpty()) h.headline = text;
    }
    h.drill = HabitDrill::tryParse(r.tolerant("drill"));
    return h;
}

ModeStat ModeStat::fromJson(const json::Obj& r) {
    ModeStat m;
    m.mode = r.opt<QString>("mode", {});
    // With mode "x" and no label the label is "x"; mode is therefore read first.
    m.modeLabel = textOr(r, "mode_label", m.mode);
    m.games = r.opt<int>("games", 0);
    m.avgReturnPct = r.maybe<double>("avg_return_pct");
    m.avgExcessPct = r.maybe<double>("avg_excess_pct");
    m.excessT = r.maybe<double>("excess_t");
    return m;
}

ReasonStat ReasonStat::fromJson(const json::Obj& r) {
    ReasonStat s;
    s.id = r.opt<QString>("id", {});
    s.reason = r.opt<QString>("reason", {});
    s.trips = r.opt<int>("trips", 0);
    s.winRate = r.maybe<double>("win_rate");
    // Missing bounds read as 0 to 1, the widest interval a rate can have, so nothing is claimed
    // about it.
    s.winRateLo = r.opt<double>("win_rate_lo", 0);
    s.winRateHi = r.opt<double>("win_rate_hi", 1);
    r.dropped<double>("avg_pnl_pct");
    s.verdict = r.opt<QString>("verdict", QStringLiteral("info"));
    s.detail = r.opt<QString>("detail", {});
    s.drillTitle = r.maybe<QString>("drill_title");
    // Unlike a habit's drill, this action is strict about being an object and is not checked for a
    // "mode".
    s.drillAction = optionalMap(r, "drill_action");
    return s;
}

ExitReasonStat ExitReasonStat::fromJson(const json::Obj& r) {
    ExitReasonStat s;
    s.id = r.opt<QString>("id", {});
    s.reason = r.opt<QString>("reason", {});
    r.dropped<double>("trips");
    r.dropped<double>("early");
    s.earlyRate = r.maybe<double>("early_rate");
    // Both bounds default to 0 here, not to 0 and 1 as for the entry reasons, so the missing
    // interval has no width.
    s.lo = r.opt<double>("lo", 0);
    s.hi = r.opt<double>("hi", 0);
    s.verdict = r.opt<QString>("verdict", QStringLiteral("info"));
    s.detail = r.opt<QString>("detail", {});
    s.drillTitle = r.maybe<QString>("drill_title");
    s.drillAction = optionalMap(r, "drill_action");
    return s;
}

PatternStat PatternStat::fromJson(const json::Obj& r) {
    PatternStat s;
    s.pattern = r.opt<QString>("pattern", {});
    s.patternName = textOr(r, "pattern_name", s.pattern);
    s.games = r.opt<int>("games", 0);
    s.winRate = r.maybe<double>("win_rate");
    r.dropped<double>("avg_return_pct");
    s.avgExcessPct = r.maybe<double>("avg_excess_pct");
    s.winRateLo = r.opt<double>("win_rate_lo", 0);
    s.winRateHi = r.opt<double>("win_rate_hi", 1);
    s.excessT = r.maybe<double>("excess_t");
    return s;
}

GoalStat GoalStat::fromJson(const json::Obj& r) {
    GoalStat s;
    // Not stored: it serves only as the title when none is given.
    const QString goal = r.opt<QString>("goal", {});
    s.title = textOr(r, "title", goal);
    s.games = r.opt<int>("games", 0);
    s.judged = r.opt<int>("judged", 0);
    s.done = r.opt<int>("done", 0);
    s.unjudged = r.opt<int>("unjudged", 0);
    // Each element keeps its place: true, 3, false gives three entries, the middle one none.
    if (const auto recent = r.tolerant("recent")) {
        // A non-list fails; elements that are not flags read as none.
        for (const json::Value& e : recent->list<json::Value>())
            s.recent.push_back(e.isBool() ? std::optional<bool>(e.as<bool>()) : std::nullopt);
    }
    return s;
}

SkillRow SkillRow::fromJson(const json::Obj& r) {
    SkillRow s;
    s.key = r.opt<QString>("key", {});
    s.name = textOr(r, "name", s.key);
    s.n = r.opt<int>("n", 0);
    s.reliable = r.opt<bool>("reliable", false);
    s.winRate = r.maybe<double>("win_rate");
    s.excess = r.maybe<double>("excess");
    s.holdDays = r.maybe<double>("hold_days");
    s.maxDrawdown = r.maybe<double>("max_drawdown");
    return s;
}

ProfileImprovement ProfileImprovement::fromJson(const json::Obj& r) {
    ProfileImprovement p;
    // Always filled: a missing "all" gives a record with n 0 and window 0, for which shortBy() is
    // 0.
    p.all = objectOrEmpty(r, "all", Improvement::fromJson);
    // The groups by mode are read next and thrown away, yet a wrong type in them still fails the
    // document.
    p.byPattern = improvementGroups(r, "by_pattern");
    (void)improvementGroups(r, "by_mode");
    return p;
}

NextStep NextStep::fromJson(const json::Obj& r) {
    NextStep s;
    s.pattern = r.opt<QString>("pattern", {});
    s.name = textOr(r, "name", s.pattern);
    s.why = r.opt<QString>("why", {});
    s.n = r.opt<int>("n", 0);
    s.excess = r.maybe<double>("excess");
    return s;
}

TrainRedraws TrainRedraws::fromJson(const json::Obj& r) {
    TrainRedraws t;
    t.total = r.opt<int>("total", 0);
    t.swapped = r.opt<int>("swapped", 0);
    t.fast = r.opt<int>("fast", 0);
    t.played = r.opt<int>("played", 0);
    t.fastSec = r.maybe<int>("fast_sec");
    return t;
}

QuestionSplit QuestionSplit::fromJson(const json::Obj& r) {
    QuestionSplit q;
    // The callback writes into q through its capture, and its returned 0 is ignored. A missing
    // "same" or "self" leaves both of its numbers at 0.
    objectOrEmpty(r, "same", [&](const json::Obj& o) {
        q.sameGames = o.opt<int>("games", 0);
        q.sameNet = o.opt<int>("net", 0);
        return 0;
    });
    objectOrEmpty(r, "self", [&](const json::Obj& o) {
        q.selfGames = o.opt<int>("games", 0);
        q.selfNet = o.opt<int>("net", 0);
        return 0;
    });
    return q;
}

TrainProfile TrainProfile::fromJson(const json::Obj& r) {
    TrainProfile p;
    p.games = r.opt<int>("games", 0);
    p.enough = r.opt<bool>("enough", false);
    // Used when the reply names no minimum; HomeVerdict quotes this number to the player.
    p.minGames = r.opt<int>("min_games", 5);
    p.minTrendGames = r.opt<int>("min_trend_games", 2);
    r.dropped<QString>("family");
    // A missing "overall" runs the callback on an empty object: averages become none, counts 0 and
    // the win rate interval 0 to 1.
    objectOrEmpty(r, "overall", [&](const json::Obj& o) {
        p.winRate = o.maybe<double>("win_rate");
        p.winRateLo = o.opt<double>("win_rate_lo", 0);
        p.winRateHi = o.opt<double>("win_rate_hi", 1);
        p.avgReturnPct = o.maybe<double>("avg_return_pct");
        p.medianReturnPct = o.maybe<double>("median_return_pct");
        p.avgExcessPct = o.maybe<double>("avg_excess_pct");
        p.medianExcessPct = o.maybe<double>("median_excess_pct");
        p.excessT = o.maybe<double>("excess_t");
        p.excessGames = o.opt<int>("excess_games", 0);
        p.busted = o.opt<int>("busted", 0);
        p.liquidations = o.opt<int>("liquidations", 0);
        p.liquidationGames = o.opt<int>("liquidation_games", 0);
        return 0;
    });
    p.habits = r.list("habits", Habit::fromJson);
    // Order matters: HomeVerdict takes the last element as the current standing.
    p.trend = r.list<double>("trend");
    p.byMode = r.list("by_mode", ModeStat::fromJson);
    p.byReason = r.list("by_reason", ReasonStat::fromJson);
    p.byExitReason = r.list("by_exit_reason", ExitReasonStat::fromJson);
    p.byPattern = r.list("by_pattern", PatternStat::fromJson);
    p.byGoal = r.list("by_goal", GoalStat::fromJson);
    // Absent stays none here, so a profile without the block can be told from one whose figures
    // are 0, which "overall" does not allow.
    p.improvement = r.maybe("improvement", ProfileImprovement::fromJson);
    p.skill = r.list("skill", SkillRow::fromJson);
    p.skillMinN = r.maybe<int>("skill_min_n");
    p.next = r.maybe("next", NextStep::fromJson);
    p.redraws = r.maybe("redraws", TrainRedraws::fromJson);
    p.questionSplit = r.maybe("question_split", QuestionSplit::fromJson);
    return p;
}

QString excessNote(int games, std::optional<double> excessT, bool hasValue) {
    const QString n = QString::number(games);
    if (!hasValue) return n + QStringLiteral(" 局");
    if (games < 2) return n + QStringLiteral(" 局，说不上话");
    if (!excessT) return n + QStringLiteral(" 局，算不出显著性");
    // The same limit of 2 as in HomeVerdict::of; changing one alone would let the note and the
    // verdict disagree.
    if (std::abs(*excessT) >= 2) return {};
    return n + QStringLiteral(" 局还分不出");
}

}  // namespace vt
