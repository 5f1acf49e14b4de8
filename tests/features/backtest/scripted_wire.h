/*
 * Turns each request into a Call record and suspends the sender until the test settles that record
 * with a reply, an error status, a broken connection or a close. send() appends the record to
 * calls and leaves its coroutine handle in it; the answering methods mark a record and resume that
 * handle, so the sender carries on inside the test's own call. WireEnv builds an ApiClient on top
 * of this transport and puts it into a scope together with the token store and prefs.
 */
#pragma once
// The wire under the app's client, answered by the test request by request, in a scope
// with a manual clock and a signed-out account. Like the network's, close() cancels what
// is still open: a test may end while the app waits for a reply, and the waiting coroutines
// must still run to their end.

#include "core/net/api_client.h"
#include "core/net/transport.h"
#include "core/storage/token_store.h"
#include "services/api_providers.h"
#include "services/auth_controller.h"
#include "services/storage_providers.h"
#include "state/state.h"
#include "support/async.h"
#include "support/manual_clock.h"
#include "support/memory_platform.h"

#include <nlohmann/json.hpp>

#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace vt::test {

class ScriptedWire final : public net::Transport {
public:
    struct Call {
        QByteArray method;
        QString path;
        QString query;
        nlohmann::ordered_json body;
        // Set by an answer or a failing status; a broken connection or a close leaves it empty, so
        // send() checks those flags before it reads the reply.
        std::optional<net::HttpResponse> reply;
        bool dropped = false;
        bool cancelled = false;
        std::coroutine_handle<> waiter;
        bool answered() const { return reply.has_value() || dropped || cancelled; }
    };

    QCoro::Task<net::HttpResponse> send(net::HttpRequest request) override {
        if (closed_) throw net::TransportError(net::TransportFailure::cancelled, QStringLiteral("closed"));
        auto call = std::make_shared<Call>();
        call->method = request.method;
        call->path = request.url.path();
        call->query = request.url.query();
        // A request without a body leaves body as JSON null; a body that is not valid JSON throws
        // here, before the call is recorded.
        if (request.body && !request.body->isEmpty()) call->body = nlohmann::ordered_json::parse(request.body->toStdString());
        calls.push_back(call);
        co_await Awaiter{call.get()};
        if (call->cancelled) throw net::TransportError(net::TransportFailure::cancelled, QStringLiteral("closed"));
        if (call->dropped) throw net::TransportError(net::TransportFailure::connection, QStringLiteral("连接断开"));
        co_return *call->reply;
    }
    void close() override {
        closed_ = true;
        // The open calls are copied out first because resuming a waiter runs app code and pending
        // events while the loop is still going. closed_ is already set by then, so a retry from
        // that code throws instead of adding a call nobody would answer.
        std::vector<std::shared_ptr<Call>> waiting;
        for (const auto& c : calls)
            if (!c->answered()) waiting.push_back(c);
        for (const auto& c : waiting) {
            c->cancelled = true;
            resume(c);
        }
    }

    // Answers the oldest open call with the envelope around data, or with a status.
    void answer(const nlohmann::ordered_json& data) { answer(open(), data); }
    void answer(const std::shared_ptr<Call>& call, const nlohmann::ordered_json& data) {
        finish(call, net::HttpResponse{200, envelope(data)});
    }
    // An error status is still a reply: the sender gets a response with this body, whereas drop()
    // makes send() throw a connection error. Like drop(), it needs a pending call, since open()
    // returns null when there is none.
    void fail(int status, const char* message = "出错了") {
        const nlohmann::ordered_json body{{"success", false}, {"message", message}, {"detail", message}};
        finish(open(), net::HttpResponse{status, QByteArray::fromStdString(body.dump())});
    }
    void drop() {
        auto c = open();
        c->dropped = true;
        resume(c);
    }
    int pending() const {
        int n = 0;
        for (const auto& c : calls) n += !c->answered();
        return n;
    }
    std::shared_ptr<Call> open() const {
        for (const auto& c : calls)
            if (!c->answered()) return c;
        return nullptr;
    }

    // Settled calls stay in the list in sending order, so a test can still inspect their path,
    // query and body.
    std::deque<std::shared_ptr<Call>> calls;

private:
    bool closed_ = false;
    struct Awaiter {
        Call* call;
        bool await_ready() const noexcept { return call->answered(); }
        void await_suspend(std::coroutine_handle<> h) { call->waiter = h; }
        void await_resume() const noexcept {}
    };
    static QByteArray envelope(const nlohmann::ordered_json& data) {
        return QByteArray::fromStdString(nlohmann::ordered_json{{"success", true}, {"data", data}}.dump());
    }
    static void resume(const std::shared_ptr<Call>& c) {
        // The handle is cleared before it is resumed, so a second resume of the same call finds
        // nothing to run.
        if (auto h = std::exchange(c->waiter, {})) h.resume();
        drainEvents();
    }
    static void finish(const std::shared_ptr<Call>& c, net::HttpResponse r) {
        c->reply = std::move(r);
        resume(c);
    }
};

inline QCoro::Task<bool> noRefresh() { co_return false; }

struct WireEnv {
    ScopedManualClock clock;
    MemoryPlatform platform;
    std::shared_ptr<TokenStore> store = std::make_shared<TokenStore>();
    std::shared_ptr<Prefs> prefs = std::make_shared<Prefs>();
    std::shared_ptr<ScriptedWire> wire = std::make_shared<ScriptedWire>();
    // Declared last and so destroyed first, while the store, prefs and wire it was given still
    // exist.
    state::Scope scope;

    // The app's client closes its wire when its scope goes; this one's client is handed in
    // from outside, so the wire is closed here.
    ~WireEnv() { wire->close(); }

    WireEnv() {
        await(store->load());
        scope.overrideWith(tokenStoreProvider, store);
        scope.overrideWith(prefsProvider, prefs);
        auto client = std::make_shared<ApiClient>(
            ApiConfig{QStringLiteral("http://127.0.0.1:9/vt")},
            ApiClient::Callbacks{[s = store] { return s->token().value_or(QString()); }, [s = store] { return s->revision(); },
                                 [] { return QStringLiteral("0123456789abcdef0123456789abcdef"); }, [] { return noRefresh(); },
                                 [] {}});
        client->setDebugTransport(wire);
        scope.overrideWith(apiClientProvider, client);
    }
    // Moves the manual clock first and then runs the events that have become due.
    void tick(int ms) {
        clock.clock.advance(std::chrono::milliseconds(ms));
        drainEvents();
    }
};

}  // namespace vt::test
