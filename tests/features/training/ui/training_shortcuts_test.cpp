// The keys of the training screen against the local training server: a key is judged by
// the game as the controller has it at that moment, not by what the screen last heard.

#include "features/training/state/session_controller.h"
#include "features/training/ui/parts/training_shortcuts.h"
#include "kline/chart/chart_controller.h"

#include "features/training/ui/review_fixture.h"

#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::ReviewEnv;

struct KeysEnv {
    ReviewEnv env;
    // The screen watches the game; without a watcher the controller would go.
    state::Watch watching = env.scope.watch(sessionControllerProvider, [] {});
    SessionController& controller = env.scope.notifier(sessionControllerProvider);
    QWidget* page;
    std::unique_ptr<TrainingShortcuts> keys;
    QString id;

    KeysEnv() {
        SessionStart start;
        start.mode = QStringLiteral("blind_a");
        start.parkActive = true;
        test::await(controller.start(start));
        id = controller.state().view->sessionId;
        page = new QWidget(&env.window);
        page->show();
        keys = std::make_unique<TrainingShortcuts>(env.scope, env.scope.read(chartControllerProvider), page);
    }
    bool press(Qt::Key key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        return keys->onKey(&e);
    }
    void settle() { ASSERT_TRUE(test::spinUntil([&] { return !controller.state().busy; })); }
};

TEST(TrainingShortcuts, AKeyIsJudgedByTheGameAsItIsNow) {
    KeysEnv k;
    const SessionView shown = *k.controller.state().view;

    // The screen still thinks an action runs; the controller is free: the key goes through.
    k.keys->setView(shown, true);
    const int orders = ReviewEnv::count(k.id, "/order");
    EXPECT_TRUE(k.press(Qt::Key_B));
    EXPECT_TRUE(k.controller.state().busy);
    k.settle();
    EXPECT_EQ(ReviewEnv::count(k.id, "/order"), orders + 1);

    // The screen thinks it is free while the controller works on a step: the key is left alone.
    k.keys->setView(shown, false);
    const int steps = ReviewEnv::count(k.id, "/step");
    auto step = k.controller.step(1);
    ASSERT_TRUE(k.controller.state().busy);
    EXPECT_FALSE(k.press(Qt::Key_H));
    test::await(std::move(step));
    EXPECT_EQ(ReviewEnv::count(k.id, "/step"), steps + 1);
}

}  // namespace
}  // namespace vt
