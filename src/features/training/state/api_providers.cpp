/*
 * Builds the shared API client and wires it to the token store, the guest id and the forced
 * logout. When the client asks for a new token, renewOrRefresh tries a renewal first and the
 * refresh token second, and saves what it gets. The client is closed when its provider is
 * disposed.
 */
#include "features/training/state/api_providers.h"

#include "core/net/api_client.h"
#include "core/net/jwt.h"
#include "core/storage/guest_id.h"
#include "core/storage/storage_providers.h"
#include "features/auth/data/token_refresh_provider.h"
#include "features/auth/state/auth_controller.h"

#include <QLoggingCategory>

namespace vt {

namespace {

Q_LOGGING_CATEGORY(lcApi, "vt.api")

void markUnauthorized(const state::Ref& ref) {
    // An exception must not escape into the client that runs this callback.
    try {
        ref.notifier(authControllerProvider).markUnauthorized();
    } catch (const std::exception& e) {
        // The scope is going away; nobody is left to tell.
        qCWarning(lcApi) << "forced logout not delivered:" << e.what();
    }
}

}  // namespace

// The pointers are taken by value so that the coroutine frame keeps both objects alive across each
// co_await.
QCoro::Task<bool> renewOrRefresh(std::shared_ptr<TokenStore> store, std::shared_ptr<TokenRefreshClient> refresher) {
    // Read before the first suspension, so either save carries the revision the old tokens
    // belonged to, even if the store changes meanwhile.
    const int revision = store->revision();
    const QString token = store->token().value_or(QString());
    if (!token.isEmpty() && isVtToken(token)) {
        if (const auto renewed = co_await refresher->renew(token)) {
            co_await store->save(*renewed, revision);
            co_return true;
        }
    }
    // Reached when there is no renewable token and also when the renewal gave nothing.
    const QString refresh = store->refreshToken().value_or(QString());
    if (!refresh.isEmpty()) {
        if (const auto result = co_await refresher->refresh(refresh)) {
            // The app's own token is preferred as the main one; without it, the refreshed token
            // fills both places.
            co_await store->save(result->vtToken.value_or(result->token), revision, result->refreshToken, result->token);
            co_return true;
        }
    }
    co_return false;
}

const state::Provider<std::shared_ptr<ApiClient>> apiClientProvider =
    state::Provider<std::shared_ptr<ApiClient>>::make([](state::Ref& ref) {
        const auto store = ref.watch(tokenStoreProvider);
        const auto prefs = ref.read(prefsProvider);
        const auto refresher = ref.read(tokenRefreshClientProvider);
        // The callbacks ask the store on each call instead of capturing a token, so a token saved
        // by a renewal is used from then on.
        auto client = std::make_shared<ApiClient>(
            ApiConfig::resolve(),
            ApiClient::Callbacks{[store] { return store->token().value_or(QString()); },
                                 [store] { return store->revision(); }, [prefs] { return ensureGuestId(*prefs); },
                                 [store, refresher] { return renewOrRefresh(store, refresher); },
                                 [ref] { markUnauthorized(ref); }});
        ref.onDispose([client] { client->close(); });
        return client;
    });

}  // namespace vt
