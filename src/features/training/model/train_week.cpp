/*
 * Reads the weekly theme, the player's play counts and the standing goal from server JSON.
 * TrainWeek hands its parts to the smaller readers, which turn a missing or wrongly shaped part
 * into none or zero, so one absent part does not cost the others. Last week's entry is one object
 * read twice, once as a theme and once for its plays.
 */
#include "features/training/model/train_week.h"

#include "features/training/model/read_helpers.h"

namespace vt {

std::optional<WeekTheme> WeekTheme::tryFrom(const std::optional<json::Value>& value) {
    if (!value || !value->isObject()) return std::nullopt;
    const json::Obj r = value->obj();
    WeekTheme t;
    t.id = r.opt<QString>("id", {});
    t.name = r.opt<QString>("name", {});
    t.hint = r.opt<QString>("hint", {});
    t.poolSize = r.opt<int>("pool_size", 0);
    t.unit = readers::trimmedText(r, "unit");
    // A theme without an id or a name is treated as no theme, even when its other members are
    // filled.
    if (t.id.isEmpty() || t.name.isEmpty()) return std::nullopt;
    return t;
}

WeekPlays WeekPlays::from(const std::optional<json::Value>& value) {
    if (!value || !value->isObject()) return {};
    const auto played = value->obj().tolerant("played");
    if (!played || !played->isNumber()) return {};
    // Being a number is not enough: the conversion to int can still throw, and such a count
    // becomes 0.
    try {
        return {played->as<int>()};
    } catch (const FormatError&) {
        return {};
    }
}

std::optional<WeekLast> WeekLast::tryFrom(const std::optional<json::Value>& value) {
    auto theme = WeekTheme::tryFrom(value);
    if (!theme) return std::nullopt;
    // A theme was read, so value is known to hold an object and can be dereferenced.
    return WeekLast{std::move(*theme), WeekPlays::from(value->obj().tolerant("mine"))};
}

TrainWeek TrainWeek::fromJson(const json::Obj& r) {
    TrainWeek w;
    r.dropped<QString>("week");
    w.theme = WeekTheme::tryFrom(r.tolerant("theme"));
    w.mine = WeekPlays::from(r.tolerant("mine"));
    w.last = WeekLast::tryFrom(r.tolerant("last"));
    return w;
}

StandingGoalSettings StandingGoalSettings::fromJson(const json::Obj& r) {
    StandingGoalSettings s;
    s.id = r.maybe<QString>("standing_goal");
    s.title = r.maybe<QString>("standing_goal_title");
    if (const auto rec = r.tolerantObj("standing_goal_record")) {
        s.record = StandingGoalRecord{rec->opt<int>("done", 0), rec->opt<int>("judged", 0), rec->opt<int>("streak", 0)};
    }
    return s;
}

}  // namespace vt
