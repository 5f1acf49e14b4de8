#pragma once
// The app's router as a state holder: built once, its redirect reads the account
// state and every new account state makes it run again.

#include "app/router/router.h"
#include "state/state.h"

#include <memory>
#include <optional>

namespace vt {

struct AuthState;

// The login redirect for an account state and a location (path and query).
std::optional<QString> vtAuthRedirect(const AuthState& state, const QString& location);

extern const state::Provider<std::shared_ptr<VtRouter>> routerProvider;

}  // namespace vt
