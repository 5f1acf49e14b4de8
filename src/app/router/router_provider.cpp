#include "app/router/router_provider.h"

#include "app/router/app_routes.h"
#include "app/router/routes.h"
#include "features/auth/state/auth_controller.h"
#include "state/listenable.h"

namespace vt {

std::optional<QString> vtAuthRedirect(const AuthState& state, const QString& location) {
    std::optional<bool> signedIn;
    if (state.status == AuthStatus::authenticated) signedIn = true;
    if (state.status == AuthStatus::unauthenticated) signedIn = false;
    return vtAuthRedirectFor(signedIn, location);
}

const state::Provider<std::shared_ptr<VtRouter>> routerProvider =
    state::Provider<std::shared_ptr<VtRouter>>::make([](state::Ref& ref) {
        // Counts account-state changes; only a trigger, its value means nothing.
        auto signal = std::make_shared<ValueNotifier<int>>(0);
        const state::Ref reader = ref;
        auto router = std::make_shared<VtRouter>(vtAppRoutes(), vtBuildNotFoundPage, [reader](const QString& location) {
            return vtAuthRedirect(reader.read(authControllerProvider), location);
        });
        router->setRefreshListenable(signal.get());
        ref.listen(authControllerProvider, [signal] { signal->setValue(signal->value() + 1); });
        ref.onDispose([router, signal] { router->setRefreshListenable(nullptr); });
        return router;
    });

}  // namespace vt
