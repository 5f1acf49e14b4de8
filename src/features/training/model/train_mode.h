#pragma once
// One training mode of the lobby and its rules.

#include "core/json/reader.h"

#include <QString>

#include <optional>

namespace vt {

struct TrainMode {
    QString mode;
    QString label;
    bool ready = false;
    QString reason;  // why the mode is not ready
    bool allowShort = false;
    bool canBacktest = false;
    bool eventSampled = false;
    QString barFreq = QStringLiteral("daily");
    QString backtestReason;
    bool tPlusOne = true;
    double maxLeverage = 1;
    std::optional<int> poolSize;
    std::optional<int> backtestPoolSize;

    static TrainMode fromJson(const json::Obj& r);
    bool operator==(const TrainMode&) const = default;
};

// The unfinished game the player can go back to.
struct ActivePointer {
    QString sessionId;
    QString mode;
    QString modeLabel;
    int cursor = 0;
    int totalBars = 0;

    static ActivePointer fromJson(const json::Obj& r);
    bool operator==(const ActivePointer&) const = default;
};

}  // namespace vt
