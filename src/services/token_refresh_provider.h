#pragma once
// The token refresher on the resolved server address, for the refresh routine.

#include "services/api_config_provider.h"
#include "services/token_refresh_client.h"
#include "state/state.h"

#include <memory>

namespace vt {

inline const auto tokenRefreshClientProvider = state::Provider<std::shared_ptr<TokenRefreshClient>>::make(
    [](state::Ref& ref) { return std::make_shared<TokenRefreshClient>(ref.watch(apiConfigProvider)); });

}  // namespace vt
