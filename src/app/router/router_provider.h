#pragma once
// The app's router as a state holder: built once, its redirect reads the account
// state and every new account state makes it run again.

#include "app/router/router.h"
#include "state/state.h"

#include <memory>
#include <optional>
#include <vector>

namespace vt {

struct AuthState;

// The pages the router can build. The app's entry overrides it with the whole table;
// without that every location is the not-found page.
struct VtRouteTable {
    std::vector<VtRouteDef> routes;
    VtPageBuilder notFound;
};
extern const state::Provider<std::shared_ptr<const VtRouteTable>> routeTableProvider;

// The login redirect for an account state and a location (path and query).
std::optional<QString> vtAuthRedirect(const AuthState& state, const QString& location);

extern const state::Provider<std::shared_ptr<VtRouter>> routerProvider;

}  // namespace vt
