#pragma once
// The one ApiClient of the app, wired to the token store, the guest identity, the
// token refresher and the account controller.

#include "state/state.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace vt {

class ApiClient;
class TokenRefreshClient;
class TokenStore;

// Renews a product token, else spends the refresh token. True when new tokens were
// kept; tokens that come back for an identity that has since changed are not.
QCoro::Task<bool> renewOrRefresh(std::shared_ptr<TokenStore> store, std::shared_ptr<TokenRefreshClient> refresher);

// Kept for the whole run; rebuilt (and the old client closed) only with the token store.
extern const state::Provider<std::shared_ptr<ApiClient>> apiClientProvider;

}  // namespace vt
