#pragma once
// Where the app's clients send their requests: the resolved server address unless the
// scope says otherwise (tests point it at their local server).

#include "core/net/api_config.h"
#include "state/state.h"

namespace vt {

inline const auto apiConfigProvider =
    state::Provider<ApiConfig>::make([](state::Ref&) { return ApiConfig::resolve(); });

}  // namespace vt
