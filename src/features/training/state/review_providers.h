#pragma once
// What the review of one game loads: the game itself, the server's review and where
// its data came from. Each is fetched once per watch and dropped when nothing shows it.

#include "features/training/model/session_review.h"
#include "features/training/model/session_view.h"
#include "state/state.h"

#include <QString>

namespace vt {

extern const state::Family<QString, state::AsyncProvider<SessionView>> reviewSessionProvider;
extern const state::Family<QString, state::AsyncProvider<SessionReview>> reviewProvider;
extern const state::Family<QString, state::AsyncProvider<DataRecipeView>> dataRecipeProvider;

}  // namespace vt
