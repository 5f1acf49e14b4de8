// A whole game on the /training screen against the local training server, played
// with the keyboard alone, from the preparation view to the reveal.

#include "design/text.h"
#include "features/training/state/playback.h"
#include "features/training/ui/parts/order_actions.h"

#include "app_fixture.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::App;
using test::DevServer;
using test::spinUntil;

TEST(TrainingGame, WholeGameWithTheKeyboardEndsInTheReveal) {
    // The server draws the stretch from the guest: a random one now and then drew a bar
    // locked at its limit, where the server rightly refuses the buy or the sale.
    App app({{"total_bars", 24}, {"warmup_bars", 60}, {"context_bars", 8}}, QStringLiteral("e2e-keyboard-game-guest"));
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
    const int ordersBefore = app.requests(base + "/order");
    app.key(Qt::Key_B);
    ASSERT_TRUE(app.settled());
    // The key sent the order, and the server took it.
    EXPECT_EQ(app.requests(base + "/order"), ordersBefore + 1);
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
    EXPECT_EQ(app.requests(base + "/order"), orders + 1);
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

// A test's scope may end in the same turn as the page: the page's last errand (stopping
// playback once it is gone) finds no scope instead of a freed one.
TEST(TrainingGame, ThePageAndItsScopeCanGoInOneTurn) {
    App app({{"total_bars", 24}, {"warmup_bars", 60}, {"context_bars", 8}});
    app.router().go(QStringLiteral("/training"));
    ASSERT_TRUE(spinUntil([&] { return app.page() && app.page()->content() == TrainingContent::prep; }));
    const state::WeakScope weak = app.scope->weak();
    delete app.window.layout();
    for (QWidget* w : app.window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete w;
    app.scope.reset();
    EXPECT_EQ(weak.get(), nullptr);
    test::drainEvents();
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
