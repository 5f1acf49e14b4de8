/*
 * Connects the request client to the login state through callbacks that look up their values when
 * they are called, not when the client is built. The refresh callback runs renewOrRefresh, which
 * saves into the same store that the token and revision callbacks read. The unauthorized callback
 * goes the other way and tells the account controller that the login has ended.
 */
#include "services/api_providers.h"

#include "core/error_text.h"
#include "core/net/api_client.h"
#include "core/net/jwt.h"
#include "core/storage/guest_id.h"
#include "services/api_config_provider.h"
#include "services/auth_controller.h"
#include "services/debug_transport_provider.h"
#include "services/storage_providers.h"
#include "services/token_refresh_provider.h"

#include <QLoggingCategory>

namespace vt {

namespace {

Q_LOGGING_CATEGORY(lcApi, "vt.api")

void markUnauthorized(const state::Ref& ref) {
    // The returned task is dropped: a QCoro task starts at once and runs on without its owner.
    // This catch therefore covers the lookup of the controller, not a failure inside the task.
    try {
        ref.notifier(authControllerProvider).markUnauthorized();
    } catch (const std::exception& e) {
        // The scope is going away; nobody is left to tell.
        qCWarning(lcApi).noquote() << "forced logout not delivered:" << errorText(e);
    }
}

}  // namespace

QCoro::Task<bool> renewOrRefresh(std::shared_ptr<TokenStore> store, std::shared_ptr<TokenRefreshClient> refresher) {
    // Taken first: tokens that come back after a sign-in or sign-out belong to nobody.
    const int revision = store->revision();
    const QString token = store->token().value_or(QString());
    if (!token.isEmpty() && isVtToken(token)) {
        if (const auto renewed = co_await refresher->renew(token)) {
            const std::optional<QString> none;
            co_await store->save(*renewed, revision, none, none);
            co_return true;
        }
    }
    // Reached when the token is empty or not a product token, and also when its renewal gave
    // nothing.
    const QString refresh = store->refreshToken().value_or(QString());
    if (!refresh.isEmpty()) {
        if (const auto result = co_await refresher->refresh(refresh)) {
            // Named first: GCC 12 may destroy a temporary argument of a coroutine twice.
            const QString kept = result->vtToken.value_or(result->token);
            // With site token "S" and no vtToken, "S" is the token kept; with vtToken "P", "P" is
            // kept and "S" still goes along as the last argument.
            co_await store->save(kept, revision, result->refreshToken, result->token);
            co_return true;
        }
    }
    co_return false;
}

const state::Provider<std::shared_ptr<ApiClient>> apiClientProvider =
    state::Provider<std::shared_ptr<ApiClient>>::make([](state::Ref& ref) {
        const auto store = ref.watch(tokenStoreProvider);
        // The guest id and the refresher are asked for afresh at every request.
        const state::Ref scope = ref;
        ApiClient::Callbacks callbacks;
        callbacks.token = [store] { return store->token().value_or(QString()); };
        callbacks.revision = [store] { return store->revision(); };
        callbacks.guestId = [scope] { return ensureGuestId(*scope.read(prefsProvider)); };
        callbacks.refresh = [store, scope] { return renewOrRefresh(store, scope.read(tokenRefreshClientProvider)); };
        callbacks.onUnauthorized = [scope] { markUnauthorized(scope); };
        auto client = std::make_shared<ApiClient>(ref.watch(apiConfigProvider), std::move(callbacks));
#ifdef VT_TEST_HOOKS
        if (auto transport = ref.watch(debugHttpAdapterProvider)) client->setDebugTransport(std::move(transport));
#endif
        ref.onDispose([client] { client->close(); });
        return client;
    });

}  // namespace vt
