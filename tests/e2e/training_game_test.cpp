// A whole game on the /training screen against the local training server, played
// with the keyboard alone, from the preparation view to the reveal.

#include "app/app_root.h"
#include "app/app_scope.h"
#include "app/router/router.h"
#include "app/router/router_provider.h"
#include "app_routes.h"
#include "core/net/failure_policy.h"
#include "core/storage/prefs.h"
#include "core/storage/token_store.h"
#include "design/modal.h"
#include "design/notice.h"
#include "design/text.h"
#include "features/training/state/playback.h"
#include "features/training/state/session_controller.h"
#include "features/training/ui/parts/order_actions.h"
#include "features/training/ui/training_page.h"
#include "services/api_config_provider.h"
#include "services/storage_providers.h"
#include "state/state.h"

#include "support/async.h"
#include "support/devserver.h"
#include "support/memory_platform.h"

#include <QAbstractButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::DevServer;
using test::spinUntil;

// The app as main() builds it, on its own window, talking to the local server.
struct App {
    test::MemoryPlatform platform;
    std::shared_ptr<Prefs> prefs;
    std::shared_ptr<TokenStore> tokens = std::make_shared<TokenStore>();
    std::shared_ptr<state::Scope> scope = std::make_shared<state::Scope>();
    QWidget window;

    explicit App(const nlohmann::ordered_json& shape) {
        DevServer& server = DevServer::shared();
        server.reset();
        server.request("POST", "/__dev/game-shape", shape.dump());
        prefs = test::await(Prefs::open());
        test::await(tokens->load());
        scope->overrideWith(prefsProvider, prefs);
        scope->overrideWith(tokenStoreProvider, tokens);
        scope->overrideWith(routeTableProvider, vtAppRouteTable());
        scope->overrideWith(apiConfigProvider, ApiConfig{server.baseUrl()});
        scope->setRetry(vtRetryPolicy);
        vtSetAnimationsEnabled(false);
        auto* l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new VtAppRoot(scope, &window));
        window.resize(1280, 800);
        window.show();
    }
    ~App() {
        delete window.layout();
        for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete w;
        test::drainEvents();
        DevServer::shared().request("DELETE", "/__dev/game-shape");
        vtSetAnimationsEnabled(true);
    }

    VtRouter& router() { return *scope->read(routerProvider); }
    TrainingPage* page() { return qobject_cast<TrainingPage*>(router().currentPage()); }
    const SessionUiState& game() { return scope->notifier(sessionControllerProvider).state(); }
    // Waits until the game answered the last action and the screen has heard of it (the
    // page hears of a new state on the next turn, and judges keys by what it heard last).
    bool settled() {
        const bool done = spinUntil([this] { return game().view && !game().busy; });
        test::drainEvents();
        return done;
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&window, static_cast<Qt::Key>(k), mods); }
    // The sheet or dialog on top of the page, if any.
    QWidget* sheet() {
        auto* stack = VtModalStack::find(&window);
        return stack && stack->top() ? stack->top()->content() : nullptr;
    }
    QWidget* revealSheet() {
        QWidget* top = sheet();
        return top ? top->findChild<QWidget*>(QStringLiteral("reveal-sheet")) : nullptr;
    }
    int requests(const std::string& path) { return DevServer::shared().requestCount(path); }
};

TEST(TrainingGame, WholeGameWithTheKeyboardEndsInTheReveal) {
    App app({{"total_bars", 24}, {"warmup_bars", 60}, {"context_bars", 8}});
    app.router().go(QStringLiteral("/training"));
    ASSERT_TRUE(spinUntil([&] { return app.page() && app.page()->content() == TrainingContent::prep; }));
    // Nothing is drawn until the player begins: the start button, by keyboard.
    auto* start = app.window.findChild<QAbstractButton*>(QStringLiteral("prep-start"));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(app.requests("/vt/api/train/sessions"), 0);
    start->setFocus();
    QTest::keyClick(start, Qt::Key_Space);
    ASSERT_TRUE(app.settled());
    ASSERT_TRUE(spinUntil([&] { return app.page()->content() == TrainingContent::body; }));
    const QString id = app.game().view->sessionId;
    ASSERT_TRUE(spinUntil([&] { return app.router().location().contains(QStringLiteral("session=") + id); }));
    const std::string base = "/vt/api/train/sessions/" + id.toStdString();

    app.key(Qt::Key_2);  // half the account
    ASSERT_TRUE(spinUntil([&] { return app.scope->read(orderPctProvider) == 0.5; }));
    app.key(Qt::Key_B);
    ASSERT_TRUE(app.settled());
    EXPECT_GT(app.game().view->qty, 0);

    app.key(Qt::Key_H);
    ASSERT_TRUE(app.settled());
    app.key(Qt::Key_Space);
    ASSERT_TRUE(app.settled());
    const int held = app.game().view->qty;
    ASSERT_GT(app.game().view->sellable, 0);

    // A key held with Ctrl belongs to someone else: no sale.
    const int orders = app.requests(base + "/order");
    app.key(Qt::Key_S, Qt::ControlModifier);
    test::drainEvents();
    EXPECT_EQ(app.requests(base + "/order"), orders);
    EXPECT_EQ(app.game().view->qty, held);

    app.key(Qt::Key_S);
    ASSERT_TRUE(app.settled());
    EXPECT_LT(app.game().view->qty, held);

    // Five at a time to the end; the last step settles the game on its own.
    for (int guard = 0; guard < 20 && app.game().view->cursor < app.game().view->totalBars; ++guard) {
        app.key(Qt::Key_N);
        ASSERT_TRUE(app.settled());
    }
    ASSERT_TRUE(spinUntil([&] { return app.game().view->isFinished(); }));
    EXPECT_EQ(app.requests(base + "/finish"), 1);
    ASSERT_TRUE(spinUntil([&] { return app.revealSheet() != nullptr; }));

    auto* name = app.revealSheet()->findChild<VtText*>(QStringLiteral("reveal-name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), app.game().view->displayName.value_or(app.game().view->tsCode.value_or(QString())));
    EXPECT_FALSE(name->text().isEmpty());
    ASSERT_NE(app.revealSheet()->findChild<QWidget*>(QStringLiteral("session-verdict")), nullptr);
    ASSERT_NE(app.revealSheet()->findChild<QWidget*>(QStringLiteral("score-grid")), nullptr);

    // Keys do not reach the game under the sheet.
    const int steps = app.requests(base + "/step");
    app.key(Qt::Key_Space);
    test::drainEvents();
    EXPECT_EQ(app.requests(base + "/step"), steps);
    // The sheet opened once; closing it leaves the finished game on screen.
    auto* close = app.revealSheet()->findChild<QAbstractButton*>(QStringLiteral("reveal-close"));
    ASSERT_NE(close, nullptr);
    close->click();
    ASSERT_TRUE(spinUntil([&] { return app.sheet() == nullptr; }));
    test::drainEvents();
    EXPECT_EQ(app.sheet(), nullptr);
    EXPECT_NE(app.window.findChild<QWidget*>(QStringLiteral("finished-actions")), nullptr);
}

TEST(TrainingGame, AServerFailureMidGameLosesNothing) {
    App app({{"total_bars", 40}, {"warmup_bars", 60}, {"context_bars", 8}});
    app.router().go(QStringLiteral("/training?mode=blind_a&new=1"));
    ASSERT_TRUE(spinUntil([&] { return app.page() && app.game().view && !app.game().busy; }));
    const QString id = app.game().view->sessionId;
    const std::string step = "/api/train/sessions/" + id.toStdString() + "/step";
    app.key(Qt::Key_B);
    ASSERT_TRUE(app.settled());
    const SessionView before = *app.game().view;

    // A server error, then a dropped connection: each time the game stays as it was.
    DevServer::shared().addFault({{"path", step}, {"count", 1}, {"status", 503},
                                  {"body", {{"success", false}, {"message", "服务繁忙"}}}});
    app.key(Qt::Key_H);
    ASSERT_TRUE(app.settled());
    ASSERT_TRUE(app.game().error.has_value());
    EXPECT_EQ(app.game().view->cursor, before.cursor);
    EXPECT_EQ(app.game().view->qty, before.qty);
    ASSERT_NE(currentVtNotice(&app.window), nullptr);
    EXPECT_EQ(currentVtNotice(&app.window)->findChild<VtText*>(QStringLiteral("vt-notice-text"))->text(), *app.game().error);

    DevServer::shared().addFault({{"path", step}, {"count", 1}, {"drop", true}});
    app.key(Qt::Key_H);
    ASSERT_TRUE(app.settled());
    EXPECT_TRUE(app.game().error.has_value());
    EXPECT_EQ(app.game().view->cursor, before.cursor);

    // The next try goes through from where the game stood.
    app.key(Qt::Key_H);
    ASSERT_TRUE(app.settled());
    EXPECT_FALSE(app.game().error.has_value());
    EXPECT_EQ(app.game().view->cursor, before.cursor + 1);
    EXPECT_EQ(app.game().view->qty, before.qty);
}

}  // namespace
}  // namespace vt
