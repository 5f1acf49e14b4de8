#pragma once
// The community groups, fetched while the sheet shows them.

#include "features/community/model/app_community.h"
#include "state/state.h"

namespace vt {

extern const state::AsyncProvider<AppCommunity> communityProvider;

}  // namespace vt
