#pragma once
// Two loosely read parts of the profile: the operation cards of "ops.cards" and the
// training families the profile can be narrowed to.

#include "core/json/reader.h"
#include "features/profile/model/habit_evidence.h"

#include <QString>

#include <optional>
#include <vector>

namespace vt {

// One operation habit with its evidence.
struct OpsCard {
    QString id;
    QString title;
    int n = 0;
    QString unit = QStringLiteral("局");
    std::optional<QString> headline;
    std::optional<HabitEvidence> evidence;
    std::vector<QString> lines;

    // The cards in the reply's order: none when `ops` is not an object or its "cards" not a
    // list; elements without a text id and title are skipped. A card's n, unit or lines of
    // the wrong type fail the whole document.
    static std::vector<OpsCard> listFrom(const std::optional<json::Value>& ops);
    bool operator==(const OpsCard&) const = default;
};

struct ProfileFamily {
    QString id;  // sent back as ?family=<id>
    QString label;
    QString note;
    bool open = false;
    int games = 0;

    static ProfileFamily fromJson(const json::Obj& r);
    // The families in the reply's order, or none at all when the value is not a list or
    // any element is not a well-typed object.
    static std::vector<ProfileFamily> listFrom(const std::optional<json::Value>& value);
    bool operator==(const ProfileFamily&) const = default;
};

// The headline as received when it is text with something besides blanks; else none.
std::optional<QString> looseHeadline(const std::optional<json::Value>& value);

}  // namespace vt
