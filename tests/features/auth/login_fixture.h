#pragma once
// The login flow's surroundings in a scope of the test's own: a manual clock, the
// in-memory platform (secure store, URL launcher), a loaded token store and the
// account controller, and either a scripted login repository or one on an ApiClient
// to the local training server.

#include "app/app_scope.h"
#include "core/net/api_client.h"
#include "core/net/failure_policy.h"
#include "core/net/transport.h"
#include "features/auth/data/wechat_login_repository.h"
#include "features/auth/state/wechat_login_controller.h"
#include "features/training/state/playback.h"
#include "services/api_config_provider.h"
#include "services/api_providers.h"
#include "services/auth_controller.h"
#include "services/storage_providers.h"

#include "support/async.h"
#include "support/devserver.h"
#include "support/manual_clock.h"
#include "support/memory_platform.h"

#include <QDateTime>

#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <optional>

namespace vt::test {

inline const QString kGuest = QStringLiteral("0123456789abcdef0123456789abcdef");

// A reply that stays out until the test gives it.
template <class T>
class Held {
public:
    void answer(T value) {
        value_ = std::move(value);
        settle();
    }
    void fail(std::exception_ptr error) {
        error_ = std::move(error);
        settle();
    }
    bool settled() const { return settled_; }

    struct Awaiter {
        Held* held;
        bool await_ready() const noexcept { return held->settled_; }
        void await_suspend(std::coroutine_handle<> h) { held->waiter_ = h; }
        T await_resume() {
            if (held->error_) std::rethrow_exception(held->error_);
            return *held->value_;
        }
    };
    Awaiter operator co_await() { return Awaiter{this}; }

private:
    void settle() {
        settled_ = true;
        if (auto h = std::exchange(waiter_, {})) h.resume();
    }
    std::optional<T> value_;
    std::exception_ptr error_;
    bool settled_ = false;
    std::coroutine_handle<> waiter_;
};

// The wire under the app's client when no server takes part: it answers the adoption
// of guest games, which is the one call the login flow makes outside its repository.
class AdoptionWire final : public net::Transport {
public:
    int adoptions = 0;
    int status = 200;
    QByteArray body = R"({"success": true, "data": {"moved": 2}})";

    QCoro::Task<net::HttpResponse> send(net::HttpRequest request) override {
        if (request.method == "POST" && request.url.path().endsWith(QStringLiteral("/api/train/adopt"))) ++adoptions;
        co_return net::HttpResponse{status, body};
    }
    void close() override {}
};

inline WechatQr makeQr(const QString& ticket, std::chrono::seconds expiresIn = std::chrono::seconds(300)) {
    return WechatQr{ticket, QStringLiteral("https://open.example.com/authorize?state=") + ticket, expiresIn,
                    QStringLiteral("wx-app"), QStringLiteral("https://example.com/cb")};
}

inline WechatQrResult pending() { return WechatQrResult{}; }
inline WechatQrResult confirmed(std::optional<QString> token = QStringLiteral("site-token"),
                                std::optional<QString> vtToken = QStringLiteral("vt-token")) {
    return WechatQrResult{WechatQrStatus::confirmed, std::move(token), QStringLiteral("refresh-token"), std::move(vtToken)};
}
inline WechatQrResult expired() { return WechatQrResult{WechatQrStatus::expired, {}, {}, {}}; }

// Answers as the test scripts it. Tickets are handed out as queued in `tickets`
// (answered at once); polls and adoptions wait for the test unless an automatic
// answer is set.
class ScriptedLoginRepository final : public WechatLoginRepository {
public:
    std::deque<WechatQr> tickets;
    bool holdTickets = false;
    std::deque<std::shared_ptr<Held<WechatQr>>> ticketCalls;

    struct Poll {
        QString ticket;
        qint64 atMs;
        std::shared_ptr<Held<WechatQrResult>> reply;
    };
    std::vector<Poll> polls;
    std::optional<WechatQrResult> autoPoll;

    QCoro::Task<WechatQr> createQr(bool web) override {
        webFlags.push_back(web);
        auto held = std::make_shared<Held<WechatQr>>();
        ticketCalls.push_back(held);
        if (!holdTickets) {
            if (tickets.empty()) throw ApiException(QStringLiteral("没有票了"), 500);
            held->answer(tickets.front());
            tickets.pop_front();
        }
        co_return co_await *held;
    }

    // Fails whatever is still out, so the flow that waits on it finishes and frees itself
    // while its scope still stands.
    void cancelPending() {
        const auto cancelled = std::make_exception_ptr(ApiException(QStringLiteral("请求已取消")));
        for (const auto& held : ticketCalls)
            if (!held->settled()) held->fail(cancelled);
        for (const auto& poll : polls)
            if (!poll.reply->settled()) poll.reply->fail(cancelled);
    }

    QCoro::Task<WechatQrResult> pollStatus(QString ticket) override {
        auto held = std::make_shared<Held<WechatQrResult>>();
        polls.push_back(Poll{ticket, appClock().nowMs(), held});
        if (autoPoll) held->answer(*autoPoll);
        co_return co_await *held;
    }

    std::vector<bool> webFlags;
};

inline QCoro::Task<bool> noRefresh() { co_return false; }

struct LoginEnv {
    ScopedManualClock clock;
    MemoryPlatform platform;
    std::shared_ptr<TokenStore> store = std::make_shared<TokenStore>();
    std::shared_ptr<Prefs> prefs = std::make_shared<Prefs>();
    std::shared_ptr<ScriptedLoginRepository> scripted;
    std::shared_ptr<AdoptionWire> wire;
    state::Scope scope;
    state::Watch keep;  // keeps the login flow's holder, as a page would

    // `withServer`: the app's own client, on the local training server; else a scripted repository.
    explicit LoginEnv(bool withServer = false) {
        clock.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        await(store->load());
        scope.overrideWith(tokenStoreProvider, store);
        scope.overrideWith(prefsProvider, prefs);
        if (withServer) {
            DevServer::shared().reset();
            scope.overrideWith(apiConfigProvider, ApiConfig{DevServer::shared().baseUrl()});
            await(prefs->setString(QStringLiteral("vt.guest_id"), kGuest));
        } else {
            scripted = std::make_shared<ScriptedLoginRepository>();
            scope.overrideWith(wechatLoginRepositoryProvider, std::shared_ptr<WechatLoginRepository>(scripted));
            wire = std::make_shared<AdoptionWire>();
            auto client = std::make_shared<ApiClient>(
                ApiConfig{QStringLiteral("http://127.0.0.1:9/vt")},
                ApiClient::Callbacks{[s = store] { return s->token().value_or(QString()); },
                                     [s = store] { return s->revision(); }, [] { return kGuest; },
                                     [] { return noRefresh(); }, [] {}});
            client->setDebugTransport(wire);
            scope.overrideWith(apiClientProvider, client);
        }
    }
    ~LoginEnv() {
        if (scripted) scripted->cancelPending();
        keep.reset();
        settle();
    }

    // Runs what is due now, deferred deletions included (a closed page lets go of the flow).
    static void settle() {
        drainEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        drainEvents();
    }

    WechatLoginController& login() {
        if (!keep.active()) keep = scope.watch(wechatLoginControllerProvider, [] {});
        return scope.notifier(wechatLoginControllerProvider);
    }
    WechatLoginState state() { return scope.read(wechatLoginControllerProvider); }
    AuthState auth() { return scope.read(authControllerProvider); }
    int gamesRevision() { return scope.read(sessionsRevisionProvider); }
    bool signedIn() { return auth().status == AuthStatus::authenticated; }
};

}  // namespace vt::test
