// The take-profit / stop-loss sheet opened from the ledger, against the local training
// server: brackets set, moved and cleared; prices on the wrong side or not prices at all
// never leave the sheet; a refusal of the server keeps the sheet open with what was typed.

#include "core/format/number_text.h"
#include "design/modal.h"
#include "design/text.h"
#include "features/training/state/playback.h"
#include "features/training/state/session_controller.h"
#include "features/training/ui/parts/ledger_tier.h"

#include "features/training/ui/review_fixture.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::ReviewEnv;
using Json = nlohmann::ordered_json;

QCoro::Task<> noTick() { co_return; }

struct BracketEnv {
    ReviewEnv env;
    state::Watch watching = env.scope.watch(sessionControllerProvider, [] {});
    SessionController& controller = env.scope.notifier(sessionControllerProvider);
    LedgerTier* ledger;
    QString id;

    BracketEnv() {
        SessionStart start;
        start.mode = QStringLiteral("blind_a");
        start.parkActive = true;
        test::await(controller.start(start));
        test::await(controller.step(2));
        test::await(controller.order(0.5, TradeSide::buy));
        test::await(controller.step(1));
        id = view().sessionId;
        ledger = new LedgerTier(env.scope, [] { return noTick(); }, &env.window);
        ledger->setGeometry(0, 0, 360, 600);
        ledger->show();
        refresh();
    }
    const SessionView& view() const { return *controller.state().view; }
    void refresh() { ledger->setView(view(), controller.state().busy, false); }

    QWidget* sheet() {
        auto* stack = VtModalStack::find(&env.window);
        return stack && stack->top() ? stack->top()->content()->findChild<QWidget*>(QStringLiteral("bracket-dialog")) : nullptr;
    }
    QWidget* open() {
        ledger->bracketRow()->click();
        return sheet();
    }
    QLineEdit* field(const char* name) { return sheet()->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QAbstractButton* button(const char* name) { return sheet()->findChild<QAbstractButton*>(QString::fromLatin1(name)); }
    QString error() {
        auto* e = sheet()->findChild<VtText*>(QStringLiteral("bracket-error"));
        return e && !e->isHidden() ? e->text() : QString();
    }
    void type(const char* name, const QString& text) {
        QLineEdit* f = field(name);
        f->clear();
        QTest::keyClicks(f, text);
    }
    // Waits until the sheet has closed and the ledger shows the game as it is now.
    void closed() {
        ASSERT_TRUE(test::spinUntil([&] { return sheet() == nullptr && !controller.state().busy; }));
        // The ledger hears that its sheet is done from the event loop, a turn later.
        test::drainEvents();
        refresh();
    }
    Json server() { return env.serverGame(id); }
    int requests() const { return ReviewEnv::count(id, "/bracket"); }
};

TEST(BracketSheet, SetMoveClearAndRefused) {
    BracketEnv b;
    const double price = b.view().lastClose;
    ASSERT_GT(b.view().qty, 0);
    const QString above = QString::number(price * 1.2, 'f', 2);
    const QString below = QString::number(price * 0.9, 'f', 2);
    const QString further = QString::number(price * 0.8, 'f', 2);

    // Set: typed text is filtered to digits and points.
    ASSERT_NE(b.open(), nullptr);
    EXPECT_TRUE(b.field("bracket-take")->text().isEmpty());
    EXPECT_FALSE(b.button("bracket-clear")->isEnabled());
    b.type("bracket-take", QStringLiteral("x") + above + QStringLiteral("-"));
    b.type("bracket-stop", below);
    EXPECT_EQ(b.field("bracket-take")->text(), above);
    b.button("bracket-ok")->click();
    b.closed();
    EXPECT_DOUBLE_EQ(b.server()["take_profit"].get<double>(), above.toDouble());
    EXPECT_DOUBLE_EQ(b.server()["stop_loss"].get<double>(), below.toDouble());
    EXPECT_EQ(b.ledger->bracketRow()->shownText(), QStringLiteral("盈 %1   损 %2").arg(above, below));

    // Move the stop: the sheet opens with the brackets as they stand.
    ASSERT_NE(b.open(), nullptr);
    EXPECT_EQ(b.field("bracket-take")->text(), above);
    EXPECT_EQ(b.field("bracket-stop")->text(), below);
    b.type("bracket-stop", further);
    b.button("bracket-ok")->click();
    b.closed();
    EXPECT_DOUBLE_EQ(b.server()["stop_loss"].get<double>(), further.toDouble());

    // Bad input stays in the sheet and sends nothing.
    ASSERT_NE(b.open(), nullptr);
    const int sent = b.requests();
    const struct {
        QString take, stop, error;
    } bad[] = {
        {below, {}, QStringLiteral("止盈要挂在现价 %1 之上").arg(fmt::fixed(price, 2))},
        {{}, above, QStringLiteral("止损要挂在现价 %1 之下").arg(fmt::fixed(price, 2))},
        {QStringLiteral("1.2.3"), {}, QStringLiteral("止盈价填的不是数字")},
        {{}, QStringLiteral("0"), QStringLiteral("止损价填的不是数字")},
    };
    for (const auto& c : bad) {
        b.type("bracket-take", c.take);
        b.type("bracket-stop", c.stop);
        b.button("bracket-ok")->click();
        test::drainEvents();
        ASSERT_NE(b.sheet(), nullptr) << c.error.toStdString();
        EXPECT_EQ(b.error(), c.error);
    }
    EXPECT_EQ(b.requests(), sent);

    // The server refuses: the sheet stays, with the typed prices and the server's words.
    ReviewEnv::fault("POST", ReviewEnv::apiPath(b.id, "/bracket"), 422,
                     Json{{"success", false}, {"message", "这一根不许改止损"}, {"detail", "这一根不许改止损"}});
    b.type("bracket-take", {});
    b.type("bracket-stop", below);
    b.button("bracket-ok")->click();
    ASSERT_TRUE(test::spinUntil([&] { return !b.error().isEmpty(); }));
    ASSERT_NE(b.sheet(), nullptr);
    EXPECT_EQ(b.error(), QStringLiteral("这一根不许改止损"));
    EXPECT_EQ(b.field("bracket-stop")->text(), below);
    EXPECT_TRUE(b.field("bracket-take")->text().isEmpty());
    EXPECT_TRUE(b.button("bracket-ok")->isEnabled());
    EXPECT_DOUBLE_EQ(b.server()["stop_loss"].get<double>(), further.toDouble());

    // Clear both: the sheet closes and the server holds none.
    b.button("bracket-clear")->click();
    b.closed();
    EXPECT_TRUE(b.server()["take_profit"].is_null());
    EXPECT_TRUE(b.server()["stop_loss"].is_null());
}

TEST(BracketSheet, CancelSendsNothingAndPlaybackHoldsWhileOpen) {
    BracketEnv b;
    b.env.scope.notifier(playbackProvider).start([] { return noTick(); });
    const int sent = b.requests();
    ASSERT_NE(b.open(), nullptr);
    // The prices are judged against the bar the sheet opened on.
    EXPECT_FALSE(b.env.scope.read(playbackProvider).playing);
    b.type("bracket-stop", QStringLiteral("1"));
    b.button("bracket-cancel")->click();
    b.closed();
    EXPECT_EQ(b.requests(), sent);
    EXPECT_TRUE(b.server()["stop_loss"].is_null());
}

}  // namespace
}  // namespace vt
