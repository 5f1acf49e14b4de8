// The review page against the local training server: its exits (the replay lands on the
// new game, a failed one stays, the way back to the lesson), dead links, the top bar's two
// forms, and the trips and gaps that point the page's chart at themselves.

#include "app/router/router.h"
#include "design/async_view.h"
#include "design/notice.h"
#include "design/text.h"
#include "features/training/state/review_providers.h"
#include "features/training/state/session_lesson_memory.h"
#include "features/training/state/training_holders.h"
#include "features/training/ui/parts/review_gaps.h"
#include "features/training/ui/parts/review_sheet.h"
#include "features/training/ui/parts/review_trips.h"
#include "features/training/ui/review_page.h"

#include "features/training/ui/review_fixture.h"

#include <QAbstractButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace vt {
namespace {

using test::ReviewEnv;
using Json = nlohmann::ordered_json;

// A missing label reads as empty text. The unnamed namespace keeps this helper local, so another
// test file can have one of the same name.
QString textOf(QWidget* root, const QString& key) {
    auto* t = root->findChild<VtText*>(key);
    return t ? t->text() : QString();
}

// Looks at every widget of that name, because a replaced body can linger beside its successor and
// findChild() would return just one of them.
bool anyShown(QWidget* root, const char* key) {
    const auto all = root->findChildren<QWidget*>(QString::fromLatin1(key));
    return std::any_of(all.begin(), all.end(), [root](QWidget* w) { return w->isVisibleTo(root); });
}

// The review page in the test window, served by a router whose other pages are blank.
struct PageEnv : ReviewEnv {
    // The base has already set up the server, the scope and the window when this runs. The router
    // is attached before a page exists, so the exits find it from their first click.
    explicit PageEnv(bool signedIn = true) : ReviewEnv(signedIn) {
        router.attachTo(&window);
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    ~PageEnv() {
        // The page sits in the base's window, which is destroyed after this struct's members. Left
        // to the window, it would outlive the router it navigates with, so it is deleted here
        // while both still exist.
        delete page;
        test::drainEvents();
    }

    ReviewPage* open(const QString& session) {
        // The old page goes first, so two pages never share the window and a lookup cannot hit the
        // previous one. On the first call the pointer is null and the delete does nothing.
        delete page;
        page = new ReviewPage(session, std::nullopt, &scope);
        layout->addWidget(page);
        return page;
    }
    template <class W = QAbstractButton>
    W* find(const QString& key) const {
        // The type is part of the search: with the default W, a key that belongs to something
        // other than a button gives null, as does a call before a page is open.
        return page ? page->findChild<W*>(key) : nullptr;
    }
    // The exits once the game has loaded.
    QAbstractButton* exit(const QString& key) {
        QAbstractButton* b = nullptr;
        // The exits can be there before the game is and are made again when it arrives, so the
        // button is not looked up until review-info exists. On a timeout the result is null, which
        // callers have to check.
        test::spinUntil([&] { return find<QWidget>(QStringLiteral("review-info")) && (b = find(key)) != nullptr; });
        return b;
    }
    // Reading the statistics is a request that counts too: two calls with nothing in between
    // differ by 1.
    int apiRequests() const { return server().stats()["total"].get<int>(); }

    static QWidget* blank(const VtRouteMatch&) { return new QWidget; }
    // The route for /review is blank as well: open() puts the real page into the layout, and the
    // router just records where the exits lead. Starting there makes depth 1 mean that nothing was
    // opened.
    VtRouter router{{{QStringLiteral("/"), blank},
                     {QStringLiteral("/training"), blank},
                     {QStringLiteral("/history"), blank},
                     {QStringLiteral("/review"), blank},
                     {QStringLiteral("/learn/:key"), blank}},
                    blank,
                    [](const QString&) { return std::optional<QString>(); },
                    QStringLiteral("/review")};
    QVBoxLayout* layout;
    // Owned by the window once it is in the layout, but deleted by hand to control when. A test
    // that replaces the page itself has to store the new one here, or find() and the destructor
    // would use a dead pointer.
    ReviewPage* page = nullptr;
};

// The rows on show: a body built again leaves the old one hidden until it is deleted.
template <class T>
std::vector<T*> shown(QWidget* root) {
    std::vector<T*> out;
    // isVisibleTo() asks whether the widget would show if root did, so this also works for a root
    // that was never put on screen, as with the sheet's body.
    for (T* w : root->findChildren<T*>())
        if (w->isVisibleTo(root)) out.push_back(w);
    return out;
}

// Empty while no notice is up, which lets a test wait for one by its text.
QString noticeText(QWidget* window) {
    QWidget* n = currentVtNotice(window);
    return n ? textOf(n, QStringLiteral("vt-notice-text")) : QString();
}

TEST(ReviewPage, ReplayOpensTheNewGameByItsIdAndAFailedOneStays) {
    PageEnv env;
    const SessionView game = env.finishedGame();
    env.open(game.sessionId);
    QAbstractButton* same = env.exit(QStringLiteral("review-same"));
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->text(), QStringLiteral("重打 · 同一只票"));

    // The server refuses: the page says so and stays where it is.
    ReviewEnv::fault("POST", ReviewEnv::apiPath(game.sessionId, "/replay"), 500, Json{{"success", false}, {"message", "忙"}});
    same->click();
    ASSERT_TRUE(test::spinUntil([&] { return !noticeText(&env.window).isEmpty(); }));
    EXPECT_EQ(noticeText(&env.window), QStringLiteral("没开成，再试一次"));
    EXPECT_EQ(env.router.depth(), 1);
    // Looked up again because the exits may have been made anew since the click. The notice can
    // come up before the button is released, so its state is waited for.
    same = env.find(QStringLiteral("review-same"));
    ASSERT_TRUE(test::spinUntil([&] { return same->isEnabled(); }));
    EXPECT_EQ(same->text(), QStringLiteral("重打 · 同一只票"));

    // It works: the button waits ("…"), a second tap is ignored, then the new game opens by its id.
    same->click();
    // Checked before events run again, so the button has to be disabled inside the click itself.
    // That is what makes the second tap harmless: click() does nothing on a disabled button.
    EXPECT_FALSE(same->isEnabled());
    EXPECT_EQ(same->text(), QStringLiteral("…"));
    same->click();
    ASSERT_TRUE(test::spinUntil([&] { return env.router.depth() == 2; }));
    const QString location = env.router.location();
    ASSERT_TRUE(location.startsWith(QStringLiteral("/training?session="))) << location.toStdString();
    // What follows the prefix is the new game's id, used to ask the server whether it really is a
    // replay of the first game.
    const QString replayed = location.mid(QStringLiteral("/training?session=").size());
    EXPECT_NE(replayed, game.sessionId);
    EXPECT_EQ(env.serverGame(replayed)["replay_of"], game.sessionId.toStdString());
    // A count of 3 would mean that the second tap got through.
    EXPECT_EQ(ReviewEnv::count(game.sessionId, "/replay"), 2);  // the refused one and one more
    // The exits are made again when the game is read again after the replay: look the
    // button up anew. It is not left waiting.
    same = env.exit(QStringLiteral("review-same"));
    ASSERT_NE(same, nullptr);
    EXPECT_TRUE(same->isEnabled());
    EXPECT_EQ(same->text(), QStringLiteral("重打 · 同一只票"));
}

TEST(ReviewPage, ExitsFollowTheSuggestion) {
    PageEnv env;
    // A plain game: the suggestion is another game of the mode, so no separate new-game button.
    const SessionView plain = env.finishedGame();
    env.open(plain.sessionId);
    QAbstractButton* next = env.exit(QStringLiteral("review-next"));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->text(), QStringLiteral("同品类再来一局"));
    EXPECT_EQ(env.find(QStringLiteral("review-new")), nullptr);
    EXPECT_NE(env.find(QStringLiteral("review-same")), nullptr);
    next->click();
    EXPECT_EQ(env.router.location(), QStringLiteral("/training?mode=blind_a&new=1"));
    // Goes back to the first location, so the next exit is again judged from depth 1.
    env.router.pop();

    // A game under a strategy (whose entry is a pattern): the suggestion keeps its choices, and
    // "随机换一局新的" lets the training page start the game (nothing is created from here).
    auto r = env.repo();
    OpenOptions options;
    options.parkActive = true;
    options.strategyId = QStringLiteral("builtin-golden-cross");
    const QString id = test::await(r->open(QStringLiteral("blind_a"), false, options)).sessionId;
    // 60 steps are more than the 40-bar game holds, so it is played to its end before it is
    // finished.
    test::await(r->step(id, 60));
    test::await(r->finish(id));
    env.open(id);
    next = env.exit(QStringLiteral("review-next"));
    // exit() returns once the game has loaded, but the exits may still change with what arrives
    // later. The extra button is the sign that the strategy's suggestion is in place, and the
    // buttons are looked up again after it.
    ASSERT_TRUE(test::spinUntil([&] { return env.find(QStringLiteral("review-new")) != nullptr; }));
    EXPECT_EQ(env.find(QStringLiteral("review-next"))->text(), QStringLiteral("再练一局同样的形态"));
    EXPECT_EQ(textOf(env.page, QStringLiteral("review-strategy-text")), QStringLiteral("战法 · 均线金叉"));
    // Taken after the setup's own games were created, so a difference at the end can only come
    // from the exits clicked below.
    const int creates = env.server().requestCount("/vt/api/train/sessions");
    env.find(QStringLiteral("review-next"))->click();
    // The strategy is passed on as its entry pattern, ma_golden_cross, and not by its own id. The
    // other button below drops the pattern and keeps the mode.
    EXPECT_EQ(env.router.location(), QStringLiteral("/training?mode=blind_a&pat=ma_golden_cross&new=1"));
    env.router.pop();
    env.find(QStringLiteral("review-new"))->click();
    EXPECT_EQ(env.router.location(), QStringLiteral("/training?mode=blind_a&new=1"));
    env.router.pop();
    env.find(QStringLiteral("review-back"))->click();
    EXPECT_EQ(env.router.location(), QStringLiteral("/history"));
    // Going back replaces the page instead of adding one on top, so the depth stays 1.
    EXPECT_EQ(env.router.depth(), 1);
    // A create request sent late by one of the exits would show up in the count after this.
    test::drainEvents();
    EXPECT_EQ(env.server().requestCount("/vt/api/train/sessions"), creates);
}

TEST(ReviewPage, DeadLinksAndFailures) {
    PageEnv env;
    const SessionView game = env.finishedGame();
    // Another account's game is not this player's: the server answers 404.
    const auto other = ReviewEnv::server().issueToken("someone-else");
    // Created with the other player's token, so the id is real and well formed but not readable
    // for the signed-in one.
    const Json theirs = ReviewEnv::server().apiData("POST", "/api/train/sessions", Json{{"mode", "blind_a"}},
                                                    test::DevServer::bearerHeader(other.token));
    const QString theirId = QString::fromStdString(theirs["session_id"].get<std::string>());

    // The last two cases look the same to the player. They differ in whether the server was asked:
    // an id of the wrong form is turned down before a request is made.
    const struct {
        QString session;
        std::optional<ReviewDeadReason> reason;
        const char* code;
        bool requests;  // the link reaches the server
    } cases[] = {
        {QString(), ReviewDeadReason::noId, "404 · 链接里没有对局号", false},
        {QStringLiteral("../secret"), ReviewDeadReason::notFound, "404 · 这一局不在了", false},  // never sent
        {theirId, ReviewDeadReason::notFound, "404 · 这一局不在了", true},
    };
    for (const auto& c : cases) {
        const int before = env.apiRequests();
        ReviewPage* page = env.open(c.session);
        // Looked at as the page changes, before any deferred delete could run: the body
        // shown while the game loaded never stands beside the dead view.
        bool bothShown = false;
        // Declared after the flag and the page that its callback uses, so it is released before
        // the flag goes out of scope, and before the next round deletes the page.
        state::Watch changes;
        // Without an id there is no game to watch.
        if (!c.session.isEmpty()) {
            changes = env.scope.watch(reviewSessionProvider(c.session), [&] {
                if (page->findChild<QWidget*>(QStringLiteral("review-dead-page")) && anyShown(page, "review-page"))
                    bothShown = true;
            });
        }
        // The holder settles a turn before the page hears of it: wait for the view itself.
        ASSERT_TRUE(test::spinUntil([&] { return page->findChild<QWidget*>(QStringLiteral("review-dead-page")); }))
            << c.session.toStdString();
        EXPECT_EQ(page->deadReason(), c.reason);
        EXPECT_EQ(textOf(page, QStringLiteral("review-dead-code")), QString::fromUtf8(c.code));
        EXPECT_EQ(textOf(page, QStringLiteral("review-title")), QStringLiteral("复盘"));
        EXPECT_FALSE(bothShown) << c.session.toStdString();
        EXPECT_FALSE(anyShown(page, "review-page"));
        test::drainEvents();
        // Running events does not by itself deliver what deleteLater() posted, so those deletions
        // are sent explicitly. Without this the old body could still be found, merely hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("review-page")), nullptr);  // not kept hidden
        // Beyond the count's own call: the game was asked for.
        EXPECT_EQ(env.apiRequests() > before + 1, c.requests) << c.session.toStdString();
    }
    env.find(QStringLiteral("review-dead-history"))->click();
    EXPECT_EQ(env.router.location(), QStringLiteral("/history"));

    // Any other failure of the game: the live page, the body on its own, the exits for blind_a.
    ReviewEnv::fault("GET", ReviewEnv::apiPath(game.sessionId), 500, Json{{"success", false}, {"message", "忙"}});
    ReviewPage* page = env.open(game.sessionId);
    // The body can exist before it has content, so the wait is for its first blocks.
    ASSERT_TRUE(test::spinUntil([&] { return page->body() && !page->body()->blocks().empty(); }));
    // A server error may pass, so it must not be treated as a dead link the way a 404 is.
    EXPECT_EQ(page->deadReason(), std::nullopt);
    EXPECT_EQ(textOf(page, QStringLiteral("review-title")), QStringLiteral("复盘"));
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("review-info")), nullptr);
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("review-next")), nullptr);
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("review-same")), nullptr);
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("review-new")), nullptr);

    // An unfinished game has no review yet: the server's sentence, in the failure card.
    auto r = env.repo();
    OpenOptions options;
    options.parkActive = true;
    const QString running = test::await(r->open(QStringLiteral("blind_a"), false, options)).sessionId;
    page = env.open(running);
    ASSERT_TRUE(test::spinUntil([&] { return page->body()->view()->shows() == VtAsyncView::Shows::error; }));
    // The text is the page's own prefix followed by the sentence the server sent.
    EXPECT_EQ(textOf(page, QStringLiteral("async-error-text")), QStringLiteral("复盘没取到：这一局还没结束，结算之后才有复盘"));
    // The game and its review load separately: the info chip still arrives although the review is
    // refused. There is nothing to attach a note to, so the input is not built.
    ASSERT_TRUE(test::spinUntil([&] { return page->findChild<QWidget*>(QStringLiteral("review-info")) != nullptr; }));
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("note-input")), nullptr);
}

TEST(ReviewPage, TripsAndGapsPointTheChartAtThemselvesOnlyOnThePage) {
    PageEnv env;
    // Replaces the 40-bar shape set by the constructor and must come before the game is opened.
    // The three trips take 3 x 9 = 27 steps after the 20 bars shown at the start, 47 in all, which
    // 40 bars could not hold.
    env.server().request("POST", "/__dev/game-shape", R"({"total_bars": 80, "warmup_bars": 60, "context_bars": 20})");
    auto r = env.repo();
    OpenOptions options;
    options.parkActive = true;
    const QString id = test::await(r->open(QStringLiteral("blind_a"), false, options)).sessionId;
    for (int i = 0; i < 3; ++i) {
        test::await(r->step(id, 4));
        test::await(r->order(id, OrderRequest{TradeSide::buy, std::nullopt, 0.5, std::nullopt}));
        test::await(r->step(id, 5));
        test::await(r->order(id, OrderRequest{TradeSide::sell, std::nullopt, 1.0, std::nullopt}));
    }
    // Bought without a matching sell, so it is still held when the game runs out: this becomes the
    // open lot. The 200 steps are more than the bars left.
    test::await(r->order(id, OrderRequest{TradeSide::buy, std::nullopt, 0.5, std::nullopt}));
    test::await(r->step(id, 200));
    test::await(r->finish(id));

    ReviewPage* page = env.open(id);
    // Four rows are the three closed trips and the one open lot.
    ASSERT_TRUE(test::spinUntil([&] { return shown<ReviewTripRow>(page).size() == 4 && page->findChild<QWidget*>(QStringLiteral("review-info")); }));
    test::drainEvents();
    const SessionReview review = *env.scope.read(reviewProvider(id)).value;
    ASSERT_EQ(review.trips.size(), 3u);
    ASSERT_EQ(review.openLots.size(), 1u);
    ASSERT_FALSE(review.gaps.empty());
    const auto hindsight = [&] { return env.scope.read(hindsightProvider(id)); };

    // Searches the rows on show, since a hidden row of an older body can carry the same name.
    auto named = [&](const QString& name) -> ReviewTripRow* {
        for (auto* row : shown<ReviewTripRow>(page))
            if (row->objectName() == name) return row;
        return nullptr;
    };
    // Trip rows are named after the bar the trip opened on, the same value the hindsight holder
    // keeps.
    auto* trip = named(QStringLiteral("trip-%1").arg(review.trips[1].openI));
    ASSERT_NE(trip, nullptr);
    QTest::mouseClick(trip, Qt::LeftButton);
    EXPECT_EQ(hindsight(), review.trips[1].openI);
    // The holder has changed by the time the click returns; the row's highlight follows through
    // events, so it is waited for.
    EXPECT_TRUE(test::spinUntil([&] { return trip->selected(); }));
    QTest::mouseClick(trip, Qt::LeftButton);  // the same trip again clears it
    EXPECT_EQ(hindsight(), std::nullopt);
    EXPECT_TRUE(test::spinUntil([&] { return !trip->selected(); }));
    auto* lot = named(QStringLiteral("open-lot-%1").arg(review.openLots[0].openI));
    ASSERT_NE(lot, nullptr);
    EXPECT_FALSE(lot->tappable());
    // An open lot offers no moment to go back to: the click must leave the holder empty.
    QTest::mouseClick(lot, Qt::LeftButton);
    EXPECT_EQ(hindsight(), std::nullopt);

    ReviewGapRow* gapRow = nullptr;
    // Gap rows are named by their position in the list, unlike the trips, which go by bar.
    for (auto* row : shown<ReviewGapRow>(page))
        if (row->objectName() == QStringLiteral("gap-row-0")) gapRow = row;
    ASSERT_NE(gapRow, nullptr);
    QTest::mouseClick(gapRow, Qt::LeftButton);
    EXPECT_EQ(env.scope.read(focusedGapProvider(id)), review.gaps[0]);
    EXPECT_TRUE(test::spinUntil([&] { return gapRow->focused(); }));
    QTest::mouseClick(gapRow, Qt::LeftButton);
    EXPECT_EQ(env.scope.read(focusedGapProvider(id)), std::nullopt);
    EXPECT_TRUE(textOf(page, QStringLiteral("gap-title")).endsWith(QStringLiteral("（点一下在图上标出来）")));
    EXPECT_EQ(textOf(page, QStringLiteral("trip-hint")), QStringLiteral("（点一下回到那一刻）"));

    // In the sheet the same rows are only read.
    ReviewBody sheetBody(env.scope, id, {});
    ASSERT_TRUE(test::spinUntil([&] { return shown<ReviewTripRow>(&sheetBody).size() == 4; }));
    for (auto* row : sheetBody.findChildren<ReviewTripRow*>()) EXPECT_FALSE(row->tappable());
    for (auto* row : sheetBody.findChildren<ReviewGapRow*>()) EXPECT_FALSE(row->tappable());
    EXPECT_EQ(sheetBody.findChild<QWidget*>(QStringLiteral("trip-hint")), nullptr);
}

// The lesson a game came from leads back to it, remembered or named by the location.
TEST(ReviewPage, TheExitsLeadBackToTheLessonTheGameCameFrom) {
    PageEnv env;
    const SessionView remembered = env.finishedGame();
    const SessionView named = env.finishedGame();
    // Just the first game is remembered. The second gets its lesson through the page's argument,
    // so each source is tested without the other.
    test::await(env.scope.read(sessionLessonMemoryProvider).remember(remembered.sessionId, QStringLiteral("trend")));
    const struct {
        QString session;
        std::optional<QString> lesson;
    } cases[] = {{remembered.sessionId, std::nullopt}, {named.sessionId, QStringLiteral("trend")}};
    for (const auto& c : cases) {
        // Done by hand because open() passes no lesson. The page is stored in env.page so that
        // find() and the destructor keep working on the current one.
        delete env.page;
        env.page = new ReviewPage(c.session, c.lesson, &env.scope);
        env.layout->addWidget(env.page);
        QAbstractButton* link = nullptr;
        // The button can be there before the lesson is known, with another text, and may be made
        // again. It is therefore looked up on each turn, until its text names the way back.
        ASSERT_TRUE(test::spinUntil([&] {
            link = env.find(QStringLiteral("review-learn"));
            return link && link->text().startsWith(QStringLiteral("回到"));
        })) << c.session.toStdString();
        EXPECT_EQ(link->text(), QStringLiteral("回到第 3 课「趋势与均线」"));
        link->click();
        EXPECT_EQ(env.router.location(), QStringLiteral("/learn/trend"));
        // Leaves the lesson's location, so the second case cannot pass on what the first click
        // left behind.
        env.router.go(QStringLiteral("/review"));
    }
}

TEST(ReviewPage, TheTopBarIsOneRowFrom600AndPutsTheChipsUnderTheTitleBelow) {
    PageEnv env;
    const SessionView game = env.finishedGame();
    env.window.resize(700, 700);
    env.window.show();
    env.open(game.sessionId);
    ASSERT_TRUE(test::spinUntil([&] { return env.find<QWidget>(QStringLiteral("review-info")) != nullptr; }));
    // 600 is the narrowest one-row width and 599 the widest with two. Returning to 600 checks that
    // the bar also changes back.
    for (int width : {600, 599, 600}) {
        env.window.resize(width, 700);
        test::drainEvents();
        // Looked up anew for each width, as the bar may be built again when its form changes.
        auto* info = env.find<QWidget>(QStringLiteral("review-info"));
        auto* title = env.find<QWidget>(QStringLiteral("review-title"));
        ASSERT_NE(info, nullptr);
        ASSERT_NE(title, nullptr);
        auto* line = env.find<QWidget>(QStringLiteral("review-topbar-chips"));
        EXPECT_EQ(line != nullptr, width < 600) << width;
        // One row: the chip beside the title; else on the line under it.
        const QPoint infoAt = info->mapTo(&env.window, QPoint(0, 0));
        const QPoint titleAt = title->mapTo(&env.window, QPoint(0, 0));
        // The middle of the title is the dividing line: with a title at y 10 and 30 high, a chip
        // starting below 25 counts as under it. This tolerates chips and title of different
        // heights in one row.
        EXPECT_EQ(infoAt.y() > titleAt.y() + title->height() / 2, width < 600) << width;
        // The chip must end inside the window at both forms.
        EXPECT_LE(infoAt.x() + info->width(), width) << width;
    }
}

TEST(ReviewGapRow, OneLineWhenTheThreeTextsFitElseRangeAndImpactOverThePresence) {
    QWidget window;
    window.resize(1000, 600);
    ReviewGap gap;
    // Both ends count: bars 12 to 40 are 40 - 12 + 1 = 29, which is the value of bars.
    gap.fromI = 12;
    gap.toI = 40;
    gap.bars = 29;
    gap.youIn = true;
    gap.impactPct = -2.5;
    gap.kind = QStringLiteral("no_stop");
    gap.refI = 30;
    // The 3 is the row's number and ends up in the name of its cause label, gap-cause-3.
    auto* row = new ReviewGapRow(gap, 3, {}, &window);
    window.show();
    auto* range = row->findChild<QWidget*>(QStringLiteral("gap-range"));
    auto* presence = row->findChild<QWidget*>(QStringLiteral("gap-presence"));
    auto* impact = row->findChild<QWidget*>(QStringLiteral("gap-impact"));
    auto* cause = row->findChild<VtText*>(QStringLiteral("gap-cause-3"));
    ASSERT_NE(cause, nullptr);
    EXPECT_EQ(cause->text(), QStringLiteral("没走：照规则出场那一刻你还亏着 · 照规则在第 30 根动手，这一段你没有动手"));
    for (int width : {600, 200}) {
        // There is no layout, so the height that belongs to the width is asked for and set by
        // hand, as a layout would do.
        row->setGeometry(0, 0, width, row->heightForWidth(width));
        test::drainEvents();
        const bool one = row->oneLineAt(width);
        EXPECT_EQ(one, width == 600);
        // The presence text shares the range's line at 600 and drops below it at 200. The impact
        // stays level with the range in both forms.
        EXPECT_EQ(presence->y() == range->y(), one) << width;
        EXPECT_EQ(impact->y(), range->y()) << width;
        EXPECT_GT(cause->y(), presence->y());
        // The row's height has to leave room for the cause, even where its text wraps at 200.
        // QRect::bottom() is y + height - 1.
        EXPECT_LE(cause->geometry().bottom(), row->height());
    }
}

TEST(ReviewRepeatLine, FoldedAtFirstAndItsToggleListsTheGames) {
    QWidget window;
    const struct {
        int width;
        bool narrow;
    } sizes[] = {{1200, false}, {700, true}};
    for (const auto& s : sizes) {
        // The form depends on the window's width, so it is set before the line is built.
        window.resize(s.width, 600);
        // The numbers are independent: 3 times in 5 games go into the sentence, while the toggle
        // counts the two games listed here.
        ReviewRepeat repeat{QStringLiteral("early_entry"), QStringLiteral("抢跑"), 3, 5,
                            {{QStringLiteral("g1"), QStringLiteral("early_entry"), -1.5, 14},
                             {QStringLiteral("g2"), QStringLiteral("early_entry"), 0.25, std::nullopt}}};
        auto* line = new ReviewRepeatLine(repeat, &window);
        line->setGeometry(0, 0, s.width - 40, 200);
        line->show();
        window.show();
        test::drainEvents();
        auto* tap = line->findChild<QAbstractButton*>(QStringLiteral("review-repeat-tap"));
        ASSERT_NE(tap, nullptr);
        EXPECT_EQ(textOf(line, QStringLiteral("review-repeat-text")), QStringLiteral("「抢跑」这类错你最近犯过 3 次（5 局里）"));
        EXPECT_EQ(textOf(line, QStringLiteral("review-repeat-toggle")), QStringLiteral("看这 2 局"));
        // Narrow windows need a tap area of at least 44 by 44. In a wide one the check expects at
        // least one side to be smaller.
        EXPECT_EQ(tap->sizeHint().height() >= 44 && tap->sizeHint().width() >= 44, s.narrow) << s.width;
        // The list is built from the start and merely hidden, so folding is a matter of
        // visibility.
        EXPECT_FALSE(line->findChild<QWidget*>(QStringLiteral("review-repeat-items"))->isVisibleTo(line));
        tap->click();
        EXPECT_TRUE(line->isOpen());
        EXPECT_TRUE(line->findChild<QWidget*>(QStringLiteral("review-repeat-items"))->isVisibleTo(line));
        // The impact is written with its sign and two decimals: -1.5 becomes -1.50pp and 0.25
        // becomes +0.25pp. A game without a bar, the second one, leaves out the part about the
        // bar.
        EXPECT_EQ(textOf(line, QStringLiteral("review-repeat-item-0")), QStringLiteral("第 14 根 · 影响 -1.50pp"));
        EXPECT_EQ(textOf(line, QStringLiteral("review-repeat-item-1")), QStringLiteral("影响 +0.25pp"));
        EXPECT_EQ(textOf(line, QStringLiteral("review-repeat-toggle")), QStringLiteral("收起"));
        // Deleted before the next round, so that the window holds one line at a time.
        delete line;
    }
    // Without games there is nothing to unfold.
    ReviewRepeatLine bare(ReviewRepeat{QStringLiteral("k"), QStringLiteral("拿太久"), 2, 4, {}}, &window);
    EXPECT_EQ(bare.findChild<QWidget*>(QStringLiteral("review-repeat-tap")), nullptr);
}

}  // namespace
}  // namespace vt
