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

TEST(LoginFlow, FromALoginOnlyPageToTheServerAndBack) {
    // The app as start-up builds it, on the local training server.
    test::ScopedManualClock clock;
    clock.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
    test::MemoryPlatform platform;
    auto& server = test::DevServer::shared();
    server.reset();
    platform.prefs.insert(QStringLiteral("vt.guest_id"), test::kGuest);
    auto prefs = test::await(Prefs::open());
    auto tokens = std::make_shared<TokenStore>();
    test::await(tokens->load());
    auto scope = std::make_shared<state::Scope>();
    scope->overrideWith(prefsProvider, prefs);
    scope->overrideWith(tokenStoreProvider, tokens);
    scope->overrideWith(routeTableProvider, vtAppRouteTable());
    scope->overrideWith(apiConfigProvider, ApiConfig{server.baseUrl()});
    struct NoMotion {
        NoMotion() { vtSetAnimationsEnabled(false); }
        ~NoMotion() { vtSetAnimationsEnabled(true); }
    } noMotion;
    QWidget window;
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new VtAppRoot(scope, &window));
    window.resize(1280, 800);
    window.show();
    LoginEnv::settle();
    const auto guestGame =
        server.apiData("POST", "/api/train/sessions", {{"mode", "blind_a"}}, test::DevServer::guestHeader(test::kGuest.toStdString()));

    auto router = scope->read(routerProvider);
    router->go(QStringLiteral("/history"));
    LoginEnv::settle();
    EXPECT_EQ(router->location(), QStringLiteral("/login?from=%2Fhistory"));
    auto login = [&] { return scope->read(wechatLoginControllerProvider); };
    ASSERT_TRUE(test::spinUntil([&] { return login().phase == LoginPhase::ready; }));
    LoginEnv::settle();
    EXPECT_EQ(window.findChild<VtText*>(QStringLiteral("login-status"))->text(),
              QStringLiteral("授权完成后会自动登录，无需返回操作"));

    server.confirmTicket(login().ticket->toStdString());  // as the dev page's button does
    clock.clock.advance(1500ms);
    ASSERT_TRUE(test::spinUntil([&] { return router->location() == QStringLiteral("/history"); }));
    EXPECT_EQ(scope->read(authControllerProvider).status, AuthStatus::authenticated);
    LoginEnv::settle();
    EXPECT_FALSE(scope->exists(wechatLoginControllerProvider));  // the page and its flow are gone

    // The guest's game follows the account, though the page that started the flow is gone.
    const std::string gamePath = "/vt/api/train/sessions/" + guestGame["session_id"].get<std::string>();
    const auto bearer = test::DevServer::bearerHeader(tokens->token()->toStdString());
    ASSERT_TRUE(test::spinUntil([&] { return server.request("GET", gamePath, "", bearer).status == 200; }));
    EXPECT_EQ(server.requestCount("/api/train/adopt"), 1);
    ASSERT_TRUE(test::spinUntil([&] { return clock.clock.pending() == 0; }));  // nothing left in flight
}

}  // namespace
}  // namespace vt
