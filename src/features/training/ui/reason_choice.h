#pragma once
// Which order reasons the reason row offers and which of them are picked, and the hint
// the first section of the order column gives about the pick.

#include <QString>

#include <vector>

namespace vt {

struct ReasonPick;
struct TrainReason;

// With a position every reason; without one only those that open (an order can only open).
std::vector<TrainReason> shownReasons(const std::vector<TrainReason>& reasons, bool hasPosition);
bool reasonSelected(const TrainReason& reason, const ReasonPick& pick);
QString reasonTierHint(const ReasonPick& pick);
// The chip's spacing above and below its label: a finger's height in a narrow window.
double reasonChipVPad(bool narrow);

}  // namespace vt
