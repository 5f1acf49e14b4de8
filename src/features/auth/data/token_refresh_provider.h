#pragma once
// The token refresher on the resolved server address, for the refresh routine.

#include "features/auth/data/token_refresh_client.h"
#include "state/state.h"

#include <memory>

namespace vt {

inline const auto tokenRefreshClientProvider = state::Provider<std::shared_ptr<TokenRefreshClient>>::make(
    [](state::Ref&) { return std::make_shared<TokenRefreshClient>(ApiConfig::resolve()); });

}  // namespace vt
