// The training holders that follow the login, the token renewal, and the small holders of
// the training screen and the review.

#include "features/training/data/train_repository.h"
#include "features/training/model/session_review.h"
#include "features/training/model/session_view.h"
#include "features/training/state/playback.h"
#include "features/training/state/report_provider.h"
#include "features/training/state/review_providers.h"
#include "features/training/state/training_holders.h"
#include "features/training/state/training_providers.h"
#include "services/api_config_provider.h"
#include "services/api_providers.h"
#include "services/auth_controller.h"
#include "services/storage_providers.h"
#include "services/token_refresh_provider.h"
#include "support/async.h"
#include "support/devserver.h"
#include "support/memory_platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vt {
namespace {

using test::DevServer;

// One server serves every test of the fixture, so request counts and planted faults would carry
// over if the fixture did not reset them.
DevServer& server() { return DevServer::shared(); }

// A client for one test: preferences and tokens are opened first, then put into the scope together
// with the dev server's address, so providers read from it talk to that server. It starts signed
// out, and each test builds its own.
struct Holders {
    Holders() {
        prefs = test::await(Prefs::open());
        tokens = std::make_shared<TokenStore>();
        test::await(tokens->load());
        scope.overrideWith(prefsProvider, prefs);
        scope.overrideWith(tokenStoreProvider, tokens);
        scope.overrideWith(apiConfigProvider, ApiConfig{test::DevServer::shared().baseUrl()});
    }
    // Signs in through the auth controller and not by writing the token store, because the holders
    // under test have to notice the change of login.
    void signIn(const std::string& user) {
        const auto t = server().issueToken(user);
        test::await(scope.notifier(authControllerProvider)
                        .signIn(QString::fromStdString(t.token), std::nullopt, QString::fromStdString(t.refreshToken)));
    }
    // Recomputes the provider and waits for the outcome, so the check is never made on a value
    // cached earlier. Tests that count requests must reckon with this, since a settled holder may
    // ask the server again.
    template <class P>
    auto settled(const P& p) {
        return test::await(scope.refresh(p));
    }

    // The order of the fields matters. The platform exists before the constructor body opens the
    // preferences, and the scope, declared last, is destroyed before the stores its providers use.
    test::MemoryPlatform platform;
    std::shared_ptr<Prefs> prefs;
    std::shared_ptr<TokenStore> tokens;
    state::Scope scope;
};

class TrainingHolders : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, so a server that did not start gives one clear
        // failure. The reset that follows lets the tests compare request counts with absolute
        // numbers.
        ASSERT_TRUE(server().running());
        server().reset();
    }
    void TearDown() override {
        // A fault that was planted but not used up would otherwise hit a request of the next test.
        server().clearFaults();
    }

};

TEST_F(TrainingHolders, FollowTheLogin) {
    Holders h;
    // Signed out: no strategies and no request for them; the catalogue comes as a guest.
    EXPECT_TRUE(h.settled(strategyBookProvider).items.empty());
    EXPECT_EQ(server().requestCount("/vt/api/train/strategies"), 0);
    // Holding the watch keeps the catalogue in use, so the sign-in and sign-out below make it load
    // again without anybody reading it. The count of its requests goes 1, 2, 3 through the test.
    auto modesWatch = h.scope.watch(trainModesProvider, [] {});
    ASSERT_TRUE(test::spinUntil([&] { return h.scope.read(trainModesProvider).hasValue(); }));
    EXPECT_FALSE(h.scope.read(trainModesProvider).value->empty());
    EXPECT_EQ(server().requestCount("/vt/api/train/modes"), 1);
    auto bookWatch = h.scope.watch(strategyBookProvider, [] {});

    h.signIn("player-1");
    ASSERT_TRUE(test::spinUntil([&] { return server().requestCount("/vt/api/train/modes") == 2; }));
    // Waits for the end of loading as well as for a value, since a reload can still show what was
    // there before the sign-in.
    ASSERT_TRUE(test::spinUntil([&] {
        const auto book = h.scope.read(strategyBookProvider);
        return !book.loading && book.value && !book.value->items.empty();
    }));
    EXPECT_EQ(server().requestCount("/vt/api/train/strategies"), 1);

    test::await(h.scope.notifier(authControllerProvider).signOut());
    ASSERT_TRUE(test::spinUntil([&] {
        const auto book = h.scope.read(strategyBookProvider);
        return !book.loading && book.value && book.value->items.empty();
    }));
    // Still one request: signing out empties the book locally, while the catalogue is fetched
    // again as a guest.
    EXPECT_EQ(server().requestCount("/vt/api/train/strategies"), 1);
    ASSERT_TRUE(test::spinUntil([&] { return server().requestCount("/vt/api/train/modes") == 3; }));
}

TEST_F(TrainingHolders, PointerFollowsTheSessionsRevision) {
    Holders h;
    EXPECT_FALSE(h.settled(activePointerProvider));
    auto keep = h.scope.watch(activePointerProvider, [] {});
    // The game is opened directly on the repository, which does not tell the pointer about it. The
    // bump of the revision is what makes the watched pointer load again.
    const auto game = test::await(h.scope.read(trainRepositoryProvider)->open(QStringLiteral("blind_a"), false));
    h.scope.notifier(sessionsRevisionProvider).bump();
    // The value is an optional inside an optional: the outer one says that loading gave a result,
    // the inner one that there is an active session.
    ASSERT_TRUE(test::spinUntil([&] {
        const auto p = h.scope.read(activePointerProvider);
        return !p.loading && p.value && *p.value;
    }));
    EXPECT_EQ((*h.scope.read(activePointerProvider).value)->sessionId, game.sessionId);
}

TEST_F(TrainingHolders, ReasonsAreEmptyUntilLoadedAndOnFailure) {
    Holders h;
    // The read comes before the first load has finished, so the helper has to turn a pending state
    // into an empty list.
    EXPECT_TRUE(reasonsOrEmpty(h.scope.read(reasonsProvider(false))).empty());
    EXPECT_FALSE(h.settled(reasonsProvider(false)).empty());
    // The fault answers one request with 503. The holder must give an empty list and not an error,
    // which the await would throw. The other family argument makes this a separate entry from the
    // one loaded above. Fault paths leave out the /vt prefix that the request counts carry.
    server().addFault({{"path", "/api/train/reasons"}, {"count", 1}, {"status", 503}, {"body", {{"detail", "x"}}}});
    EXPECT_TRUE(h.settled(reasonsProvider(true)).empty());
}

TEST_F(TrainingHolders, FocusAndStandingGoalNeedAnAccount) {
    Holders h;
    // Both holders answer with their defaults while signed out, and the zero counts below show
    // that they did so without asking the server.
    EXPECT_FALSE(h.settled(focusProvider));
    EXPECT_EQ(h.settled(standingGoalProvider), StandingGoalSettings{});
    EXPECT_EQ(server().requestCount("/vt/api/train/focus"), 0);
    EXPECT_EQ(server().requestCount("/vt/api/train/settings"), 0);

    h.signIn("goal-setter");
    // Each change is awaited before the goal is loaded again, so the read cannot overtake the
    // write. Setting no goal must clear the stored one and not leave always_stop in place.
    test::await(h.scope.read(standingGoalActionsProvider).set(QStringLiteral("always_stop")));
    EXPECT_EQ(h.settled(standingGoalProvider).id, QString("always_stop"));
    test::await(h.scope.read(standingGoalActionsProvider).set(std::nullopt));
    EXPECT_FALSE(h.settled(standingGoalProvider).id);
}

TEST_F(TrainingHolders, RenewOrRefresh) {
    Holders h;
    // The three cases share one server and are counted together: renewals go from 0 to 1 to 2,
    // refreshes from 0 to 1. A case put in between shifts the later numbers.
    const auto refresher = h.scope.read(tokenRefreshClientProvider);

    // A site token without a refresh token: nothing to ask.
    const auto web = server().issueToken("web-user", 0, "web");
    test::await(h.tokens->replaceIdentity(QString::fromStdString(web.token), std::nullopt));
    EXPECT_FALSE(test::await(renewOrRefresh(h.tokens, refresher)));
    EXPECT_EQ(server().requestCount("/vt/api/auth/wechat/vt-session/renew"), 0);
    EXPECT_EQ(server().requestCount("/vt/api/auth/wechat/refresh"), 0);

    // A product token whose renewal fails falls back to the refresh token.
    const auto vt = server().issueToken("vt-user");
    test::await(h.tokens->replaceIdentity(QString::fromStdString(vt.token), QString::fromStdString(vt.refreshToken)));
    // The fault is used up by this one renewal, so the last case below reaches the normal answer
    // again.
    server().addFault({{"path", "/api/auth/wechat/vt-session/renew"},
                       {"count", 1},
                       {"status", 401},
                       {"body", {{"detail", "expired"}}}});
    EXPECT_TRUE(test::await(renewOrRefresh(h.tokens, refresher)));
    // A true result alone would not show that the token was replaced, so the stored token is
    // compared with the old one, and the refresh count shows which way it came.
    EXPECT_NE(h.tokens->token(), QString::fromStdString(vt.token));
    EXPECT_EQ(server().requestCount("/vt/api/auth/wechat/refresh"), 1);

    // The login changed while the renewal was out: the new token is not kept.
    const auto slow = server().issueToken("slow-user");
    test::await(h.tokens->replaceIdentity(QString::fromStdString(slow.token), std::nullopt));
    // The renewal is deliberately not awaited yet: the store is cleared while the answer is still
    // due. If the answer were stored anyway, a user who had signed out would be signed in again.
    auto renewing = renewOrRefresh(h.tokens, refresher);
    test::await(h.tokens->clear());
    test::await(std::move(renewing));
    // The second renewal proves that a request really went out, so the empty store is not just the
    // result of never asking.
    EXPECT_EQ(server().requestCount("/vt/api/auth/wechat/vt-session/renew"), 2);
    EXPECT_FALSE(h.tokens->token());
}

TEST_F(TrainingHolders, ProfilesPerFamilyAndTheNotes) {
    Holders h;
    h.signIn("profiled");
    const std::string path = "/vt/api/train/profile";
    auto all = h.scope.watch(trainProfileProvider, [] {});
    ASSERT_TRUE(test::spinUntil([&] { return h.scope.read(trainProfileProvider).hasValue(); }));
    // The family entry for "all" shares the result of the plain profile, so the count stays at 1.
    // Another family, "stock", needs a request of its own and makes it 2.
    auto sameAll = h.scope.watch(trainProfileOfProvider(QStringLiteral("all")), [] {});
    ASSERT_TRUE(test::spinUntil([&] { return h.scope.read(trainProfileOfProvider(QStringLiteral("all"))).hasValue(); }));
    EXPECT_EQ(*h.scope.read(trainProfileOfProvider(QStringLiteral("all"))).value, *h.scope.read(trainProfileProvider).value);
    EXPECT_EQ(server().requestCount(path), 1);
    (void)h.settled(trainProfileOfProvider(QStringLiteral("stock")));
    EXPECT_EQ(server().requestCount(path), 2);

    // A finished game changes what they show.
    auto notes = h.scope.watch(trainNotesProvider, [] {});
    ASSERT_TRUE(test::spinUntil([&] { return h.scope.read(trainNotesProvider).hasValue(); }));
    const auto repo = h.scope.read(trainRepositoryProvider);
    const auto game = test::await(repo->open(QStringLiteral("blind_a"), false));
    // The note is saved before the revision moves; the other way round, the reload could fetch the
    // list without it.
    test::await(repo->saveNote(game.sessionId, QStringLiteral("看错了方向")));
    h.scope.notifier(sessionsRevisionProvider).bump();
    ASSERT_TRUE(test::spinUntil([&] {
        const auto n = h.scope.read(trainNotesProvider);
        return !n.loading && n.value && n.value->size() == 1;
    }));
    EXPECT_EQ(h.scope.read(trainNotesProvider).value->front().note, "看错了方向");
    // The third request is the watched profile loading again. The "stock" profile is not being
    // watched, so the bump adds no request for it.
    ASSERT_TRUE(test::spinUntil([&] { return server().requestCount(path) == 3 && !h.scope.read(trainProfileProvider).loading; }));
}

// Figures worked out from the player's games follow every game: a game played under a
// strategy and finished moves the statistics, the strategy's own record and the game's
// review, once the sessions revision moves as the game controller moves it.
TEST_F(TrainingHolders, FiguresFromPlayedGamesFollowTheSessionsRevision) {
    Holders h;
    h.signIn("counted");
    const auto repo = h.scope.read(trainRepositoryProvider);
    const QString strategy = h.settled(strategyBookProvider).items.front().id;
    OpenOptions options;
    options.strategyId = strategy;
    // The game is opened under the strategy but left unfinished, so the figures can be read first
    // as they stand without it.
    const SessionView first = test::await(repo->open(QStringLiteral("blind_a"), false, options));
    const QString reviewed = first.sessionId;

    // A strategy without any record counts as zero games. The book must have loaded before this is
    // called, because it reads the value directly.
    auto played = [&] { return h.scope.read(strategyBookProvider).value->find(strategy)->stats.value_or(StrategyStats{}).n; };
    // Brings three unlike holders to one shape: start a watch, tell whether loading is over, read
    // a whole number. The review gives 0 or 1 for its finished flag, so one finished game must
    // raise each figure by exactly one.
    struct Figure {
        const char* name;
        std::function<state::Watch()> watch;
        std::function<bool()> loaded;
        std::function<int()> value;
    };
    const std::vector<Figure> figures = {
        {"statistics", [&] { return h.scope.watch(trainReportProvider, [] {}); },
         [&] { return !h.scope.read(trainReportProvider).loading && h.scope.read(trainReportProvider).hasValue(); },
         [&] { return h.scope.read(trainReportProvider).value->allGames; }},
        {"strategy record", [&] { return h.scope.watch(strategyBookProvider, [] {}); },
         [&] { return !h.scope.read(strategyBookProvider).loading && h.scope.read(strategyBookProvider).hasValue(); }, played},
        {"review of a game", [&] { return h.scope.watch(reviewSessionProvider(reviewed), [] {}); },
         [&] { const auto g = h.scope.read(reviewSessionProvider(reviewed)); return !g.loading && g.hasValue(); },
         [&] { return h.scope.read(reviewSessionProvider(reviewed)).value->isFinished() ? 1 : 0; }},
    };
    // The watches are kept to the end of the test, because the reload after the bump depends on
    // them.
    std::vector<state::Watch> watches;
    std::vector<int> before;
    for (const Figure& f : figures) {
        watches.push_back(f.watch());
        ASSERT_TRUE(test::spinUntil(f.loaded)) << f.name;
        before.push_back(f.value());
    }
    // Finish first, then bump: reloading before the game is finished would fetch the old figures,
    // and nothing would start another load.
    test::await(repo->finish(reviewed));
    h.scope.notifier(sessionsRevisionProvider).bump();
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const Figure& f = figures[i];
        // The loaded check comes first in the condition, so the value is not read in the middle of
        // a reload.
        EXPECT_TRUE(test::spinUntil([&] { return f.loaded() && f.value() == before[i] + 1; }))
            << f.name << ": " << before[i] << " -> " << f.value();
    }
}

TEST_F(TrainingHolders, StrategyDocumentsPerStrategy) {
    Holders h;
    h.signIn("reader");
    const auto book = h.settled(strategyBookProvider);
    ASSERT_FALSE(book.items.empty());
    const QString id = book.items.front().id;
    (void)h.settled(strategyExamplesProvider(id));
    // The strategy's id is part of the path, so the count covers the examples of this strategy
    // alone.
    EXPECT_EQ(server().requestCount("/vt/api/train/strategies/" + id.toStdString() + "/examples"), 1);

    const StrategyPracticeKey key{QStringLiteral("blind_a"), std::nullopt, id};
    auto keep = h.scope.watch(strategyPracticeProvider(key), [] {});
    ASSERT_TRUE(test::spinUntil([&] { return h.scope.read(strategyPracticeProvider(key)).hasValue(); }));
    EXPECT_EQ(server().requestCount("/vt/api/train/strategies/" + id.toStdString() + "/practice"), 1);
    // A copy of the key must lead to the same entry. If equal keys were told apart, each rebuilt
    // key would start a load of its own.
    EXPECT_EQ(strategyPracticeProvider(key).key(), strategyPracticeProvider(StrategyPracticeKey(key)).key());
}

TEST(ReviewHighlights, ToggleAndFamilies) {
    state::Scope scope;
    auto& trip = scope.notifier(hindsightProvider(QStringLiteral("g1")));
    // Toggle returns the new state: the first 42 selects it, the same value again clears it.
    EXPECT_EQ(trip.toggle(42), 42);
    EXPECT_EQ(trip.toggle(42), std::nullopt);
    trip.toggle(7);
    // The 7 was set for g1 only, so g2 must still be empty: each game has its own highlight.
    EXPECT_EQ(scope.read(hindsightProvider(QStringLiteral("g2"))), std::nullopt);
    trip.clear();
    EXPECT_EQ(scope.read(hindsightProvider(QStringLiteral("g1"))), std::nullopt);

    ReviewGap a;
    a.fromI = 3;
    a.toI = 9;
    // A separate object with equal fields, to show that gaps are compared by their contents and a
    // rebuilt gap still switches the focus off.
    ReviewGap same = a;
    auto& gap = scope.notifier(focusedGapProvider(QStringLiteral("g1")));
    EXPECT_EQ(gap.toggle(a), a);
    EXPECT_EQ(gap.toggle(same), std::nullopt);

    // Unlike the two above, this holder takes no game id: the scope has a single request, which
    // stays until it is cleared.
    auto& intraday = scope.notifier(intradayRequestProvider);
    intraday.set(12);
    EXPECT_EQ(scope.read(intradayRequestProvider), 12);
    intraday.clear();
    EXPECT_EQ(scope.read(intradayRequestProvider), std::nullopt);
}

}  // namespace
}  // namespace vt
