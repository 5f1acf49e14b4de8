/*
 * Narrows the order reasons to those usable with or without a position and reads the stored pick
 * to tell which are selected.
 */
#include "features/training/ui/reason_choice.h"

#include "features/training/model/catalog.h"
#include "features/training/state/reason_pick.h"

namespace vt {

std::vector<TrainReason> shownReasons(const std::vector<TrainReason>& reasons, bool hasPosition) {
    std::vector<TrainReason> out;
    for (const TrainReason& r : reasons)
        if (hasPosition || r.forOpen()) out.push_back(r);
    return out;
}

// A reason valid for both sides is selected when its id matches either the opening or the closing
// pick.
bool reasonSelected(const TrainReason& r, const ReasonPick& pick) {
    return (r.forOpen() && pick.openId == r.id) || (r.forClose() && pick.closeId == r.id);
}

QString reasonTierHint(const ReasonPick& pick) {
    if (!pick.openId && !pick.closeId) return QStringLiteral("选个理由，或者直接买");
    return QStringLiteral("已记下 —— 会进复盘与画像");
}

double reasonChipVPad(bool narrow) { return narrow ? 13 : 4; }

}  // namespace vt
