/*
 * Derives the login state from the token store and moves it on at sign-in, sign-out and forced
 * logout. build() picks the store that the other methods work on, so it has to run before them.
 * Sign-in and sign-out publish once the store has finished; the forced logout publishes first and
 * waits afterwards.
 */
#include "services/auth_controller.h"

#include "core/storage/token_store.h"
#include "services/storage_providers.h"

namespace vt {

// has_value() goes in separately because equality tells a missing message from an empty one, while
// value_or gives both the same text.
size_t qHash(const AuthState& state, size_t seed) noexcept {
    return qHashMulti(seed, static_cast<int>(state.status), state.message.value_or(QString()), state.message.has_value(),
                      state.revision);
}

AuthState AuthController::build(state::Ref& ref) {
    store_ = ref.watch(tokenStoreProvider);
    if (!store_->loaded()) return AuthState{AuthStatus::unknown, std::nullopt, 0};
    return AuthState{store_->token() ? AuthStatus::authenticated : AuthStatus::unauthenticated, std::nullopt,
                     store_->revision()};
}

QCoro::Task<> AuthController::signIn(QString token, std::optional<QString> vtToken, std::optional<QString> refreshToken) {
    // Both are copied into the coroutine frame, since the controller may be gone after the wait;
    // alive() is asked before setState touches it.
    const state::Ref ref = this->ref();
    const auto store = store_;
    const QString bearer = vtToken && !vtToken->isEmpty() ? *vtToken : token;
    co_await store->replaceIdentity(bearer, refreshToken, token);
    if (!ref.alive()) co_return;
    setState(AuthState{AuthStatus::authenticated, std::nullopt, store->revision()});
}

QCoro::Task<> AuthController::signOut() {
    const state::Ref ref = this->ref();
    const auto store = store_;
    co_await store->clear();
    if (!ref.alive()) co_return;
    setState(AuthState{AuthStatus::unauthenticated, std::nullopt, store->revision()});
}

QCoro::Task<> AuthController::markUnauthorized() {
    if (state().status == AuthStatus::unauthenticated) co_return;
    const auto store = store_;
    auto deletion = store->clear();  // memory and revision change before this returns
    setState(AuthState{AuthStatus::unauthenticated, QString::fromUtf8(kLoginExpiredMessage), store->revision()});
    co_await std::move(deletion);
}

}  // namespace vt
