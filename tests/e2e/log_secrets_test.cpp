// With every logging category on at debug level, a login, a game and a refresh that fails
// leave no token, refresh token, login ticket, guest id or Authorization value in any log
// line or any text on screen. The secrets are taken from the wire itself: every value the
// server handed out under a token or ticket key, and every identity header the app sent.

#include "app/app_root.h"
#include "app/router/router.h"
#include "app/router/router_provider.h"
#include "app_routes.h"
#include "core/net/api_client.h"
#include "core/net/failure_policy.h"
#include "core/net/transport.h"
#include "core/storage/prefs.h"
#include "core/storage/token_store.h"
#include "design/modal.h"
#include "design/text.h"
#include "design/theme.h"
#include "features/auth/state/wechat_login_controller.h"
#include "features/training/state/session_controller.h"
#include "features/training/ui/training_page.h"
#include "services/api_config_provider.h"
#include "services/auth_controller.h"
#include "services/debug_transport_provider.h"
#include "services/storage_providers.h"

#include "support/async.h"
#include "support/devserver.h"
#include "support/manual_clock.h"
#include "support/memory_platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <set>

namespace vt {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using test::DevServer;
using test::spinUntil;

const QString kGuest = QStringLiteral("5f0c1d2e3a4b5c6d7e8f90a1b2c3d4e5");

// Every line any category logs, with its category.
class LogCatcher {
public:
    LogCatcher() {
        lines().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            lines().push_back(QString::fromLatin1(context.category ? context.category : "default") + QStringLiteral(": ") + text);
        });
    }
    ~LogCatcher() {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
    }
    static std::vector<QString>& lines() {
        static std::vector<QString> all;
        return all;
    }

private:
    QtMessageHandler previous_ = nullptr;
};

// The network under the app's client, noting every secret that crosses it.
class SecretWire final : public net::Transport {
public:
    SecretWire()
        : inner_(net::makeNetworkTransport({ApiClient::kConnectTimeout, ApiClient::kSendTimeout, ApiClient::kReceiveTimeout})) {}

    QCoro::Task<net::HttpResponse> send(net::HttpRequest request) override {
        for (const auto& [name, value] : request.headers) {
            if (name == "Authorization" || name == "X-VT-Guest") add(QString::fromUtf8(value));
            if (name == "Authorization") add(QString::fromUtf8(value).section(QLatin1Char(' '), 1));
        }
        const auto inner = inner_;
        net::HttpResponse response = co_await inner->send(std::move(request));
        collect(Json::parse(response.body.constBegin(), response.body.constEnd(), nullptr, false));
        co_return response;
    }
    void close() override { inner_->close(); }

    void add(const QString& secret) {
        if (secret.size() >= 8) secrets.insert(secret);
    }
    void collect(const Json& j) {
        if (j.is_object()) {
            for (auto it = j.begin(); it != j.end(); ++it) {
                const std::string& key = it.key();
                if (it.value().is_string() && (key == "token" || key == "vt_token" || key == "refresh_token" || key == "ticket"))
                    add(QString::fromStdString(it.value().get<std::string>()));
                collect(it.value());
            }
        } else if (j.is_array()) {
            for (const auto& e : j) collect(e);
        }
    }

    std::set<QString> secrets;

private:
    std::shared_ptr<net::Transport> inner_;
};

// Every text on every window: labels, buttons and our own text widgets.
std::vector<QString> screenTexts() {
    std::vector<QString> out;
    for (QWidget* w : QApplication::allWidgets()) {
        if (auto* t = qobject_cast<VtText*>(w)) out.push_back(t->text());
        if (auto* l = qobject_cast<QLabel*>(w)) out.push_back(l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) out.push_back(b->text());
        out.push_back(w->toolTip());
    }
    return out;
}

TEST(LogSecrets, NoSecretInAnyLogLineOrText) {
    LogCatcher log;
    test::ScopedManualClock clock;
    clock.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
    test::MemoryPlatform platform;
    DevServer& server = DevServer::shared();
    server.reset();
    server.request("POST", "/__dev/game-shape", Json{{"total_bars", 10}, {"warmup_bars", 30}, {"context_bars", 3}}.dump());
    platform.prefs.insert(QStringLiteral("vt.guest_id"), kGuest);
    auto prefs = test::await(Prefs::open());
    auto tokens = std::make_shared<TokenStore>();
    test::await(tokens->load());
    auto wire = std::make_shared<SecretWire>();
    wire->add(kGuest);
    auto scope = std::make_shared<state::Scope>();
    scope->overrideWith(prefsProvider, prefs);
    scope->overrideWith(tokenStoreProvider, tokens);
    scope->overrideWith(routeTableProvider, vtAppRouteTable());
    scope->overrideWith(apiConfigProvider, ApiConfig{server.baseUrl()});
    scope->overrideWith(debugHttpAdapterProvider, std::shared_ptr<net::Transport>(wire));
    scope->setRetry(vtRetryPolicy);
    vtSetAnimationsEnabled(false);
    std::vector<QString> texts;
    {
        QWidget window;
        auto* l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new VtAppRoot(scope, &window));
        window.resize(1280, 800);
        window.show();
        auto router = scope->read(routerProvider);
        const auto settle = [&] {
            scope->flush();
            test::drainEvents();
        };
        const auto look = [&] {
            settle();
            for (QString& t : screenTexts()) texts.push_back(std::move(t));
        };
        const auto game = [&]() -> const SessionUiState& { return scope->notifier(sessionControllerProvider).state(); };

        // A login through the QR flow.
        router->go(QStringLiteral("/login"));
        ASSERT_TRUE(spinUntil([&] { return scope->read(wechatLoginControllerProvider).phase == LoginPhase::ready; }));
        look();
        server.confirmTicket(scope->read(wechatLoginControllerProvider).ticket->toStdString());
        clock.clock.advance(1500ms);
        ASSERT_TRUE(spinUntil([&] { return scope->read(authControllerProvider).status == AuthStatus::authenticated; }));
        look();

        // A game to its end, with a reply of the wrong shape, a read after it that fails, and
        // a connection that drops.
        router->go(QStringLiteral("/training?mode=blind_a&new=1"));
        ASSERT_TRUE(spinUntil([&] { return game().view && !game().busy; }));
        settle();
        const std::string session = "/api/train/sessions/" + game().view->sessionId.toStdString();
        server.addFault({{"path", session + "/step"}, {"after", true}, {"status", 200},
                         {"body", {{"success", true}, {"data", {{"session_id", 7}, {"cursor", "seven"}}}}}});
        server.addFault({{"path", session}, {"method", "GET"}, {"status", 503}});  // the read after it too
        QTest::keyClick(&window, Qt::Key_H);
        ASSERT_TRUE(spinUntil([&] { return !game().busy; }));
        look();
        server.addFault({{"path", session + "/order"}, {"drop", true}});
        QTest::keyClick(&window, Qt::Key_B);
        ASSERT_TRUE(spinUntil([&] { return !game().busy; }));
        look();
        QTest::keyClick(&window, Qt::Key_B);
        for (int i = 0; i < 10 && !(game().view && game().view->isFinished()); ++i) {
            ASSERT_TRUE(spinUntil([&] { return game().view && !game().busy; }));
            settle();
            QTest::keyClick(&window, Qt::Key_N);
        }
        ASSERT_TRUE(spinUntil([&] { return game().view && game().view->isFinished() && !game().busy; }));
        look();
        if (auto* stack = VtModalStack::find(&window); stack && stack->top())
            if (auto* close = stack->top()->content()->findChild<QAbstractButton*>(QStringLiteral("reveal-close"))) close->click();
        settle();

        // The token has expired: the next game meets a 401, the renewal fails on the server
        // and the refresh on the way, and the player is signed out with a text.
        const int refreshesBefore = server.requestCount("/vt/api/auth/wechat/refresh");
        server.addFault({{"path", "/api/train/sessions"}, {"method", "POST"}, {"status", 401},
                         {"body", {{"detail", {{"message", "登录已过期，请重新扫码"}, {"reason", "token_expired"}}}}}});
        server.addFault({{"path", "/api/auth/wechat/vt-session/renew"}, {"status", 500}, {"body", "busy"}});
        server.addFault({{"path", "/api/auth/wechat/refresh"}, {"drop", true}});
        router->go(QStringLiteral("/training?mode=blind_a&new=1&again=1"));
        ASSERT_TRUE(spinUntil([&] { return scope->read(authControllerProvider).status == AuthStatus::unauthenticated; }));
        ASSERT_TRUE(spinUntil([&] { return !game().busy; }));
        look();
        EXPECT_GE(server.requestCount("/vt/api/auth/wechat/refresh") + server.requestCount("/vt/api/auth/wechat/vt-session/renew"),
                  refreshesBefore + 1);
        if (const auto& message = scope->read(authControllerProvider).message) texts.push_back(*message);
        if (game().error) texts.push_back(*game().error);
        settle();
        delete window.layout();
        for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete w;
        test::drainEvents();
    }
    scope.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    server.request("DELETE", "/__dev/game-shape");
    vtSetAnimationsEnabled(true);

    const auto& lines = LogCatcher::lines();
    // The check means something only when the secrets were there to leak and the logs spoke.
    EXPECT_GE(wire->secrets.size(), 5u);
    for (const char* category : {"vt.auth: ", "vt.training: "}) {
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(QLatin1String(category)); }))
            << "nothing logged by " << category;
    }
    // A part of a secret is as bad as all of it: every run of 15 characters of one is
    // caught, by looking for each of its 12-character chunks 4 apart.
    std::set<QString> chunks;
    for (const QString& secret : wire->secrets)
        for (qsizetype at = 0; at + 12 <= secret.size(); at += 4) chunks.insert(secret.mid(at, 12));
    for (const QString& chunk : chunks) {
        for (const QString& line : lines) EXPECT_FALSE(line.contains(chunk)) << "logged: " << line.toStdString();
        for (const QString& text : texts) EXPECT_FALSE(text.contains(chunk)) << "shown: " << text.toStdString();
    }
}

}  // namespace
}  // namespace vt
