#pragma once
// A tier as the server describes it, the player's tier with the ladder, and the tier
// move a finished game reports.

#include "core/json/reader.h"

#include <QString>

#include <optional>
#include <vector>

namespace vt {

struct TierView {
    QString label;
    int level = 0;
    std::optional<QString> require;  // what it takes to reach this tier

    static TierView fromJson(const json::Obj& r);
    bool operator==(const TierView&) const = default;
};

// The reply of the tier endpoint.
struct TierStatus {
    TierView tier;
    bool isProtected = false;  // one low judgement away from a demotion
    int games = 0;
    int windowN = 0;    // games in the judging window
    int windowNet = 0;  // +1 per game that beat holding, -1 per game that lost to it
    std::optional<TierView> next;
    std::vector<TierView> tiers;  // the whole ladder, in the server's order

    static TierStatus fromJson(const json::Obj& r);
    bool operator==(const TierStatus&) const = default;
};

struct TierChange {
    TierView from;
    TierView to;
    bool up = false;    // the server said "up"
    bool down = false;  // the server said "down"; any other word is neither

    // Any value: none unless an object whose "from" and "to" are objects. Inside those
    // two the tier checks apply, and a wrong type there fails the whole game reply.
    static std::optional<TierChange> fromJson(const json::Value& value);
    bool operator==(const TierChange&) const = default;
};

// "升段 · A → B", "降段 · A → B", or "段位变动 · A → B" when the server named no direction.
QString tierChangeText(const TierChange& change);

// The player's own line on the tier sheet: the window, the protection and the next tier.
QString tierSheetLine(const TierStatus& status);

// How a ladder entry stands against the current tier, matched by level.
enum class TierRung { below, current, above };
TierRung tierRungOf(const TierView& entry, const TierStatus& status);

}  // namespace vt
