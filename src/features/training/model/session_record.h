#pragma once
// One row of the game history.

#include "core/json/reader.h"
#include "features/training/model/json_value.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace vt {

struct SessionRecord {
    QString sessionId;
    QString mode;
    QString modeLabel;
    std::optional<QString> patternName;
    QString status;  // "active", "finished", other words possible
    int totalBars = 0;
    int cursor = 0;
    QString createdAt;
    std::optional<QString> displayName;
    std::optional<QString> tsCode;
    std::optional<QString> finishedAt;
    RawObject score;  // the score card as the server sent it; null when absent
    bool counted = true;
    bool daily = false;
    bool custom = false;
    std::optional<QString> replayOf;
    bool hasOrders = false;
    bool archived = false;
    std::optional<QString> note;

    static SessionRecord fromJson(const json::Obj& r);
    // All nineteen keys in reading order; absent values as null.
    json::Json toJson() const;
    QString toString() const;

    bool isActive() const { return status == QLatin1String("active"); }
    bool isFinished() const { return status == QLatin1String("finished"); }
    double progress() const;
    std::optional<double> returnPct() const;
    std::optional<double> benchmarkReturnPct() const;
    std::optional<bool> beatBenchmark() const;
    bool hasPosition() const;

    bool operator==(const SessionRecord& o) const;
};

std::size_t qHash(const SessionRecord& r, std::size_t seed = 0) noexcept;

}  // namespace vt
