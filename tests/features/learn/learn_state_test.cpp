// Where lessons lead, and the lesson holders and actions against the local training
// server: what each write reloads, what follows the login and the games, and the
// lesson-key check that keeps bad keys off the wire.

#include "core/errors.h"
#include "core/net/failure_policy.h"
#include "features/learn/state/learn_locations.h"
#include "features/learn/state/learn_providers.h"
#include "features/training/data/train_repository.h"
#include "features/training/state/playback.h"
#include "features/training/state/training_providers.h"
#include "services/api_config_provider.h"
#include "services/auth_controller.h"
#include "services/storage_providers.h"
#include "support/async.h"
#include "support/devserver.h"
#include "support/memory_platform.h"

#include <gtest/gtest.h>

#include <set>

namespace vt {
namespace {

using test::DevServer;
using Json = nlohmann::ordered_json;

// One server instance serves every test here, so progress and request counts would carry over from
// test to test without the reset in the fixture's SetUp.
DevServer& server() { return DevServer::shared(); }

TEST(LearnLocations, LessonAndPractice) {
    EXPECT_EQ(learnLessonLocation(QStringLiteral("kdj-rsi")), "/learn/kdj-rsi");
    // A key that breaks the lesson-key rule is not put into the path. "../login" and the empty key
    // both fall back to the course page, so a bad key cannot lead to another route.
    EXPECT_EQ(learnLessonLocation(QStringLiteral("../login")), "/learn");
    EXPECT_EQ(learnLessonLocation(QString()), "/learn");

    // The cases pin what is kept and what is dropped. Years may be numbers or digit strings,
    // 2016.9 is cut to 2016 and "later" is left out. An unknown field vanishes and "s 1" is
    // encoded as s+1. A null route counts as no route, while a number or an unlisted page such as
    // login gives no location.
    const struct {
        const char* action;
        // The lesson can also set the chart: macd adds sub=macd, boll adds overlay=boll, period
        // adds period=week. In the etf case the lesson kdj-rsi yields sub=kdj although the action
        // itself says rsi. An empty lesson leaves the lesson parameter out.
        const char* lesson;
        const char* location;  // nullptr: none
    } cases[] = {
        {R"({"mode": "blind_a"})", "macd", "/training?mode=blind_a&new=1&lesson=macd&sub=macd"},
        {R"({"mode": "blind_a", "year_from": 2015, "year_to": "2020"})", "macd",
         "/training?mode=blind_a&new=1&lesson=macd&sub=macd&from=2015&to=2020"},
        {R"({"mode": "etf", "sub": "rsi"})", "kdj-rsi", "/training?mode=etf&new=1&lesson=kdj-rsi&sub=kdj"},
        {R"({"mode": "index", "pattern": "gap_up", "goal": "always_stop"})", "boll",
         "/training?mode=index&pat=gap_up&goal=always_stop&new=1&lesson=boll&overlay=boll"},
        {R"({"mode": "blind_a", "year_from": 2016.9, "year_to": "later"})", "period",
         "/training?mode=blind_a&new=1&lesson=period&period=week&from=2016"},
        {R"({"mode": "blind_a", "strategy": "s 1", "unknown": 1})", "", "/training?mode=blind_a&strategy=s+1&new=1"},
        {R"({"route": "strategy", "mode": "x"})", "stops", "/strategy"},
        {R"({"route": "backtest"})", "", "/backtest"},
        {R"({"route": "profile"})", "", "/profile"},
        {R"({"route": "login"})", "", nullptr},
        {R"({"route": 3})", "", nullptr},
        {R"({"route": null, "mode": "hk"})", "", "/training?mode=hk&new=1"},
    };
    for (const auto& c : cases) {
        const auto got = learnPracticeLocation(Json::parse(c.action), QString::fromLatin1(c.lesson));
        if (!c.location) {
            EXPECT_FALSE(got) << c.action;
        } else {
            // An empty optional compares unequal to a string, so a missing location shows up as a
            // failed check without being dereferenced.
            EXPECT_EQ(got, QString::fromLatin1(c.location)) << c.action;
        }
    }
}

TEST(LearnLocations, Texts) {
    EXPECT_EQ(learnProgressCount(3, 11), "读完 3 / 共 11 课");
    EXPECT_EQ(learnStageName(2, QStringLiteral("指标入门")), "第 2 阶段 · 指标入门");
    // Stage number 0 gets no "第 N 阶段" prefix, just the bare title.
    EXPECT_EQ(learnStageName(0, QStringLiteral("指标入门")), "指标入门");
    // The number 3 alone would call for a prefix, but a title that already opens with 选修 is left
    // as it stands.
    EXPECT_EQ(learnStageName(3, QStringLiteral("选修：换个角度看")), "选修：换个角度看");
    EXPECT_EQ(learnStageName(0, QStringLiteral("选修")), "选修");
}

// One client per test: its own scope, preferences and token store, all pointed at the shared local
// server. Tests reach the learn holders only through this scope, so no client state passes between
// them.
struct Holders {
    Holders() {
        prefs = test::await(Prefs::open());
        tokens = std::make_shared<TokenStore>();
        test::await(tokens->load());
        // The overrides go in before anything reads a provider, so the holders built later get
        // these instances and the local server's address.
        scope.overrideWith(prefsProvider, prefs);
        scope.overrideWith(tokenStoreProvider, tokens);
        scope.overrideWith(apiConfigProvider, ApiConfig{server().baseUrl()});
    }
    void signIn(const std::string& user) {
        const auto t = server().issueToken(user);
        // The server issues the token pair, and both halves go through the real auth controller,
        // so dependents see the same login change as in the app.
        test::await(scope.notifier(authControllerProvider)
                        .signIn(QString::fromStdString(t.token), std::nullopt, QString::fromStdString(t.refreshToken)));
    }
    template <class P>
    auto settled(const P& p) {
        // Refreshing forces a new load even if a value is already held. A failed load is thrown
        // from here, which the EXPECT_THROW and try blocks below rely on.
        return test::await(scope.refresh(p));
    }
    // Waits until the holder is loaded (not loading) and gives its value.
    template <class P>
    auto loaded(const P& p) {
        // An error ends the wait as well, so callers that dereference value assume the load
        // succeeded. EXPECT is used because the ASSERT macros cannot return from a function that
        // yields a value.
        EXPECT_TRUE(test::spinUntil([&] {
            const auto v = scope.read(p);
            return !v.loading && (v.hasValue() || v.hasError());
        }));
        return scope.read(p);
    }
    LearnActions actions() { return scope.read(learnActionsProvider); }

    // Declared first, so it is in place before the constructor body opens the preferences and
    // loads the tokens, and it is destroyed last.
    test::MemoryPlatform platform;
    std::shared_ptr<Prefs> prefs;
    std::shared_ptr<TokenStore> tokens;
    // Declared last so that it is destroyed first, while the preferences, tokens and platform its
    // providers use still exist.
    state::Scope scope;
};

class LearnHolders : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. The reset brings the counters back to
    // zero, which the exact request counts below need.
    void SetUp() override {
        ASSERT_TRUE(server().running());
        server().reset();
    }
    // An injected fault that was not used up would otherwise hit a later test on the same server.
    void TearDown() override { server().clearFaults(); }
    static int requests(const char* path) { return server().requestCount(std::string("/vt/api/train/learn/") + path); }
    // Reads only: the review book is read and answered on one path.
    static int reads(const char* path) {
        const auto all = server().stats()["requests"];
        const auto it = all.find(std::string("GET /vt/api/train/learn/") + path);
        // A path that has not been requested has no entry, which counts as zero.
        return it == all.end() ? 0 : it->get<int>();
    }
};

TEST_F(LearnHolders, TheLocalCourseReadsWhole) {
    Holders h;
    const LearnCourse course = h.settled(learnCourseProvider);
    ASSERT_GE(course.stages.size(), 3u);
    EXPECT_GE(course.readyCount(), 8);
    EXPECT_EQ(course.total, static_cast<int>(course.lessons().size()));
    EXPECT_EQ(course.next, QString("candle"));

    // These collect what turns up across the whole course. The checks after the loop then require
    // each block kind, note kind and chart variety at least once, so removing a lesson from the
    // course data can fail them.
    std::set<int> blockKinds;
    std::set<LearnNoteKind> noteKinds;
    bool volume = false, histogram = false, linePanel = false, priceMarks = false;
    std::set<QString> practiceKinds;
    for (const LearnStage& stage : course.stages) {
        bool stageQuiz = false;
        for (const LearnLessonItem& item : stage.lessons) {
            // A listed lesson may not be ready yet. It stays in the course, but loading it must
            // fail.
            if (!item.ready) {
                EXPECT_THROW(h.settled(learnLessonProvider(item.key)), ApiException) << item.key.toStdString();
                continue;
            }
            const LearnLesson lesson = h.settled(learnLessonProvider(item.key));
            // The same lesson is fetched as raw JSON, past the client's parser. Comparing sizes
            // exposes a block or question that parsing skipped silently.
            const json::Json raw = server().apiData("GET", "/api/train/learn/lessons/" + item.key.toStdString());
            EXPECT_EQ(lesson.blocks.size(), raw["blocks"].size()) << "a block was dropped in " << item.key.toStdString();
            EXPECT_EQ(lesson.quiz.size(), raw["quiz"].size()) << item.key.toStdString();
            EXPECT_EQ(item.hasQuiz, !lesson.quiz.empty());
            stageQuiz = stageQuiz || !lesson.quiz.empty();
            ASSERT_TRUE(lesson.practice) << item.key.toStdString();
            // An action with a route opens a page, one without starts a game. The course must
            // contain both.
            practiceKinds.insert(lesson.practice->route() ? QStringLiteral("page") : QStringLiteral("game"));
            EXPECT_TRUE(learnPracticeLocation(lesson.practice->action, lesson.key)) << item.key.toStdString();
            for (const LearnBlock& b : lesson.blocks) {
                blockKinds.insert(static_cast<int>(b.value.index()));
                if (const auto* n = b.as<LearnNote>(); n && n->kind) noteKinds.insert(*n->kind);
                if (const auto* f = b.as<LearnFigure>()) {
                    const LearnChartData& c = *f->chart;
                    volume = volume || (c.sub && c.sub->isVolume());
                    histogram = histogram || (c.sub && c.sub->hist);
                    // A panel that is neither volume nor a histogram counts as plain lines.
                    linePanel = linePanel || (c.sub && !c.sub->isVolume() && !c.sub->hist);
                    // Marks, tags and levels must occur together in a single figure; spread over
                    // several figures they do not count.
                    priceMarks = priceMarks || (!c.marks.empty() && !c.tags.empty() && !c.levels.empty());
                }
                if (const auto* l = b.as<LearnLink>()) {
                    // The fixture also carries a full address, which is not a link.
                    EXPECT_TRUE(l->appRoute() || l->isSitePath() || l->href.startsWith(QLatin1String("https:")))
                        << l->href.toStdString();
                }
            }
        }
        // Stages numbered below 1 may go without a quiz.
        if (stage.n >= 1) {
            EXPECT_TRUE(stageQuiz) << stage.key.toStdString();
        }
    }
    EXPECT_EQ(blockKinds.size(), 8u);
    EXPECT_EQ(noteKinds.size(), 4u);
    EXPECT_TRUE(volume && histogram && linePanel && priceMarks);
    EXPECT_EQ(practiceKinds.size(), 2u);

    const LearnLinks links = h.settled(learnLinksProvider);
    const auto forGame = links.forSession(std::nullopt, QStringLiteral("limit_up"), QStringLiteral("first_board"), std::nullopt);
    ASSERT_TRUE(forGame);
    EXPECT_EQ(forGame->lessonRef.key, "first-board");
    // The links reply carries its own lesson number, which must agree with the numbering in the
    // course.
    EXPECT_EQ(forGame->lessonRef.num, course.lessonByKey(QStringLiteral("first-board"))->num);
}

TEST_F(LearnHolders, MarkingReadReloadsTheCourseAndTheLesson) {
    Holders h;
    // The watch handles live to the end of the test so that each holder keeps a listener. The
    // callbacks are empty because the test looks at the state and at the server's counts.
    auto courseWatch = h.scope.watch(learnCourseProvider, [] {});
    auto lessonWatch = h.scope.watch(learnLessonProvider(QStringLiteral("candle")), [] {});
    auto reviewWatch = h.scope.watch(learnReviewProvider, [] {});
    auto linksWatch = h.scope.watch(learnLinksProvider, [] {});
    EXPECT_FALSE(h.loaded(learnLessonProvider(QStringLiteral("candle"))).value->progress.read);
    EXPECT_EQ(h.loaded(learnCourseProvider).value->done, 0);
    // Both first loads must finish before the write. Otherwise a count of 1 below could be a late
    // first load instead of proof that nothing was reloaded.
    h.loaded(learnReviewProvider);
    h.loaded(learnLinksProvider);

    const LearnProgress progress = test::await(h.actions().markRead(QStringLiteral("candle")));
    EXPECT_TRUE(progress.read);
    // The reload runs after the action has returned, so the new count has to be waited for.
    ASSERT_TRUE(test::spinUntil([&] {
        const auto c = h.scope.read(learnCourseProvider);
        return !c.loading && c.value && c.value->done == 1;
    }));
    EXPECT_TRUE(h.loaded(learnLessonProvider(QStringLiteral("candle"))).value->progress.read);
    EXPECT_EQ(h.scope.read(learnCourseProvider).value->next, QString("volume"));
    // Two requests are the first load plus one reload. Review and links stay at one, since reading
    // a lesson does not touch them.
    EXPECT_EQ(requests("course"), 2);
    EXPECT_EQ(requests("lessons/candle"), 2);
    EXPECT_EQ(requests("review"), 1);
    EXPECT_EQ(requests("links"), 1);
}

TEST_F(LearnHolders, AWrongAnswerComesBackInTheReviewBook) {
    Holders h;
    auto courseWatch = h.scope.watch(learnCourseProvider, [] {});
    EXPECT_EQ(h.loaded(learnCourseProvider).value->reviewDue, 0);

    // The first pick is right and the second wrong, giving 1 of 2. The wrong one must come back in
    // the review book under the zero-based index 1.
    const LearnQuizResult result = test::await(h.actions().submitQuiz(QStringLiteral("candle"), {1, 0}));
    EXPECT_EQ(result.correct, 1);
    EXPECT_EQ(result.total, 2);
    EXPECT_EQ(result.best, 1);
    ASSERT_TRUE(test::spinUntil([&] {
        const auto c = h.scope.read(learnCourseProvider);
        return !c.loading && c.value && c.value->reviewDue == 1;
    }));
    const LearnProgress p = h.scope.read(learnCourseProvider).value->progressOf(QStringLiteral("candle"));
    EXPECT_EQ(p.quizBest, 1);
    ASSERT_TRUE(p.lastAttempt);
    EXPECT_EQ(p.lastAttempt->picks, (std::vector<int>{1, 0}));

    // The review holder is first watched after the quiz, so its single load already contains the
    // wrong answer.
    auto reviewWatch = h.scope.watch(learnReviewProvider, [] {});
    // This copies the batch out of the holder, so the item reference below stays valid whatever
    // the holder does later.
    const auto batch = *h.loaded(learnReviewProvider).value;
    ASSERT_EQ(batch.items.size(), 1u);
    const LearnReviewItem& item = batch.items[0];
    EXPECT_EQ(item.lesson, "candle");
    EXPECT_EQ(item.index, 1);
    EXPECT_EQ(item.lessonTitle, "一根 K 线说了什么");

    // Wrong again: still due. Right: gone; the course follows, the batch is not reloaded.
    EXPECT_EQ(test::await(h.actions().submitReview(item.lesson, item.index, 0)).left, 1);
    EXPECT_EQ(test::await(h.actions().submitReview(item.lesson, item.index, item.question.answer)).left, 0);
    ASSERT_TRUE(test::spinUntil([&] {
        const auto c = h.scope.read(learnCourseProvider);
        return !c.loading && c.value && c.value->reviewDue == 0;
    }));
    EXPECT_EQ(reads("review"), 1);
    // The server has nothing left due, yet the loaded batch still holds the answered question, so
    // a review in progress does not lose its items.
    EXPECT_EQ(h.scope.read(learnReviewProvider).value->items.size(), 1u);
}

TEST_F(LearnHolders, FollowTheGamesAndTheLogin) {
    Holders h;
    auto courseWatch = h.scope.watch(learnCourseProvider, [] {});
    auto lessonWatch = h.scope.watch(learnLessonProvider(QStringLiteral("volume")), [] {});
    auto reviewWatch = h.scope.watch(learnReviewProvider, [] {});
    auto linksWatch = h.scope.watch(learnLinksProvider, [] {});
    for (const char* p : {"course", "lessons/volume", "review", "links"})
        ASSERT_TRUE(test::spinUntil([&] { return requests(p) == 1; })) << p;

    // A change in the games reloads the course and the lesson, taking both from 1 to 2, while
    // review and links stay at 1.
    h.scope.notifier(sessionsRevisionProvider).bump();
    ASSERT_TRUE(test::spinUntil([&] { return requests("course") == 2 && requests("lessons/volume") == 2; }));
    h.loaded(learnCourseProvider);
    EXPECT_EQ(requests("review"), 1);
    EXPECT_EQ(requests("links"), 1);

    h.signIn("learner-1");
    // Signing in may also move the guest's games over, which bumps the games revision.
    for (const auto& [p, n] : {std::pair{"course", 3}, {"lessons/volume", 3}, {"review", 2}, {"links", 2}})
        ASSERT_TRUE(test::spinUntil([&] { return requests(p) >= n; })) << p;
    h.loaded(learnCourseProvider);
    // Progress belongs to the account now: what the guest read does not show.
    test::await(h.actions().markRead(QStringLiteral("volume")));
    test::await(h.scope.notifier(authControllerProvider).signOut());
    // A done count of 0 could also be the value from before the write's reload. Asking for a third
    // links request as well ties the check to the reload after signing out.
    ASSERT_TRUE(test::spinUntil([&] {
        const auto c = h.scope.read(learnCourseProvider);
        return requests("links") >= 3 && !c.loading && c.value && c.value->done == 0;
    }));
}

TEST_F(LearnHolders, KeysAndRepliesThatFail) {
    Holders h;
    // A key that breaks the rule never reaches the server.
    for (const char* key : {"Bad", "../course", "a b", ""}) {
        try {
            h.settled(learnLessonProvider(QString::fromLatin1(key)));
            ADD_FAILURE() << key;
        } catch (const ApiException& e) {
            // The client raises this itself, with the message and status of a missing lesson, so
            // callers can treat both alike.
            EXPECT_EQ(e.message(), "没有这一课");
            EXPECT_EQ(e.status(), 404);
        }
    }
    EXPECT_THROW(test::await(h.actions().markRead(QStringLiteral("Bad"))), ApiException);
    EXPECT_THROW(test::await(h.actions().submitReview(QStringLiteral("../x"), 0, 0)), ApiException);
    // The total also covers the two rejected writes above, and shows that building the client
    // sends no request of its own.
    EXPECT_EQ(server().stats()["total"].get<int>(), 0);

    // A reply of the wrong shape fails the load as a program error: no retry helps.
    server().addFault({{"path", "/api/train/learn/course"}, {"count", 1}, {"status", 200},
                       {"body", {{"success", true}, {"data", {{"done", "2"}}}}}});
    try {
        h.settled(learnCourseProvider);
        ADD_FAILURE() << "a wrongly typed course was accepted";
    } catch (const FormatError&) {
        // The exception is only current inside the handler, so the check has to happen here.
        EXPECT_TRUE(isProgramError(std::current_exception()));
    }
    // A failed write reloads nothing and reaches the caller.
    auto courseWatch = h.scope.watch(learnCourseProvider, [] {});
    // The fault above was set for one request and is used up, so this load succeeds and gives a
    // settled baseline for the count.
    h.loaded(learnCourseProvider);
    const int before = requests("course");
    server().addFault({{"path", "/api/train/learn/lessons/candle/read"}, {"count", 1}, {"status", 503},
                       {"body", {{"detail", "忙"}}}});
    EXPECT_THROW(test::await(h.actions().markRead(QStringLiteral("candle"))), ApiException);
    // Letting pending events run gives a wrongly queued reload the chance to start before the
    // counts are compared.
    test::drainEvents();
    EXPECT_EQ(requests("course"), before);
}

}  // namespace
}  // namespace vt
