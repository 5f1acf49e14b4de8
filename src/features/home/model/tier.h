#pragma once
// A tier as the server describes it, and the tier move a finished game reports.

#include "core/json/reader.h"

#include <QString>

#include <optional>

namespace vt {

struct TierView {
    QString label;
    int level = 0;
    std::optional<QString> require;  // what it takes to reach this tier

    static TierView fromJson(const json::Obj& r);
    bool operator==(const TierView&) const = default;
};

struct TierChange {
    TierView from;
    TierView to;
    bool up = false;  // a move that is not exactly "up" reads as a demotion

    // Any value: none unless an object whose "from" and "to" are objects. Inside those
    // two the tier checks apply, and a wrong type there fails the whole game reply.
    static std::optional<TierChange> fromJson(const json::Value& value);
    bool operator==(const TierChange&) const = default;
};

}  // namespace vt
