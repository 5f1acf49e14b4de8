// The history screen against the local training server: paging, filters, the generation
// of loads, and archive, restore and delete with their questions.

#include "features/lobby/state/history_feed.h"
#include "features/lobby/state/lobby_providers.h"
#include "features/lobby/ui/history_page.h"
#include "design/icons.h"
#include "design/pull_refresh.h"
#include "features/lobby/ui/record_tile.h"
#include "features/training/state/playback.h"
#include "features/training/state/training_providers.h"
#include "lobby_app.h"

#include <QScrollBar>

#include <QMenu>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::DevServer;
using test::LobbyApp;
using test::spinUntil;

// Null when another page is on show, since the cast fails.
HistoryPage* historyOf(LobbyApp& app) { return qobject_cast<HistoryPage*>(app.router().currentPage()); }

// The page is looked up afresh on each turn because neither it nor its controller need exist right
// after navigation. Being settled concerns the loads alone; tests that depend on the tiles wait
// for shownIds as well.
bool settled(LobbyApp& app) {
    return spinUntil([&] {
        auto* page = historyOf(app);
        return page && page->controller() && !page->controller()->list().loading() && !page->controller()->list().loadingMore();
    });
}

// Lists the tiles that exist, not the rows that are loaded. In a long list these differ, because
// tiles are made for the part in view. The history page must be current, as its pointer is not
// checked here.
QStringList shownIds(LobbyApp& app) {
    QStringList ids;
    for (RecordTile* t : historyOf(app)->tiles()) ids << t->record().sessionId;
    return ids;
}

// Answers the question of the dialog on top with its "ok" or "cancel" button.
void answer(LobbyApp& app, const QString& kind, bool ok) {
    // A failed ASSERT leaves this helper but not the test that called it, so the test runs on and
    // fails at its next wait.
    ASSERT_TRUE(spinUntil([&] { return app.modal() && app.modal()->findChild<QWidget*>(QStringLiteral("record-confirm-") + kind); }));
    app.click(app.modal()->findChild<QAbstractButton*>(QStringLiteral("record-confirm-%1-%2").arg(kind, ok ? "ok" : "cancel")));
}

// One game more than a page holds, so the second page brings a single row and reaches the total.
TEST(HistoryScreen, PagesTwelveAtATimeUntilTheTotal) {
    LobbyApp app;
    app.signIn();
    for (int i = 0; i < 13; ++i) app.finished(QStringLiteral("blind_a"));
    app.router().go(QStringLiteral("/history"));
    ASSERT_TRUE(settled(app));
    EXPECT_EQ(shownIds(app).size(), 12);
    auto* note = app.find<VtText>(QStringLiteral("history-loaded-note"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "已加载 12 / 共 13 条");
    app.click(app.find(QStringLiteral("history-load-more")));
    ASSERT_TRUE(spinUntil([&] { return shownIds(app).size() == 13; }));
    ASSERT_TRUE(settled(app));
    EXPECT_EQ(app.find<VtText>(QStringLiteral("history-loaded-note"))->text(), "已加载 13 / 共 13 条");
    EXPECT_EQ(app.find(QStringLiteral("history-load-more")), nullptr);
    // Counts the first page and the further one. A third request would mean that something still
    // loads after the total has been reached.
    EXPECT_EQ(app.requests("/vt/api/train/history"), 2);
}

// The fold has to be remembered outside the tile, because a tile that scrolls out of view is
// dropped and later built anew.
TEST(HistoryScreen, ALongListMakesTheRowsInViewAndKeepsTheirFold) {
    LobbyApp app;
    app.signIn();
    json::Json items = json::Json::array();
    for (int i = 0; i < 60; ++i) {
        // The number is padded to two digits, so the first id is h00 and the last h59.
        items.push_back({{"session_id", QStringLiteral("h%1").arg(i, 2, 10, QLatin1Char('0')).toStdString()},
                         {"mode", "blind_a"}, {"mode_label", "A股盲练"}, {"status", "finished"}, {"total_bars", 120},
                         {"cursor", 120}, {"created_at", "2026-05-01T09:00:00Z"}, {"counted", true}, {"has_orders", true},
                         {"note", "没止损"}});
    }
    // Replaces one reply of the server, so sixty rows arrive at once with a matching total and no
    // further page gets in the way. Fault paths are written without the "/vt" prefix that the
    // request counter needs.
    DevServer::shared().addFault({{"path", "/api/train/history"}, {"count", 1}, {"status", 200},
                                  {"body", {{"success", true}, {"data", {{"items", items}, {"total", 60}}}}}});
    app.router().go(QStringLiteral("/history"));
    ASSERT_TRUE(settled(app));
    ASSERT_TRUE(spinUntil([&] { return shownIds(app).contains(QStringLiteral("h00")); }));
    EXPECT_FALSE(shownIds(app).contains(QStringLiteral("h59")));
    EXPECT_EQ(app.find<VtText>(QStringLiteral("history-loaded-note"))->text(), "已加载 60 / 共 60 条");

    // The first game unfolded, then scrolled far out of view and back: it is made again,
    // still unfolded.
    app.click(app.find(QStringLiteral("record-more-h00")));
    ASSERT_TRUE(spinUntil([&] { return app.find(QStringLiteral("record-note-h00")) != nullptr; }));
    QScrollBar* bar = historyOf(app)->scroll()->verticalScrollBar();
    // Waiting for h00 to go matters as much as reaching h59: had its tile survived, the check
    // after scrolling back would prove nothing about rebuilding it.
    ASSERT_TRUE(spinUntil([&] {
        // The list's height settles as rows are measured; follow its foot.
        bar->setValue(bar->maximum());
        const QStringList ids = shownIds(app);
        return ids.contains(QStringLiteral("h59")) && !ids.contains(QStringLiteral("h00"));
    }));
    bar->setValue(0);
    ASSERT_TRUE(spinUntil([&] { return shownIds(app).contains(QStringLiteral("h00")); }));
    RecordTile* first = historyOf(app)->tiles().front();
    EXPECT_EQ(first->record().sessionId, "h00");
    EXPECT_TRUE(first->open());
    // Not just the flag but the unfolded content must be back in the new tile.
    EXPECT_NE(first->findChild<VtText*>(QStringLiteral("record-note-h00")), nullptr);
}

// The same rule as the list's generation test, here with real requests: the reply to an outdated
// filter arrives last and must be ignored.
TEST(HistoryScreen, ASlowReplyForAnOldFilterNeverReplacesTheNewOne) {
    LobbyApp app;
    app.signIn();
    const QString scored = app.finished(QStringLiteral("etf"));
    const QString idle = app.finished(QStringLiteral("etf"), true);
    app.router().go(QStringLiteral("/history"));
    ASSERT_TRUE(settled(app));
    HistoryFeedController* feed = historyOf(app)->controller();

    // The "held" load is slow; "all" is asked for after it and answers first.
    DevServer::shared().addFault({{"path", "/api/train/history"}, {"count", 1}, {"delay_ms", 500}});
    // The order of these two calls matters. The delay applies to one request, so the "held" load
    // has to be sent first to be the slow one.
    auto slow = feed->setFilter(QStringLiteral("held"));
    auto fast = feed->setFilter(QStringLiteral("all"));
    test::await(std::move(fast));
    EXPECT_EQ(feed->list().rows().size(), 2u);
    // The slow reply lands after it and changes nothing.
    test::await(std::move(slow));
    EXPECT_EQ(feed->list().criteria().filter, "all");
    EXPECT_EQ(feed->list().rows().size(), 2u);
    // The dropped reply must not leave the list looking as if it were still loading.
    EXPECT_FALSE(feed->list().loading());
    QStringList held;
    for (const SessionRecord& r : feed->list().rows()) held << r.sessionId;
    // The newer game comes first.
    EXPECT_EQ(held, QStringList({idle, scored}));
}

// One list goes through the whole cycle, and each part builds on the state the last one left. The
// sessions revision serves as a counter of successful changes: one for the archive, none for the
// delete taken back or the one that fails, and one more for the real delete.
TEST(HistoryScreen, ArchiveRestoreAndDelete) {
    LobbyApp app;
    app.signIn();
    const QString keep = app.finished(QStringLiteral("blind_a"));
    const QString gone = app.running(QStringLiteral("index"));
    app.router().go(QStringLiteral("/history"));
    ASSERT_TRUE(settled(app));
    ASSERT_EQ(shownIds(app), QStringList({gone, keep}));
    EXPECT_EQ(app.find(QStringLiteral("record-actions-") + keep), nullptr);  // only while managing

    // Keeping the active game in view: the pointer must follow a delete.
    auto pointer = app.scope->watch(activePointerProvider, [] {});
    // The pointer is optional twice over: the outer value says that it has loaded, the inner one
    // that there is an active game. Both are tested before the session id is read.
    ASSERT_TRUE(spinUntil([&] {
        const auto p = app.scope->read(activePointerProvider);
        return !p.loading && p.value && *p.value && (*p.value)->sessionId == gone;
    }));

    app.click(app.find(QStringLiteral("history-manage")));
    ASSERT_TRUE(app.waitFor(QStringLiteral("record-actions-") + keep));
    // Managing changes which games are listed and so reloads the list; a click made before that is
    // over could meet a row about to be replaced.
    ASSERT_TRUE(settled(app));

    // Archive, asked first; the list comes back with archived games, marked.
    const int revision = app.scope->read(sessionsRevisionProvider);
    app.click(app.find(QStringLiteral("record-archive-") + keep));
    answer(app, QStringLiteral("archive"), true);
    ASSERT_TRUE(spinUntil([&] { return app.find(QStringLiteral("record-archived-") + keep) != nullptr; }));
    EXPECT_EQ(app.notice(), "改好了");
    EXPECT_EQ(app.scope->read(sessionsRevisionProvider), revision + 1);
    // Archive and restore share one button name, so the button's text is what tells which of the
    // two it will do.
    auto* restore = app.find<VtButton>(QStringLiteral("record-archive-") + keep);
    ASSERT_NE(restore, nullptr);
    EXPECT_EQ(restore->text(), "放回来");

    // Left managing, the archived game is not listed.
    app.click(app.find(QStringLiteral("history-manage")));
    ASSERT_TRUE(settled(app));
    // Waits for the rows themselves, since the tiles may follow the finished load a little later.
    ASSERT_TRUE(spinUntil([&] { return shownIds(app) == QStringList({gone}); }));

    // A delete that the player takes back sends nothing; one that fails keeps the row.
    app.click(app.find(QStringLiteral("history-manage")));
    ASSERT_TRUE(app.waitFor(QStringLiteral("record-delete-") + gone));
    ASSERT_TRUE(settled(app));
    app.click(app.find(QStringLiteral("record-delete-") + gone));
    answer(app, QStringLiteral("delete"), false);
    // Gives a wrongly sent request the chance to go out before the count is read; without this,
    // zero could merely mean too early.
    test::drainEvents();
    const std::string path = "/vt/api/train/sessions/" + gone.toStdString();
    EXPECT_EQ(app.requests(path), 0);
    // Bound to DELETE and to one use, so loads are not touched and the second attempt below
    // reaches the server's normal handling.
    DevServer::shared().addFault({{"path", "/api/train/sessions/" + gone.toStdString()}, {"method", "DELETE"}, {"count", 1},
                                  {"status", 409}, {"body", {{"detail", "这一局正在结算"}}}});
    app.click(app.find(QStringLiteral("record-delete-") + gone));
    answer(app, QStringLiteral("delete"), true);
    // The player sees the server's own detail text from the 409 reply.
    ASSERT_TRUE(spinUntil([&] { return app.notice() == QStringLiteral("这一局正在结算"); }));
    EXPECT_TRUE(shownIds(app).contains(gone));
    EXPECT_EQ(app.scope->read(sessionsRevisionProvider), revision + 1);

    // Deleted for real: the row goes, the revision moves, and "继续" no longer points at it.
    app.click(app.find(QStringLiteral("record-delete-") + gone));
    answer(app, QStringLiteral("delete"), true);
    // The second condition rules out a moment when no tiles are shown at all, in which the row
    // would seem to be gone. The archived game is still listed because managing is on.
    ASSERT_TRUE(spinUntil([&] { return !shownIds(app).contains(gone) && !shownIds(app).isEmpty(); }));
    EXPECT_EQ(app.scope->read(sessionsRevisionProvider), revision + 2);
    // Loaded, with no active game inside: this is the empty inner value, not a pointer that is
    // still being fetched.
    ASSERT_TRUE(spinUntil([&] {
        const auto p = app.scope->read(activePointerProvider);
        return !p.loading && p.value && !*p.value;
    }));
}

// The menu's choice reloads the list, and the reload rebuilds the filter bar that owns the
// menu: choosing through the open menu itself, by mouse and by keyboard, must leave nothing
// behind that is still in use (the sanitizer build sees any such read).
TEST(HistoryScreen, AModeChosenFromTheOpenMenuNarrowsTheList) {
    LobbyApp app;
    app.signIn();
    const QString blind = app.finished(QStringLiteral("blind_a"));
    const QString etf = app.finished(QStringLiteral("etf"));
    app.router().go(QStringLiteral("/history"));
    ASSERT_TRUE(settled(app));
    ASSERT_EQ(shownIds(app), QStringList({etf, blind}));

    // The order is chosen so that each choice changes the mode, from none to blind_a, back to none
    // and then to etf. Otherwise the wait on the criteria could pass before the choice had any
    // effect.
    const struct {
        QString action;  // the menu entry's key
        bool keyboard;
        std::optional<QString> mode;
        QStringList shown;
    } cases[] = {
        {QStringLiteral("history-mode-blind_a"), false, QStringLiteral("blind_a"), {blind}},
        {QStringLiteral("history-mode-all"), true, std::nullopt, {etf, blind}},
        {QStringLiteral("history-mode-etf"), true, QStringLiteral("etf"), {etf}},
    };
    for (const auto& c : cases) {
        app.click(app.find(QStringLiteral("history-mode")));
        QMenu* menu = nullptr;
        // The menu is searched for on each turn and for each case, because an earlier choice has
        // rebuilt the bar that owned the previous one.
        ASSERT_TRUE(spinUntil([&] {
            menu = app.find<QMenu>(QStringLiteral("history-mode-menu"));
            return menu && menu->isVisible();
        })) << c.action.toStdString();
        QAction* action = menu->findChild<QAction*>(c.action);
        ASSERT_NE(action, nullptr) << c.action.toStdString();
        // The menu may go once the choice is over, never while it is still handling it.
        bool choosing = true;
        bool goneWhileChoosing = false;
        // Declared after the two flags, so it is destroyed before them. The connection ends with
        // it, and the lambda cannot write to flags that no longer exist.
        QObject watch;
        // Copies the state at the moment of destruction: true if the menu dies inside the key or
        // mouse event, false if it dies later, which is allowed.
        QObject::connect(menu, &QObject::destroyed, &watch, [&] { goneWhileChoosing = choosing; });
        if (c.keyboard) {
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            // The entry's rectangle is in the menu's own coordinates, which is also what
            // mouseClick expects.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        }
        // The simulated event is handled before the call returns, so from here on the menu may be
        // destroyed at any time and must not be used again.
        choosing = false;
        EXPECT_FALSE(goneWhileChoosing) << c.action.toStdString();
        ASSERT_TRUE(spinUntil([&] { return historyOf(app)->controller()->list().criteria().mode == c.mode; })) << c.action.toStdString();
        ASSERT_TRUE(settled(app)) << c.action.toStdString();
        ASSERT_TRUE(spinUntil([&] { return shownIds(app) == c.shown; })) << c.action.toStdString();
        test::drainEvents();
        EXPECT_EQ(app.find(QStringLiteral("history-mode-menu")), nullptr) << c.action.toStdString();
        // Compared with the list's own text rather than a fixed string, so the rebuilt bar must
        // show the mode now in force.
        EXPECT_EQ(app.find<VtText>(QStringLiteral("history-mode-face"))->text(),
                  historyOf(app)->controller()->list().modeMenuFace())
            << c.action.toStdString();
    }
}

// The fault covers one request, so the retry gets a real reply. The signed-in player has no games,
// and the page goes from the failure card straight to the empty view, where the filters have
// nothing to act on and are left out.
TEST(HistoryScreen, EmptyHistoryAndTheFailureCard) {
    LobbyApp app;
    app.signIn();
    DevServer::shared().addFault({{"path", "/api/train/history"}, {"count", 1}, {"status", 503}, {"body", {{"detail", "维护中"}}}});
    app.router().go(QStringLiteral("/history"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("async-error-card")));
    // The page's own words come first, then the detail sent with the 503.
    EXPECT_EQ(app.find<VtText>(QStringLiteral("async-error-text"))->text(), "训练记录没取到：维护中");
    app.click(app.find(QStringLiteral("async-error-retry")));
    ASSERT_TRUE(app.waitFor(QStringLiteral("history-empty")));
    EXPECT_EQ(app.find(QStringLiteral("history-filters")), nullptr);
}

TEST(RecordTile, LayoutByContentWidthAndTheFold) {
    const QDateTime now = QDateTime::currentDateTime();
    const json::Json running{{"session_id", "r1"},    {"mode", "a"},   {"mode_label", "A股"}, {"status", "active"},
                             {"total_bars", 120},     {"cursor", 30},  {"created_at", "2026-01-01T00:00:00Z"},
                             {"note", "追高被套"}};
    const SessionRecord r = SessionRecord::fromJson(json::Obj(running));
    // The limit of 760 applies to the content, so the insets are added to get the tile's width.
    // The two cases sit one pixel apart on either side of it.
    for (const auto& [width, desktop] : {std::pair{760 + RecordTile::kInsets, true}, {759 + RecordTile::kInsets, false}}) {
        // The last argument is the opposite of the layout expected. The tile therefore has to
        // correct itself from its width, and a pass cannot come from the starting value.
        RecordTile tile(r, [] {}, false, now, !desktop);
        tile.resize(width, 80);
        // Qt holds back the resize event of a hidden widget until it is shown, so the tile must be
        // shown and the events run before the layout is read.
        tile.show();
        test::drainEvents();
        EXPECT_EQ(tile.desktop(), desktop) << width;
        const RecordTile::Cells cells = tile.cells();
        EXPECT_TRUE(cells.continueText);
        EXPECT_EQ(cells.icon, icons::playArrow);
        EXPECT_EQ(cells.status.text, "进行中");
        // The edition tag sits in the name line on the desktop, the status chip in the compact form.
        EXPECT_EQ(tile.findChild<QWidget*>(QStringLiteral("record-self-r1")) != nullptr, desktop) << width;
        EXPECT_EQ(tile.findChild<QWidget*>(QStringLiteral("record-status-r1")) != nullptr, !desktop) << width;
        // The folded part is not built until it is opened; after the click below the same name
        // must be found.
        EXPECT_EQ(tile.findChild<QWidget*>(QStringLiteral("record-progress-r1")), nullptr);
        auto* fold = tile.findChild<QAbstractButton*>(QStringLiteral("record-more-r1"));
        ASSERT_NE(fold, nullptr);
        QTest::mouseClick(fold, Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return tile.open(); }));
        EXPECT_NE(tile.findChild<QWidget*>(QStringLiteral("record-progress-r1")), nullptr);
        EXPECT_EQ(tile.findChild<VtText*>(QStringLiteral("record-note-r1"))->text(), "追高被套");
    }

    // A finished game with a result: the head in the muted colour when it lost to holding,
    // the hold and score badges on the desktop only.
    json::Json finished = running;
    finished["status"] = "finished";
    // Without a note a finished game has nothing to unfold, which is why the fold button is
    // expected to be missing below.
    finished["note"] = "";
    finished["score"] = {{"return_pct", 5.5}, {"benchmark_return_pct", 8.0}, {"beat_benchmark", false}, {"holding_rate", 37.6}};
    for (bool desktop : {true, false}) {
        // This tile is never shown, so it is started in the layout that its width calls for
        // instead of being left to switch.
        RecordTile tile(SessionRecord::fromJson(json::Obj(finished)), [] {}, false, now, desktop);
        tile.resize(desktop ? 1000 : 500, 80);
        const RecordTile::Cells cells = tile.cells();
        ASSERT_TRUE(cells.head);
        EXPECT_EQ(cells.head->text, "跑输 2.50pp");
        EXPECT_EQ(tile.headColor(), vtPalette(&tile).textMuted);
        EXPECT_EQ(cells.icon, icons::chevronRight);
        // The two layouts trade places here: the desktop form shows the hold and score badges, and
        // the compact form shows the sub line in their stead.
        EXPECT_EQ(cells.hold.has_value(), desktop);
        EXPECT_EQ(cells.scoredBadge, desktop);
        EXPECT_EQ(cells.sub.has_value(), !desktop);
        EXPECT_EQ(tile.findChild<QWidget*>(QStringLiteral("record-more-r1")), nullptr);
    }

    // An abandoned game: no tap action, no icon, and no fold without a note.
    json::Json abandoned = running;
    abandoned["status"] = "abandoned";
    abandoned["note"] = "";
    // An empty callback is what marks the tile as having no action. It is built in the compact
    // form, so the status chip checked at the end exists.
    RecordTile idle(SessionRecord::fromJson(json::Obj(abandoned)), {}, false, now, false);
    EXPECT_FALSE(idle.hasAction());
    EXPECT_FALSE(idle.cells().icon);
    EXPECT_FALSE(idle.cells().continueText);
    EXPECT_EQ(idle.findChild<QWidget*>(QStringLiteral("record-more-r1")), nullptr);
    EXPECT_EQ(idle.findChild<LobbyBadge*>(QStringLiteral("record-status-r1"))->text(), "已放弃");
}

}  // namespace
}  // namespace vt
