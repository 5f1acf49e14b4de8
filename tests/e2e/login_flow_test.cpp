// A whole login as start-up builds the app, against the local training server: a page
// that needs an account, the QR flow, the way back, and the guest's game that follows.

#include "features/auth/login_fixture.h"

#include "app/app_root.h"
#include "app/router/router.h"
#include "app/router/router_provider.h"
#include "app_routes.h"
#include "design/modal.h"
#include "design/text.h"
#include "design/theme.h"
#include "features/auth/state/wechat_login_controller.h"
#include "services/api_config_provider.h"

#include <QDateTime>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vt {
namespace {

using namespace std::chrono_literals;
using test::LoginEnv;

// The app as start-up builds it, on the local training server, with a guest on this machine.
struct LoginApp {
    LoginApp() {
        clock.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        server.reset();
        platform.prefs.insert(QStringLiteral("vt.guest_id"), test::kGuest);
        prefs = test::await(Prefs::open());
        tokens = std::make_shared<TokenStore>();
        test::await(tokens->load());
        scope = std::make_shared<state::Scope>();
        scope->overrideWith(prefsProvider, prefs);
        scope->overrideWith(tokenStoreProvider, tokens);
        scope->overrideWith(routeTableProvider, vtAppRouteTable());
        scope->overrideWith(apiConfigProvider, ApiConfig{server.baseUrl()});
        auto* l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new VtAppRoot(scope, &window));
        window.resize(1280, 800);
        window.show();
        LoginEnv::settle();
    }
    ~LoginApp() { server.clearFaults(); }

    std::string guestGame() const {
        return server.apiData("POST", "/api/train/sessions", {{"mode", "blind_a"}},
                              test::DevServer::guestHeader(test::kGuest.toStdString()))["session_id"].get<std::string>();
    }
    WechatLoginState login() const { return scope->read(wechatLoginControllerProvider); }
    // The ticket confirmed as the dev page's button does, and the next poll.
    void confirm() {
        server.confirmTicket(login().ticket->toStdString());
        clock.clock.advance(1500ms);
    }

    struct NoMotion {
        NoMotion() { vtSetAnimationsEnabled(false); }
        ~NoMotion() { vtSetAnimationsEnabled(true); }
    } noMotion;
    test::ScopedManualClock clock;
    test::MemoryPlatform platform;
    test::DevServer& server = test::DevServer::shared();
    std::shared_ptr<Prefs> prefs;
    std::shared_ptr<TokenStore> tokens;
    std::shared_ptr<state::Scope> scope;
    QWidget window;
};

TEST(LoginFlow, FromALoginOnlyPageToTheServerAndBack) {
    LoginApp app;
    auto& server = app.server;
    auto& scope = app.scope;
    auto& clock = app.clock;
    auto& tokens = app.tokens;
    auto& window = app.window;
    const std::string guestGame = app.guestGame();

    auto router = scope->read(routerProvider);
    router->go(QStringLiteral("/history"));
    LoginEnv::settle();
    EXPECT_EQ(router->location(), QStringLiteral("/login?from=%2Fhistory"));
    ASSERT_TRUE(test::spinUntil([&] { return app.login().phase == LoginPhase::ready; }));
    LoginEnv::settle();
    EXPECT_EQ(window.findChild<VtText*>(QStringLiteral("login-status"))->text(),
              QStringLiteral("授权完成后会自动登录，无需返回操作"));

    app.confirm();
    ASSERT_TRUE(test::spinUntil([&] { return router->location() == QStringLiteral("/history"); }));
    EXPECT_EQ(scope->read(authControllerProvider).status, AuthStatus::authenticated);
    LoginEnv::settle();
    EXPECT_FALSE(scope->exists(wechatLoginControllerProvider));  // the page and its flow are gone

    // The guest's game follows the account, though the page that started the flow is gone.
    const std::string gamePath = "/vt/api/train/sessions/" + guestGame;
    const auto bearer = test::DevServer::bearerHeader(tokens->token()->toStdString());
    ASSERT_TRUE(test::spinUntil([&] { return server.request("GET", gamePath, "", bearer).status == 200; }));
    EXPECT_EQ(server.requestCount("/api/train/adopt"), 1);
    ASSERT_TRUE(test::spinUntil([&] { return clock.clock.pending() == 0; }));  // nothing left in flight
}

// A page that reads the guest's game, reached through the login: it reads the game while
// the game still belongs to the guest, and reads it again once it has moved.
TEST(LoginFlow, AGuestGameReadBeforeItMovedIsReadAgain) {
    LoginApp app;
    const std::string id = app.guestGame();
    const std::string gamePath = "/api/train/sessions/" + id;
    (void)app.server.apiData("POST", gamePath + "/finish", nullptr, test::DevServer::guestHeader(test::kGuest.toStdString()));
    // The move answers late, so the page's reads come before it.
    app.server.addFault({{"path", "/api/train/adopt"}, {"method", "POST"}, {"delay_ms", 800}});

    auto router = app.scope->read(routerProvider);
    const QString review = QStringLiteral("/review?session=") + QString::fromStdString(id);
    router->go(review);
    LoginEnv::settle();
    ASSERT_TRUE(router->location().startsWith(QStringLiteral("/login?from=")));
    ASSERT_TRUE(test::spinUntil([&] { return app.login().phase == LoginPhase::ready; }));
    app.confirm();
    ASSERT_TRUE(test::spinUntil([&] { return router->location() == review; }));
    ASSERT_TRUE(test::spinUntil([&] { return app.server.requestCount("/vt" + gamePath) >= 1; }));
    EXPECT_EQ(app.server.requestCount("/vt/api/train/adopt"), 1);

    const auto shows = [&](const char* key) {
        auto* w = app.window.findChild<QWidget*>(QLatin1String(key));
        return w && w->isVisibleTo(&app.window);
    };
    ASSERT_TRUE(test::spinUntil([&] { return shows("review-page") && !shows("review-dead"); }));
    EXPECT_GE(app.server.requestCount("/vt" + gamePath), 2);
    ASSERT_TRUE(test::spinUntil([&] { return app.server.requestCount("/vt" + gamePath + "/review") >= 1; }));
}

}  // namespace
}  // namespace vt
