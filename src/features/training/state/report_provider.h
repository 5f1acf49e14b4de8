#pragma once
// The player's statistics report, cached app-wide; fetched again when the player signs
// in or out or the login identity changes, and when invalidated.

#include "features/stats/model/train_report.h"
#include "state/state.h"

namespace vt {

extern const state::AsyncProvider<TrainReport> trainReportProvider;

}  // namespace vt
