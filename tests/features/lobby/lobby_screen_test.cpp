// The lobby against the local training server: what a guest and a player see, the
// failure of the mode list, the custom-training dialog, pull to refresh, and the holders
// the lobby shares with the home page.

#include "design/pull_refresh.h"
#include "features/lobby/state/lobby_providers.h"
#include "features/lobby/ui/custom_train_sheet.h"
#include "features/lobby/ui/lobby_page.h"
#include "features/lobby/ui/mode_grid.h"
#include "features/training/state/training_providers.h"
#include "features/training/state/playback.h"
#include "lobby_app.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>

namespace vt {
namespace {

using test::DevServer;
using test::LobbyApp;
using test::spinUntil;

// Gives null while the router stands on any page that is not a LobbyPage, so a caller has to know
// the lobby is up before using the result. The refresh test calls it unchecked because gridShown
// has already passed there.
LobbyPage* lobbyOf(LobbyApp& app) { return qobject_cast<LobbyPage*>(app.router().currentPage()); }

// Polls until the lobby is the current page, has its grid and holds at least one card. The page is
// looked up again on every pass, because it may not exist yet right after go(), and the order of
// the checks keeps null pointers from being followed. Tests assert this before touching a card.
bool gridShown(LobbyApp& app) {
    return spinUntil([&] {
        auto* page = lobbyOf(app);
        return page && page->grid() && !page->grid()->cards().empty();
    });
}

TEST(LobbyScreen, AGuestSeesTheModesAndStartsOne) {
    LobbyApp app;
    app.router().go(QStringLiteral("/practice"));
    ASSERT_TRUE(gridShown(app));
    ASSERT_TRUE(app.waitFor(QStringLiteral("week-card")));
    ASSERT_TRUE(app.waitFor(QStringLiteral("pattern-first_board")));
    // The lessons that teach a pattern or a task sit on their cards once the links are in.
    EXPECT_TRUE(app.waitFor(QStringLiteral("pattern-learn-first_board")));
    EXPECT_TRUE(app.waitFor(QStringLiteral("goal-learn-always_stop")));
    // Guests are never suggested a game, and their recent games and profile are not asked for.
    EXPECT_EQ(app.requests("/vt/api/train/suggestion"), 0);
    EXPECT_EQ(app.requests("/vt/api/train/profile"), 0);
    EXPECT_FALSE(app.find(QStringLiteral("lobby-suggestion")));
    // Unlike the suggestion, which is not found at all, the strategy count exists for a guest and
    // is merely hidden. That is why the result can be dereferenced here.
    EXPECT_FALSE(app.find<VtText>(QStringLiteral("lobby-strategy-count"))->isVisible());

    auto* pool = app.find<VtText>(QStringLiteral("mode-pool-blind_a"));
    ASSERT_NE(pool, nullptr);
    // Just the ending is compared, so the test does not depend on how many candidates the server
    // holds.
    EXPECT_TRUE(pool->text().endsWith(QStringLiteral("个标的")));
    EXPECT_FALSE(app.find(QStringLiteral("mode-played-blind_a")));
    app.click(app.find(QStringLiteral("mode-card-blind_a")));
    EXPECT_EQ(app.router().location(), "/training?mode=blind_a&new=1");
}

TEST(LobbyScreen, PoolsFailQuietlyAndRefreshLeavesThemAlone) {
    LobbyApp app;
    // The reply is a 200 with a sound envelope, but candidates is a word where a number belongs,
    // so what fails is reading the body and not the request. Fault paths leave out the /vt prefix
    // that the request counters below carry.
    DevServer::shared().addFault({{"path", "/api/train/pool-facts"}, {"count", 1}, {"status", 200},
                                  {"body", {{"success", true}, {"data", {{"pools", {{"blind_a", {{"candidates", "many"}}}}}}}}}});
    app.router().go(QStringLiteral("/practice"));
    ASSERT_TRUE(gridShown(app));
    // Waits for a value that is no longer loading. The value has to be there even though the reply
    // was unreadable: the provider turns the failure into an empty set of pools, which the next
    // check relies on.
    ASSERT_TRUE(spinUntil([&] {
        const auto pools = app.scope->read(modePoolsProvider);
        return pools.value && !pools.loading;
    }));
    EXPECT_TRUE(app.scope->read(modePoolsProvider).value->empty());
    // Without pool facts the card falls back to a text with another ending than the 个标的 seen when
    // the facts arrive. It is polled because the label may follow the provider a little later.
    ASSERT_TRUE(spinUntil([&] { return app.find<VtText>(QStringLiteral("mode-pool-blind_a"))->text().endsWith(QStringLiteral(" 可出题")); }));
    EXPECT_FALSE(app.find(QStringLiteral("mode-pool-cov-blind_a")));

    // Counted before the refresh instead of assumed, so the check below measures what refreshAll
    // adds: one more request for the mode list.
    const int modes = app.requests("/vt/api/train/modes");
    test::await(lobbyOf(app)->refreshAll());
    EXPECT_EQ(app.requests("/vt/api/train/modes"), modes + 1);
    // One request over the whole test: the unreadable reply was not asked for again, and neither
    // was it by the refresh.
    EXPECT_EQ(app.requests("/vt/api/train/pool-facts"), 1);
}

TEST(LobbyScreen, AFailedModeListShowsItsCardAndRetries) {
    LobbyApp app;
    // The fault serves a single request, so the retry further down reaches the real reply. The
    // detail text is what the card shows after its own prefix 品类没取到：.
    DevServer::shared().addFault({{"path", "/api/train/modes"}, {"count", 1}, {"status", 422}, {"body", {{"detail", "参数不对"}}}});
    app.router().go(QStringLiteral("/practice"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("async-error-card")));
    EXPECT_EQ(app.find<VtText>(QStringLiteral("async-error-text"))->text(), "品类没取到：参数不对");
    // While the modes are missing, the suggestion keeps its placeholder, the pattern row is absent
    // and custom training is disabled. After the retry the same three checks are made again with
    // the opposite result.
    EXPECT_TRUE(app.find(QStringLiteral("sk-lobby-suggest")));
    EXPECT_FALSE(app.find(QStringLiteral("lobby-pattern-row")));
    EXPECT_FALSE(app.find<QAbstractButton>(QStringLiteral("lobby-custom"))->isEnabled());
    app.click(app.find(QStringLiteral("async-error-retry")));
    ASSERT_TRUE(gridShown(app));
    EXPECT_TRUE(app.waitFor(QStringLiteral("lobby-pattern-row")));
    EXPECT_FALSE(app.find(QStringLiteral("sk-lobby-suggest")));
    EXPECT_TRUE(app.find<QAbstractButton>(QStringLiteral("lobby-custom"))->isEnabled());
}

TEST(LobbyScreen, CustomTrainingBuildsTheLocation) {
    LobbyApp app;
    app.router().go(QStringLiteral("/practice"));
    ASSERT_TRUE(gridShown(app));
    app.click(app.find(QStringLiteral("lobby-custom")));
    // The dialog does not have to be up when the click returns. The modal is tested before its
    // child is looked for, and the body is waited for because the clicks below need its controls.
    ASSERT_TRUE(spinUntil([&] { return app.modal() && app.modal()->findChild<QWidget*>(QStringLiteral("custom-train-body")); }));
    QWidget* sheet = app.modal();
    auto child = [&](const char* name) { return sheet->findChild<QWidget*>(QString::fromLatin1(name)); };
    EXPECT_TRUE(child("preset-note-unscored")->isVisible());
    app.click(child("preset-2015-2015"));
    app.click(child("setup-up"));
    // Picking the preset and the setup changes the start button's own label, so the player reads
    // 不计分 before starting.
    EXPECT_EQ(sheet->findChild<VtButton*>(QStringLiteral("custom-start"))->text(), "开始（不计分）");
    EXPECT_TRUE(child("custom-nonscoring")->isVisible());

    // Minute bars take both away, and the game is scored again.
    app.click(child("custom-mode-minute"));
    EXPECT_FALSE(child("preset-note-unscored")->isVisible());
    EXPECT_EQ(static_cast<VtText*>(child("filters-unsupported"))->text(), "分钟局按交易日切窗口 —— 市况与开局走势都用不上");
    EXPECT_EQ(sheet->findChild<VtButton*>(QStringLiteral("custom-start"))->text(), "开始");
    app.click(child("custom-hold"));
    app.click(child("custom-start"));
    ASSERT_TRUE(spinUntil([&] { return app.router().location().startsWith(QStringLiteral("/training")); }));
    // The preset and the setup picked earlier leave no keys behind once minute bars are chosen.
    // hold=1 comes from the click on custom-hold.
    EXPECT_EQ(app.router().location(), "/training?mode=minute&nost=1&hold=1");
}

TEST(LobbyScreen, AnExpiredLoginIsToldOnce) {
    LobbyApp app;
    app.signIn();
    app.router().go(QStringLiteral("/practice"));
    ASSERT_TRUE(gridShown(app));
    test::await(app.scope->notifier(authControllerProvider).markUnauthorized());
    ASSERT_TRUE(spinUntil([&] { return !app.notice().isEmpty(); }));
    EXPECT_EQ(app.notice(), "登录已过期，请重新扫码。可以继续当游客练，记录和画像要重新登录才看得到");
    // The notice from the expired login has to go first, or the final check for an empty notice
    // would find the old one and fail.
    clearVtNotices(&app.window);
    // A sign-out of the player's own carries no message and shows nothing.
    app.signIn();
    test::await(app.scope->notifier(authControllerProvider).signOut());
    // Something that must not appear cannot be waited for, so pending events are run first to give
    // a late notice its chance.
    test::drainEvents();
    EXPECT_TRUE(app.notice().isEmpty());
}

TEST(LobbyScreen, TheGlossaryFromTheTopBarAndTheMoreMenu) {
    // One width on either side of the 600 checked below, each with an app of its own so nothing
    // carries over from the first pass.
    for (const int width : {1280, 560}) {
        LobbyApp app(width);
        app.router().go(QStringLiteral("/practice"));
        ASSERT_TRUE(gridShown(app));
        auto* button = app.find<QAbstractButton>(QStringLiteral("topbar-glossary"));
        ASSERT_NE(button, nullptr);
        // Only a wide window has room for the text button; the menu always offers it.
        EXPECT_EQ(button->isVisible(), width >= 600) << width;
        if (button->isVisible()) {
            button->click();
        } else {
            app.click(app.find(QStringLiteral("lobby-more")));
            QAction* entry = nullptr;
            // The condition also stores the action it finds, so entry is set for the lines below
            // once the wait succeeds.
            ASSERT_TRUE(spinUntil([&] { return (entry = app.find<QAction>(QStringLiteral("more-glossary"))) != nullptr; }));
            EXPECT_EQ(entry->text(), QStringLiteral("名词解释 · 双盲/量比/预热段…"));
            entry->trigger();
        }
        // The sheet may be a window of its own or a child of the app window, so both places are
        // searched. A separate window has to be visible to count.
        EXPECT_TRUE(spinUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->findChild<QWidget*>(QStringLiteral("glossary-sheet"))) return true;
            return app.find(QStringLiteral("glossary-sheet")) != nullptr;
        })) << width;
    }
}

TEST(LobbyHolders, GuestsAndPlayers) {
    LobbyApp app;
    // The three handles are held to the end of the test so the providers keep a listener. After
    // the bump below, history and suggestion are expected to reload by themselves, with no further
    // refresh call.
    auto history = app.scope->watch(historyProvider, [] {});
    auto profile = app.scope->watch(homeProfileProvider, [] {});
    auto suggestion = app.scope->watch(suggestionProvider, [] {});
    // For a guest the history is an empty list, while suggestion and profile are no value at all.
    // The counters below show that the history and suggestion answers came without asking the
    // server.
    EXPECT_TRUE(test::await(app.scope->refresh(historyProvider)).empty());
    EXPECT_FALSE(test::await(app.scope->refresh(suggestionProvider)));
    EXPECT_FALSE(test::await(app.scope->refresh(homeProfileProvider)));
    EXPECT_EQ(app.requests("/vt/api/train/history"), 0);
    EXPECT_EQ(app.requests("/vt/api/train/suggestion"), 0);
    // The week is open to guests too, and it does cost a request.
    EXPECT_TRUE(test::await(app.scope->refresh(weekProvider)));
    EXPECT_EQ(app.requests("/vt/api/train/week"), 1);

    app.signIn();
    const QString id = app.running(QStringLiteral("etf"));
    // Signals that the set of games has changed, so the game just started is picked up.
    app.scope->notifier(sessionsRevisionProvider).bump();
    ASSERT_TRUE(spinUntil([&] {
        const auto h = app.scope->read(historyProvider);
        // Waiting for a size of 1 passes over the empty list left from the guest part, which is
        // also a loaded value.
        return !h.loading && h.value && h.value->size() == 1;
    }));
    EXPECT_EQ(app.scope->read(historyProvider).value->front().sessionId, id);
    ASSERT_TRUE(spinUntil([&] {
        const auto s = app.scope->read(suggestionProvider);
        // There are two layers here: s.value says the load gave an answer, and *s.value says the
        // answer holds a suggestion. With the first alone, the guest's empty answer would end the
        // wait too early and the double dereference below would fail.
        return !s.loading && s.value && *s.value;
    }));
    EXPECT_EQ((*app.scope->read(suggestionProvider).value)->kind, "resume");

    // A week that cannot be read is no week, never a failure.
    DevServer::shared().addFault({{"path", "/api/train/week"}, {"count", 1}, {"status", 200},
                                  {"body", {{"success", true}, {"data", {{"week", 18}}}}}});
    EXPECT_FALSE(test::await(app.scope->refresh(weekProvider)));
    // Nor is its failure text the log's: the log gets the kind, status and reason.
    test::LogCapture log;
    // The log capture begins after the misread reply above, so it covers this 503 alone. The
    // message carries db-7 as a marker that must stay out of the log, while the reason busy is
    // expected in it.
    DevServer::shared().addFault({{"path", "/api/train/week"}, {"count", 1}, {"status", 503},
                                  {"body", {{"detail", {{"message", "周榜库 db-7 挂了"}, {"reason", "busy"}}}}}});
    EXPECT_FALSE(test::await(app.scope->refresh(weekProvider)));
    EXPECT_TRUE(log.all().contains(QStringLiteral("ApiException(503, busy)"))) << log.all().toStdString();
    EXPECT_FALSE(log.all().contains(QStringLiteral("db-7"))) << log.all().toStdString();
}

}  // namespace
}  // namespace vt
