#pragma once
// The server's comparison of a player's early games with the recent ones.

#include "core/json/reader.h"

#include <optional>

namespace vt {

struct Improvement {
    int n = 0;       // games the comparison could use
    int window = 0;  // games in each compared window
    std::optional<double> delta;  // recent minus early, in percentage points
    int firstN = 0;
    int lastN = 0;
    bool reliable = false;

    // Strict: a key of the wrong type fails the document that holds the record.
    static Improvement fromJson(const json::Obj& r);

    // Games still missing before both windows are full.
    int shortBy() const;

    bool operator==(const Improvement&) const = default;
};

}  // namespace vt
