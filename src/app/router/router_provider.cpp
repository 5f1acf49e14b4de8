#include "app/router/router_provider.h"

#include "app/not_found_page.h"
#include "app/router/routes.h"
#include "services/auth_controller.h"
#include "state/listenable.h"

namespace vt {

std::optional<QString> vtAuthRedirect(const AuthState& state, const QString& location) {
    std::optional<bool> signedIn;
    if (state.status == AuthStatus::authenticated) signedIn = true;
    if (state.status == AuthStatus::unauthenticated) signedIn = false;
    return vtAuthRedirectFor(signedIn, location);
}

const state::Provider<std::shared_ptr<const VtRouteTable>> routeTableProvider =
    state::Provider<std::shared_ptr<const VtRouteTable>>::make([](state::Ref&) {
        return std::make_shared<const VtRouteTable>(
            VtRouteTable{{}, [](const VtRouteMatch&) -> QWidget* { return new VtNotFoundPage; }});
    });

const state::Provider<std::shared_ptr<VtRouter>> routerProvider =
    state::Provider<std::shared_ptr<VtRouter>>::make([](state::Ref& ref) {
        // Counts account-state changes; only a trigger, its value means nothing.
        auto signal = std::make_shared<ValueNotifier<int>>(0);
        const state::Ref reader = ref;
        const auto table = ref.watch(routeTableProvider);
        auto router = std::make_shared<VtRouter>(table->routes, table->notFound, [reader](const QString& location) {
            return vtAuthRedirect(reader.read(authControllerProvider), location);
        });
        router->setRefreshListenable(signal.get());
        ref.listen(authControllerProvider, [signal] { signal->setValue(signal->value() + 1); });
        ref.onDispose([router, signal] { router->setRefreshListenable(nullptr); });
        return router;
    });

}  // namespace vt
