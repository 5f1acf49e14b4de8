#pragma once
// One row of the game history.

#include "core/json/reader.h"
#include "features/training/model/json_value.h"
#include "features/training/model/wire_words.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace vt {

struct SessionRecord {
    QString sessionId;
    QString mode;
    QString modeLabel;
    std::optional<QString> patternName;
    QString status;  // as sent, written back as it came; see gameStatus()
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

    GameStatus gameStatus() const { return gameStatusOf(status); }
    bool isActive() const { return gameStatus() == GameStatus::active; }
    bool isFinished() const { return gameStatus() == GameStatus::finished; }
    double progress() const;
    std::optional<double> returnPct() const;
    std::optional<double> benchmarkReturnPct() const;
    std::optional<bool> beatBenchmark() const;
    bool hasPosition() const;

    bool operator==(const SessionRecord& o) const;
};

std::size_t qHash(const SessionRecord& r, std::size_t seed = 0) noexcept;

}  // namespace vt
