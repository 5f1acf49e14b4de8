#pragma once
// The weekly theme and the player's standing goal.

#include "core/json/reader.h"

#include <QString>

#include <optional>

namespace vt {

struct WeekTheme {
    QString id;
    QString name;
    QString hint;
    int poolSize = 0;
    QString unit;

    // None unless an object with a non-empty id and name; a string member of another
    // type fails the read.
    static std::optional<WeekTheme> tryFrom(const std::optional<json::Value>& value);
    bool operator==(const WeekTheme&) const = default;
};

struct WeekPlays {
    int played = 0;

    // Never fails: anything but an object with a number under "played" gives 0.
    static WeekPlays from(const std::optional<json::Value>& value);
    bool operator==(const WeekPlays&) const = default;
};

struct WeekLast {
    WeekTheme theme;
    WeekPlays plays;

    static std::optional<WeekLast> tryFrom(const std::optional<json::Value>& value);
    bool operator==(const WeekLast&) const = default;
};

struct TrainWeek {
    std::optional<WeekTheme> theme;
    WeekPlays mine;
    std::optional<WeekLast> last;

    static TrainWeek fromJson(const json::Obj& r);
    bool operator==(const TrainWeek&) const = default;
};

struct StandingGoalRecord {
    int done = 0;
    int judged = 0;
    int streak = 0;

    bool operator==(const StandingGoalRecord&) const = default;
};

struct StandingGoalSettings {
    std::optional<QString> id;
    std::optional<QString> title;
    std::optional<StandingGoalRecord> record;  // only when the server sends an object

    static StandingGoalSettings fromJson(const json::Obj& r);
    bool operator==(const StandingGoalSettings&) const = default;
};

}  // namespace vt
