#pragma once
// The preference cache and the token store as state holders. main() makes both before
// the app runs and overrides these; reading one in a scope without its override fails.

#include "core/storage/prefs.h"
#include "core/storage/token_store.h"
#include "state/state.h"

#include <memory>

namespace vt {

inline const auto prefsProvider =
    state::Provider<std::shared_ptr<Prefs>>::mustOverride("prefsProvider 必须在 main() 里 override");

inline const auto tokenStoreProvider =
    state::Provider<std::shared_ptr<TokenStore>>::mustOverride("tokenStoreProvider 必须在 main() 里 override");

}  // namespace vt
