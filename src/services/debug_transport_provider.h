#pragma once
// Test builds only: a transport that the scope may put under the app's ApiClient in
// place of the network. Empty unless a test overrides it; absent from release builds.

#ifdef VT_TEST_HOOKS

#include "core/net/transport.h"
#include "state/state.h"

#include <memory>

namespace vt {

inline const auto debugHttpAdapterProvider = state::Provider<std::shared_ptr<net::Transport>>::make(
    [](state::Ref&) { return std::shared_ptr<net::Transport>(); });

}  // namespace vt

#endif
