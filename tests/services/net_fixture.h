#pragma once
// A client wired to the local training server the way the app wires it: a scope with
// the token store (on an in-memory secure store) and the preference cache, the guest id
// from the cache, the account controller's forced logout, and a refresh routine that
// renews a product token or spends the refresh token. Time is a manual clock set to
// now, so no time-out fires unless a test moves it.

#include "core/net/api_client.h"
#include "core/net/jwt.h"
#include "core/net/transport.h"
#include "core/storage/guest_id.h"
#include "core/storage/token_store.h"
#include "services/auth_controller.h"
#include "services/storage_providers.h"
#include "services/token_refresh_client.h"

#include "support/async.h"
#include "support/devserver.h"
#include "support/manual_clock.h"
#include "support/memory_platform.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

namespace vt::test {

// While closed, holds every coroutine that awaits it until release().
class Gate {
public:
    void close() { open_ = false; }
    void release() {
        open_ = true;
        auto waiting = std::move(waiting_);
        for (auto h : waiting) h.resume();
    }
    struct Awaiter {
        Gate* gate;
        bool await_ready() const noexcept { return gate->open_; }
        void await_suspend(std::coroutine_handle<> h) { gate->waiting_.push_back(h); }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() { return Awaiter{this}; }

private:
    bool open_ = true;
    std::vector<std::coroutine_handle<>> waiting_;
};

// Remembers the phases each request path went through, how often more of a reply came
// in, and how many requests ended.
class PhaseLog {
public:
    PhaseLog() {
        net::setPhaseListener([this](const QUrl& url, net::HttpPhase phase) {
            phases_[url.path()].insert(int(phase));
            if (phase == net::HttpPhase::receive) ++receives_[url.path()];
            if (phase == net::HttpPhase::finished) ++finished_[url.path()];
        });
    }
    ~PhaseLog() { net::setPhaseListener({}); }
    PhaseLog(const PhaseLog&) = delete;
    PhaseLog& operator=(const PhaseLog&) = delete;
    bool reached(const QString& path, net::HttpPhase phase) const { return phases_.value(path).contains(int(phase)); }
    int finished(const QString& path) const { return finished_.value(path); }
    // Entering the receive phase, then once for each chunk of the reply.
    int receives(const QString& path) const { return receives_.value(path); }

private:
    QHash<QString, QSet<int>> phases_;
    QHash<QString, int> receives_;
    QHash<QString, int> finished_;
};

struct NetEnv;

// Renew a product token, else spend the refresh token; keep what came under the
// identity the refresh started with.
inline QCoro::Task<bool> refreshLogin(NetEnv* env);

struct NetEnv {
    ScopedManualClock clock;
    MemoryPlatform platform;
    std::shared_ptr<TokenStore> store = std::make_shared<TokenStore>();
    std::shared_ptr<Prefs> prefs = std::make_shared<Prefs>();
    state::Scope scope;
    TokenRefreshClient refresher{ApiConfig{DevServer::shared().baseUrl()}};
    int refreshCalls = 0;
    int unauthorizedCalls = 0;
    Gate refreshGate;  // a test closes it to hold refreshes in flight

    NetEnv() {
        clock.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        await(store->load());
        scope.overrideWith(tokenStoreProvider, store);
        scope.overrideWith(prefsProvider, prefs);
    }

    AuthController& auth() { return scope.notifier(authControllerProvider); }

    std::unique_ptr<ApiClient> client(QString baseUrl = DevServer::shared().baseUrl()) {
        return std::make_unique<ApiClient>(
            ApiConfig{baseUrl},
            ApiClient::Callbacks{[this] { return store->token().value_or(QString()); },
                                 [this] { return store->revision(); },
                                 [this] { return ensureGuestId(*scope.read(prefsProvider)); },
                                 [this] { return refreshLogin(this); },
                                 [this] {
                                     ++unauthorizedCalls;
                                     auth().markUnauthorized();
                                 }});
    }

    void signIn(const DevServer::Tokens& tokens) {
        await(auth().signIn(QString::fromStdString(tokens.token), std::nullopt,
                            QString::fromStdString(tokens.refreshToken)));
    }
};

inline QCoro::Task<bool> refreshLogin(NetEnv* env) {
    ++env->refreshCalls;
    co_await env->refreshGate;
    const int rev = env->store->revision();
    const QString token = env->store->token().value_or(QString());
    if (!token.isEmpty() && isVtToken(token)) {
        if (const auto renewed = co_await env->refresher.renew(token)) {
            co_await env->store->save(*renewed, rev);
            co_return true;
        }
    }
    const QString refresh = env->store->refreshToken().value_or(QString());
    if (!refresh.isEmpty()) {
        if (const auto r = co_await env->refresher.refresh(refresh)) {
            co_await env->store->save(r->vtToken.value_or(r->token), rev, r->refreshToken, r->token);
            co_return true;
        }
    }
    co_return false;
}

// Runs every task to its end (in parallel) and hands back each one's error, if any.
template <class T>
std::vector<std::exception_ptr> awaitAll(std::vector<QCoro::Task<T>> tasks) {
    std::vector<std::exception_ptr> errors;
    for (auto& task : tasks) {
        try {
            await(std::move(task));
            errors.push_back(nullptr);
        } catch (...) {
            errors.push_back(std::current_exception());
        }
    }
    return errors;
}

}  // namespace vt::test
