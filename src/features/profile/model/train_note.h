#pragma once
// A note the player wrote on a finished game, as the notes list returns it.

#include "core/json/reader.h"

#include <QString>

#include <optional>
#include <vector>

namespace vt {

struct TrainNote {
    QString sessionId;
    QString note;
    std::optional<QString> displayName;  // the instrument's name
    std::optional<QString> tsCode;       // the instrument's code
    std::optional<double> returnPct;
    std::optional<double> benchmarkReturnPct;  // holding the same bars
    std::optional<bool> beatBenchmark;
    std::optional<QString> at;  // ISO-8601 time of the note

    // The date part of `at`: its first 10 characters, or "" when it is shorter.
    QString day() const;

    static TrainNote fromJson(const json::Obj& r);
    // The reply's "items" in order: absent or null is none; any element of the wrong
    // shape fails the whole list.
    static std::vector<TrainNote> listFrom(const json::Obj& reply);
    bool operator==(const TrainNote&) const = default;
};

}  // namespace vt
