/*
 * Derives the next pair of picked reasons from the current pair and one chosen reason, returning a
 * changed copy.
 */
#include "features/training/state/reason_pick.h"

#include "features/training/model/catalog.h"

namespace vt {

ReasonPick ReasonPick::withPick(const TrainReason& reason) const {
    ReasonPick next = *this;
    const auto toggled = [&](const std::optional<QString>& slot) -> std::optional<QString> {
        if (slot == reason.id) return std::nullopt;
        return reason.id;
    };
    if (reason.side == QLatin1String("both")) {
        // Clears only when both slots hold this reason; if just one does, both are set to it,
        // replacing whatever the other held.
        if (openId == reason.id && closeId == reason.id) {
            next.openId.reset();
            next.closeId.reset();
        } else {
            next.openId = reason.id;
            next.closeId = reason.id;
        }
    } else if (reason.forOpen()) {
        next.openId = toggled(openId);
    } else {
        next.closeId = toggled(closeId);
    }
    return next;
}

}  // namespace vt
