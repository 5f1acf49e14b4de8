/*
 * Drives VtRouter through the app's route table and through small hand-made ones, checking which
 * page is built, what it reads from path and query, and how the page stack changes. AppRouter
 * joins a router, a host window and a login state that tests can set; a changed state takes effect
 * at the next navigation or refresh. Tests usually call go to reach a known location, then act and
 * inspect location, depth or current page. A push returns a result that is answered when its page
 * leaves the stack, by pop, replace or go.
 */
#include "app/back_button.h"
#include "app/not_found_page.h"
#include "app/router/router.h"
#include "app/router/routes.h"
#include "app_routes.h"
#include "design/modal.h"
#include "design/sheet.h"
#include "features/auth/ui/login_page.h"
#include "features/backtest/ui/backtest_page.h"
#include "features/backtest/ui/saved_runs_page.h"
#include "features/download/ui/download_page.h"
#include "features/home/ui/home_page.h"
#include "features/home/ui/wallet_page.h"
#include "features/learn/ui/learn_page.h"
#include "features/learn/ui/learn_review_page.h"
#include "features/learn/ui/lesson_page.h"
#include "features/lobby/ui/history_page.h"
#include "features/lobby/ui/lobby_page.h"
#include "features/profile/ui/profile_page.h"
#include "features/stats/ui/stats_page.h"
#include "features/strategy/ui/strategy_detail_page.h"
#include "features/strategy/ui/strategy_page.h"
#include "features/training/ui/review_page.h"
#include "features/training/ui/training_page.h"

#include "support/async.h"

#include <QTest>

#include <gtest/gtest.h>

namespace vt {
namespace {

// A router over the app's routes whose login state the test sets.
struct AppRouter {
    // True is signed in, false is signed out and empty is not yet known. It stands before router
    // because the redirect reads it, and a router can navigate to its start location while being
    // constructed.
    std::optional<bool> signedIn = true;
    // The redirect captures this, so it sees the current signedIn on every call, and the object
    // must stay where it was built.
    VtRouter router{vtAppRoutes(), vtBuildNotFoundPage,
                    [this](const QString& l) { return vtAuthRedirectFor(signedIn, l); }};
    QWidget window;
    AppRouter() {
        window.resize(1000, 700);
        router.attachTo(&window);
    }
    // The destructor body runs before the members are destroyed, so pending events are handled
    // while router and window still exist.
    ~AppRouter() { test::drainEvents(); }
    template <class Page>
    Page* page() {
        // Null when the current page has another type, so callers that dereference it at once
        // depend on the preceding navigation.
        return dynamic_cast<Page*>(router.currentPage());
    }
};

// A template function, so that is<HomePage> can sit in a table as a plain function pointer.
template <class Page>
bool is(QWidget* w) {
    return dynamic_cast<Page*>(w) != nullptr;
}

TEST(Router, EveryLocationBuildsItsPage) {
    // Some paths compete: /learn/review must win over the lesson route that takes /learn/abc, and
    // /backtest/runs must stay apart from /backtest/runs/7. Paths without a route end at the
    // not-found page.
    const struct {
        const char* location;
        bool (*check)(QWidget*);
    } cases[] = {
        {"/", is<HomePage>},
        {"/login", is<LoginPage>},
        {"/learn", is<LearnPage>},
        {"/learn/review", is<LearnReviewPage>},
        {"/learn/abc", is<LessonPage>},
        {"/practice", is<LobbyPage>},
        {"/history", is<HistoryPage>},
        {"/profile", is<ProfilePage>},
        {"/wallet", is<WalletPage>},
        {"/download", is<DownloadPage>},
        {"/backtest", is<BacktestPage>},
        {"/backtest/runs", is<SavedRunsPage>},
        {"/backtest/runs/7", is<SavedRunDetailPage>},
        {"/strategy", is<StrategyPage>},
        {"/strategy/s1", is<StrategyDetailPage>},
        {"/stats", is<StatsPage>},
        {"/review", is<ReviewPage>},
        {"/training", is<TrainingPage>},
        {"/nowhere", is<VtNotFoundPage>},
        {"/_design", is<VtNotFoundPage>},
    };
    AppRouter r;
    r.signedIn.reset();  // no redirects: every page is reachable
    for (const auto& c : cases) {
        r.router.go(QString::fromUtf8(c.location));
        EXPECT_TRUE(c.check(r.router.currentPage())) << c.location;
        // go replaces the whole stack, so the depth is still 1 after the twentieth location.
        EXPECT_EQ(r.router.depth(), 1);
    }
}

TEST(Router, PagesGetTheirValues) {
    AppRouter r;
    r.router.go(QStringLiteral("/learn/k-12"));
    EXPECT_EQ(r.page<LessonPage>()->key(), QStringLiteral("k-12"));
    // The page must receive the decoded text, not the percent-encoded bytes.
    r.router.go(QStringLiteral("/strategy/%E6%88%98%E6%B3%95"));
    EXPECT_EQ(r.page<StrategyDetailPage>()->id(), QStringLiteral("战法"));
    r.router.go(QStringLiteral("/backtest/runs/r9"));
    EXPECT_EQ(r.page<SavedRunDetailPage>()->id(), QStringLiteral("r9"));
    r.router.go(QStringLiteral("/backtest?pattern=hammer"));
    EXPECT_EQ(r.page<BacktestPage>()->pattern(), QStringLiteral("hammer"));
    EXPECT_FALSE(r.page<BacktestPage>()->job().has_value());
    r.router.go(QStringLiteral("/review?lesson=k-1"));
    // A missing session arrives as an empty string here, whereas the missing job of the backtest
    // page is an empty optional.
    EXPECT_EQ(r.page<ReviewPage>()->session(), QString());
    EXPECT_EQ(r.page<ReviewPage>()->lesson(), QStringLiteral("k-1"));
    r.router.go(QStringLiteral("/profile"));
    EXPECT_EQ(r.page<ProfilePage>()->family(), QStringLiteral("all"));
}

TEST(Router, TrainingValuesFromTheQuery) {
    // Flags count only when they are exactly "1": daily=true leaves daily false. prep starts true
    // and is turned off by from, setup and goal; for setup and goal even an empty value is enough.
    // An empty session leaves prep on, and so do nost and hold.
    const struct {
        const char* query;
        QString mode;
        std::optional<QString> session;
        bool daily, isNew, noHint, prep;
    } cases[] = {
        {"", "blind_a", std::nullopt, false, false, false, true},
        {"?daily=1", "blind_a", std::nullopt, true, false, false, false},
        {"?mode=etf&session=12", "etf", QStringLiteral("12"), false, false, false, false},
        {"?session=", "blind_a", QString(""), false, false, false, true},
        {"?new=1&nohint=1", "blind_a", std::nullopt, false, true, true, false},
        {"?from=2015", "blind_a", std::nullopt, false, false, false, false},
        {"?setup=", "blind_a", std::nullopt, false, false, false, false},
        {"?goal=", "blind_a", std::nullopt, false, false, false, false},
        {"?nost=1&hold=1", "blind_a", std::nullopt, false, false, false, true},
        {"?daily=true&new=yes", "blind_a", std::nullopt, false, false, false, true},
    };
    AppRouter r;
    for (const auto& c : cases) {
        r.router.go(QStringLiteral("/training") + QString::fromUtf8(c.query));
        // The reference points into the current page, so it is read before the next go replaces
        // that page.
        const TrainingPageArgs& a = r.page<TrainingPage>()->args();
        EXPECT_EQ(a.mode, c.mode) << c.query;
        // The optional keeps two cases apart: "?session=" holds an empty string, while no session
        // key at all gives nullopt.
        EXPECT_EQ(a.session, c.session) << c.query;
        EXPECT_EQ(a.daily, c.daily) << c.query;
        EXPECT_EQ(a.isNew, c.isNew) << c.query;
        EXPECT_EQ(a.noHint, c.noHint) << c.query;
        EXPECT_EQ(a.prep, c.prep) << c.query;
    }
    // Some query keys differ from the fields they fill: nost sets filters.excludeSt and hpnl sets
    // filters.holdPnl.
    r.router.go(QStringLiteral("/training?pat=hammer&goal=g1&strategy=s1&lesson=k-1&nost=1&hpnl=loss&hold=1"));
    const TrainingPageArgs& a = r.page<TrainingPage>()->args();
    EXPECT_EQ(a.pat, QStringLiteral("hammer"));
    EXPECT_EQ(a.goal, QStringLiteral("g1"));
    EXPECT_EQ(a.strategy, QStringLiteral("s1"));
    EXPECT_EQ(a.lesson, QStringLiteral("k-1"));
    EXPECT_TRUE(a.filters.excludeSt);
    EXPECT_TRUE(a.filters.hold);
    EXPECT_EQ(a.filters.holdPnl, QStringLiteral("loss"));
}

TEST(Router, LoginRedirectOnNavigationAndOnRefresh) {
    AppRouter r;
    r.signedIn = false;
    r.router.go(QStringLiteral("/history"));
    EXPECT_EQ(r.router.location(), QStringLiteral("/login?from=%2Fhistory"));
    EXPECT_TRUE(is<LoginPage>(r.router.currentPage()));

    // Signing in sends the login page on to where it came from.
    r.signedIn = true;
    // Setting signedIn moves nothing by itself; refresh runs the redirect again for the current
    // location.
    r.router.refresh();
    EXPECT_EQ(r.router.location(), QStringLiteral("/history"));

    // Signing out on a login-only page carries the page along.
    r.router.go(QStringLiteral("/review?session=12"));
    r.signedIn = false;
    r.router.refresh();
    // The target is encoded as a whole. With a bare "?" and "=", session=12 could not be told from
    // the login page's own query.
    EXPECT_EQ(r.router.location(), QStringLiteral("/login?from=%2Freview%3Fsession%3D12"));
    r.signedIn = true;
    r.router.refresh();
    EXPECT_EQ(r.router.location(), QStringLiteral("/review?session=12"));

    // While the account state is unknown nothing moves.
    r.signedIn.reset();
    r.router.go(QStringLiteral("/stats"));
    EXPECT_EQ(r.router.location(), QStringLiteral("/stats"));
}

// A redirect that never settles must not hang navigation: the router gives up after a
// few hops and stays at a location the redirect produced.
TEST(Router, ARedirectThatNeverSettlesEnds) {
    const struct {
        const char* what;
        VtRouter::Redirect redirect;
        // An empty list means the landing place depends on the number of hops, so only its prefix
        // is checked.
        QStringList landing;  // where it may stay
    } cases[] = {
        {"two locations sending to each other",
         [](const QString& l) { return std::optional(l == QStringLiteral("/a") ? QStringLiteral("/b") : QStringLiteral("/a")); },
         {QStringLiteral("/a"), QStringLiteral("/b")}},
        {"a new location every time", [](const QString& l) { return std::optional(l + QStringLiteral("x")); }, {}},
    };
    for (const auto& c : cases) {
        // Counts redirect calls over the router's whole life, including any made during
        // construction. The limit of 60 bounds the total without fixing the number of hops per
        // navigation.
        int calls = 0;
        // Only /a has a route and there is no not-found builder, so the checks look at the
        // location and not at a page.
        std::vector<VtRouteDef> routes{{QStringLiteral("/a"), [](const VtRouteMatch&) -> QWidget* { return new QWidget; }}};
        VtRouter router(std::move(routes), nullptr,
                        [&](const QString& l) {
                            ++calls;
                            return c.redirect(l);
                        },
                        QStringLiteral("/a"));
        router.go(QStringLiteral("/b"));
        router.refresh();
        EXPECT_LT(calls, 60) << c.what;
        if (!c.landing.isEmpty()) {
            EXPECT_TRUE(c.landing.contains(router.location())) << c.what;
        } else {
            // Each hop adds an x, /b to /bx to /bxx, so this prefix proves that at least one
            // redirect was applied.
            EXPECT_TRUE(router.location().startsWith(QStringLiteral("/bx"))) << c.what;
        }
        test::drainEvents();
    }
}

TEST(Router, PushIsAwaitedUntilPopped) {
    AppRouter r;
    r.router.go(QStringLiteral("/practice"));
    // A QPointer turns null when its page is deleted, so the comparison after the pop cannot be
    // fooled by a new page at the same address.
    QPointer<QWidget> lobby = r.router.currentPage();
    auto result = r.router.push(QStringLiteral("/training?mode=etf"));
    EXPECT_EQ(r.router.depth(), 2);
    EXPECT_TRUE(r.router.canPop());
    EXPECT_TRUE(is<TrainingPage>(r.router.currentPage()));
    r.router.pop(QStringLiteral("done"));
    EXPECT_EQ(test::await(std::move(result)).toString(), QStringLiteral("done"));
    // The page below is the same one, kept while the other was on top.
    EXPECT_EQ(r.router.currentPage(), lobby.data());
    EXPECT_FALSE(r.router.canPop());
    r.router.pop();  // nothing to pop: stays
    EXPECT_EQ(r.router.location(), QStringLiteral("/practice"));
}

TEST(Router, ReplaceKeepsNoHistoryAndGoAnswersPendingPushes) {
    AppRouter r;
    r.router.go(QStringLiteral("/practice"));
    auto pushed = r.router.push(QStringLiteral("/training"));
    QPointer<QWidget> training = r.router.currentPage();
    r.router.replace(QStringLiteral("/review?session=1"));
    // replace swaps the top entry only: /practice is still below, so the depth stays 2.
    EXPECT_EQ(r.router.depth(), 2);
    EXPECT_TRUE(is<ReviewPage>(r.router.currentPage()));
    // Objects given to deleteLater go only when this event is delivered, and no event loop is
    // running here, so it is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(training.isNull());
    // The replaced page's waiter hears nothing came back.
    EXPECT_FALSE(test::await(std::move(pushed)).isValid());

    auto second = r.router.push(QStringLiteral("/learn/a"));
    // The stack holds /practice, /review and /learn/a at this point; go drops from depth 3 to 1
    // and answers the open push with an invalid value.
    r.router.go(QStringLiteral("/"));
    EXPECT_EQ(r.router.depth(), 1);
    EXPECT_FALSE(test::await(std::move(second)).isValid());
}

TEST(Router, ReplaceWithinARouteThatUpdatesInPlaceKeepsThePage) {
    // Declared before the router because the update callback below writes to it by reference.
    QStringList seen;
    std::vector<VtRouteDef> routes{
        {QStringLiteral("/"), [](const VtRouteMatch&) -> QWidget* { return new QWidget; }},
        {QStringLiteral("/training"), [](const VtRouteMatch&) -> QWidget* { return new QWidget; },
         [&seen](QWidget*, const VtRouteMatch& m) {
             seen << m.location;
             // The callback gets the existing page and the new match. True keeps the page, false
             // asks for a new one.
             return !m.query.contains(QStringLiteral("rebuild"));
         }},
    };
    VtRouter router(std::move(routes), nullptr, nullptr, QStringLiteral("/training"));
    QPointer<QWidget> page = router.currentPage();
    router.replace(QStringLiteral("/training?session=g1"));
    EXPECT_EQ(router.currentPage(), page.data());
    EXPECT_EQ(router.location(), QStringLiteral("/training?session=g1"));
    // Exactly one entry: the first page was built at construction without passing through the
    // update callback.
    EXPECT_EQ(seen, QStringList{QStringLiteral("/training?session=g1")});
    // A page that cannot take the match is built anew, and so is another route.
    router.replace(QStringLiteral("/training?rebuild=1"));
    EXPECT_NE(router.currentPage(), page.data());
    page = router.currentPage();
    router.replace(QStringLiteral("/"));
    EXPECT_NE(router.currentPage(), page.data());
    test::drainEvents();
}

TEST(Router, TopRouteKnowsAboutSheets) {
    AppRouter r;
    r.window.show();
    // Without animations the sheet's closing takes effect at once, which the check right after
    // close() needs. The setting is switched back on at the end for later tests.
    vtSetAnimationsEnabled(false);
    r.router.go(QStringLiteral("/practice"));
    QWidget* page = r.router.currentPage();
    EXPECT_TRUE(r.router.isTopRoute(page));
    auto pushed = r.router.push(QStringLiteral("/training"));
    EXPECT_FALSE(r.router.isTopRoute(page));
    QWidget* training = r.router.currentPage();
    training->setParent(&r.window);  // shown in the window, as the shell would
    VtModalRoute* sheet = openVtSheet(training, new VtSheet(new QWidget));
    // The training page is still the router's current page, but an open sheet covers it, so being
    // current is not enough to be the top route.
    EXPECT_FALSE(r.router.isTopRoute(training));
    sheet->close();
    EXPECT_TRUE(r.router.isTopRoute(training));
    vtSetAnimationsEnabled(true);
}

TEST(Router, BackButtonPopsOrFallsBack) {
    AppRouter r;
    r.router.go(QStringLiteral("/learn/abc"));
    // The argument is the fallback location, used when there is nothing to pop.
    VtBackButton back(QStringLiteral("/learn"));
    // The button is given no router, only a place in the window the router is attached to. It is a
    // local with a parent, so it must be declared after r: it is then destroyed first and leaves
    // the window before the window deletes its children.
    back.setParent(&r.window);
    // The depth is 1 here, so the click goes to the fallback /learn.
    QTest::mouseClick(&back, Qt::LeftButton);
    EXPECT_EQ(r.router.location(), QStringLiteral("/learn"));

    r.router.go(QStringLiteral("/practice"));
    auto pushed = r.router.push(QStringLiteral("/training"));
    // With a page below, the same button pops to /practice and ignores its fallback. It passes no
    // result, so the waiting push gets an invalid value.
    QTest::mouseClick(&back, Qt::LeftButton);
    EXPECT_EQ(r.router.location(), QStringLiteral("/practice"));
    EXPECT_FALSE(test::await(std::move(pushed)).isValid());
}

}  // namespace
}  // namespace vt
