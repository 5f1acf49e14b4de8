// A whole game through SessionController against vt-devserver, with the chart checked
// after every call.

#include "core/net/api_client.h"
#include "features/strategy/model/strategy_levels.h"
#include "features/training/data/train_repository.h"
#include "features/training/model/catalog.h"
#include "features/training/state/indicator_prefs.h"
#include "features/training/state/playback.h"
#include "features/training/state/reason_pick.h"
#include "features/training/state/session_controller.h"
#include "features/training/state/training_providers.h"
#include "kline/chart/chart_controller.h"
#include "kline/chart/reveal_source.h"
#include "services/api_config_provider.h"
#include "services/auth_controller.h"
#include "services/storage_providers.h"
#include "support/async.h"
#include "support/devserver.h"
#include "support/manual_clock.h"
#include "support/memory_platform.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vt {

// Failures name a bar by its text form rather than by its bytes.
inline void PrintTo(const KlineBar& bar, std::ostream* os) { *os << bar.toString().toStdString(); }

namespace {

using namespace std::chrono_literals;
using test::DevServer;
using Json = nlohmann::ordered_json;

// One devserver serves all the tests here, so its games, counts and faults outlive a single test
// unless the fixture resets them.
DevServer& server() { return DevServer::shared(); }

// One run of the app: preferences and the secure store in memory, a scope with the two
// overrides main() makes, and a watch that keeps the game's controller alive.
class App {
public:
    // The order matters: the stored map goes in before the preferences are opened, and the
    // overrides are in place before the watch, so that the controller is built on them and not on
    // the defaults.
    explicit App(QVariantMap storedPrefs = {}) {
        platform.prefs = std::move(storedPrefs);
        prefs = test::await(Prefs::open());
        tokens = std::make_shared<TokenStore>();
        test::await(tokens->load());
        scope.overrideWith(prefsProvider, prefs);
        scope.overrideWith(tokenStoreProvider, tokens);
        scope.overrideWith(apiConfigProvider, ApiConfig{test::DevServer::shared().baseUrl()});
        keep = scope.watch(sessionControllerProvider, [] {});
    }

    SessionController& session() { return scope.notifier(sessionControllerProvider); }
    SessionUiState state() { return scope.read(sessionControllerProvider); }
    // Returns a copy, so a view taken before a call can be compared with the one after it. With no
    // game it throws the controller's error text, which fails the test with a reason instead of
    // reading an empty optional.
    SessionView view() {
        const auto s = state();
        if (!s.view) throw std::runtime_error("no game: " + s.error.value_or(QString()).toStdString());
        return *s.view;
    }
    VtChartController& chart() { return *scope.read(chartControllerProvider); }
    std::size_t chartBars() { return chart().source().bars().size(); }
    std::shared_ptr<TrainRepository> repo() { return scope.read(trainRepositoryProvider); }
    // The id under which the app plays while signed out, needed to ask the server about the same
    // guest's games; empty if none is stored.
    std::string guestId() { return prefs->getString(QStringLiteral("vt.guest_id")).value_or(QString()).toStdString(); }

    // The chart shows exactly what the server sent.
    void expectChartInStep() {
        const SessionView v = view();
        auto& c = chart();
        EXPECT_EQ(c.source().bars(), v.bars);
        EXPECT_EQ(c.source().warmup(), v.warmup);
        EXPECT_EQ(c.settings().periods, v.periods());
        // A cost line belongs to an open position only. The quantity is tested against zero and
        // not for being positive, because a short position has a negative one.
        EXPECT_EQ(c.settings().positionMarks.cost, v.qty != 0 && v.avgCost > 0 ? std::optional(v.avgCost) : std::nullopt);
        EXPECT_EQ(c.settings().positionMarks.stopLoss, v.stopLoss);
        EXPECT_EQ(c.settings().positionMarks.takeProfit, v.takeProfit);
        // Fatal, since the loop below indexes both lists with the same i. It leaves only this
        // helper; the calling test goes on.
        ASSERT_EQ(c.settings().positionMarks.fills.size(), v.fills.size());
        for (std::size_t i = 0; i < v.fills.size(); ++i) {
            EXPECT_EQ(c.settings().positionMarks.fills[i].barIndex, v.fills[i].barIndex);
            EXPECT_EQ(c.settings().positionMarks.fills[i].label, v.fills[i].markLabel());
            EXPECT_EQ(c.settings().positionMarks.fills[i].isBuy, v.fills[i].isBuySide());
        }
    }

    // The members are destroyed from last to first: the watch goes before the scope it watches,
    // and the platform, on which preferences and tokens were opened, goes last.
    test::MemoryPlatform platform;
    std::shared_ptr<Prefs> prefs;
    std::shared_ptr<TokenStore> tokens;
    state::Scope scope;
    state::Watch keep;
};

// The base request for a new game; tests that want filters, a pattern or a strategy add them to
// the returned value.
SessionStart newDraw(const char* mode) {
    SessionStart s;
    s.mode = QString::fromLatin1(mode);
    s.parkActive = true;
    return s;
}

// Gives each test a freshly reset server with a short game shape. The shape lives in the server
// and not in the app, so it is set before any game is drawn and taken away afterwards.
class SessionGame : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes the test framework skip the test body, so no test plays
        // against a server that isn't there.
        ASSERT_TRUE(server().running());
        server().reset();
        // Short games keep the test quick: 40 bars in all, 20 shown at the start.
        server().request("POST", "/__dev/game-shape", R"({"total_bars": 40, "warmup_bars": 60, "context_bars": 20})");
    }
    void TearDown() override {
        server().request("DELETE", "/__dev/game-shape");
        // A fault that was queued but not used up must not answer a request of the next test.
        server().clearFaults();
    }

    // The game as the server holds it, asked as the given guest.
    Json serverGame(const std::string& guest, const QString& id) {
        // Asks the server directly, past the app's client and controller, so the answer doesn't
        // depend on what the app believes. The header must name the game's owner: another login is
        // told that the game isn't found.
        return server().apiData("GET", "/api/train/sessions/" + id.toStdString(), nullptr,
                                DevServer::guestHeader(guest));
    }

    // The next request on `path` answers 200 with this game, as if the server had sent it.
    void answerNextWith(const std::string& method, const std::string& path, const Json& game) {
        // With a count of 1 only the next matching request gets this reply; the one after it
        // reaches the real handler again. The game is wrapped in the success and data fields that
        // the server's own replies carry.
        server().addFault({{"path", path},
                           {"method", method},
                           {"count", 1},
                           {"status", 200},
                           {"body", Json{{"success", true}, {"data", game}}}});
    }

};

TEST_F(SessionGame, PlaysAWholeGameWithTheChartInStep) {
    // A fixed guest draws the same stretch every run: a random one can land the purchase
    // below on a bar locked at its limit, where the server rightly refuses it.
    App app({{QStringLiteral("vt.guest_id"), QStringLiteral("whole-game-guest")}});
    auto& s = app.session();

    // Nothing is sent without a game.
    test::await(s.order(0.5, TradeSide::buy));
    test::await(s.step());
    // Without a game, both calls return with nothing sent. The count is 0 even though the fixture
    // has just posted the game shape, so the devserver's own control requests are not part of it.
    EXPECT_EQ(server().stats()["total"], 0);
    EXPECT_EQ(app.state(), SessionUiState{});

    // The unfinished-game pointer follows the game the controller opens.
    EXPECT_FALSE(test::await(app.scope.refresh(activePointerProvider)));
    test::await(s.start(newDraw("blind_a")));
    const SessionView first = app.view();
    // The pointer reloads on its own after the start, so the test has to wait for it. The value is
    // optional twice over: the outer one says that a load has finished, the inner one that there
    // is an unfinished game.
    ASSERT_TRUE(test::spinUntil([&] {
        const auto p = app.scope.read(activePointerProvider);
        return !p.loading && p.value && *p.value && (*p.value)->sessionId == first.sessionId;
    }));
    EXPECT_EQ(first.status, "active");
    EXPECT_EQ(first.bars.size(), 20u);
    // The revision counts games begun or finished, not moves: 1 here, still 1 through the steps
    // and orders below, 2 after the finish and 3 after the replay.
    EXPECT_EQ(app.scope.read(sessionsRevisionProvider), 1);
    app.expectChartInStep();

    test::await(s.step());
    EXPECT_EQ(app.view().cursor, first.cursor + 1);
    app.expectChartInStep();
    // One call can reveal several bars: 20 at the start, 1 from the single step and 5 from this
    // one make 26.
    test::await(s.step(5));
    EXPECT_EQ(app.view().bars.size(), 26u);
    app.expectChartInStep();

    test::await(s.order(0.5, TradeSide::buy, std::nullopt, QStringLiteral("breakout")));
    ASSERT_FALSE(app.state().error) << app.state().error->toStdString();
    ASSERT_FALSE(app.state().ruleHint) << app.state().ruleHint->toStdString();
    EXPECT_GT(app.view().qty, 0);
    ASSERT_EQ(app.chart().settings().positionMarks.fills.size(), 1u);
    EXPECT_EQ(app.chart().settings().positionMarks.fills[0].label, "B");
    app.expectChartInStep();

    // Refused under a rule: a hint, not an error; the game and the chart stay.
    const SessionView beforeRefusal = app.view();
    // A copy, not a reference: the comparison after the refused order needs the marks as they were
    // before it.
    const auto chartBefore = app.chart().settings().positionMarks;
    test::await(s.order(0.5, TradeSide::shortSell));
    EXPECT_EQ(app.state().ruleHint, QStringLiteral("这个品类不能做空"));
    EXPECT_FALSE(app.state().error);
    EXPECT_EQ(app.view(), beforeRefusal);
    EXPECT_EQ(app.chart().settings().positionMarks, chartBefore);
    // T+1: what was bought on this bar can't be sold on it.
    test::await(s.order(1.0, TradeSide::sell));
    EXPECT_TRUE(app.state().ruleHint);

    // The next good step clears the hint.
    test::await(s.step());
    EXPECT_FALSE(app.state().ruleHint);
    app.expectChartInStep();

    // Stop and target lie on either side of the last close, 10% below and 20% above, as a long
    // position needs.
    const double close = app.view().lastClose;
    test::await(s.setBracket(close * 0.9, close * 1.2));
    EXPECT_TRUE(app.view().stopLoss);
    EXPECT_TRUE(app.view().takeProfit);
    app.expectChartInStep();
    // An empty stop with the second argument left out clears both lines, the target as well as the
    // stop.
    test::await(s.setBracket(std::nullopt));
    EXPECT_FALSE(app.view().stopLoss);
    EXPECT_FALSE(app.view().takeProfit);
    app.expectChartInStep();

    // A week view shows fewer rows than bars; steps still reveal bar for bar.
    app.chart().setPeriod(VtPeriod::week);
    // The chart's source keeps the single bars whatever period is on show, which is why the same
    // comparison holds in the week view.
    test::await(s.step(2));
    app.expectChartInStep();
    app.chart().setPeriod(VtPeriod::day);

    // Accepted now, because three bars have been revealed since the purchase.
    test::await(s.order(1.0, TradeSide::sell));
    EXPECT_EQ(app.view().qty, 0);
    // With nothing held the cost line goes, while the marks of both trades stay.
    EXPECT_FALSE(app.chart().settings().positionMarks.cost);
    EXPECT_EQ(app.chart().settings().positionMarks.fills.back().label, "S");
    app.expectChartInStep();

    // Picks a reason first, so that the empty pick after the finish shows that it was cleared and
    // not just that it had never been set. A two-sided reason fills both slots.
    app.scope.notifier(reasonPickProvider).toggle(TrainReason{QStringLiteral("r1"), {}, {}, QStringLiteral("both")});
    test::await(s.finish());
    const SessionView done = app.view();
    EXPECT_TRUE(done.isFinished());
    ASSERT_TRUE(done.score);
    EXPECT_EQ(app.scope.read(sessionsRevisionProvider), 2);
    EXPECT_EQ(app.scope.read(reasonPickProvider), ReasonPick{});
    app.expectChartInStep();

    // A replay is a new game with its own id that points back to the finished one, and it begins
    // again at 20 bars.
    test::await(s.replay(done.sessionId));
    const SessionView again = app.view();
    EXPECT_NE(again.sessionId, done.sessionId);
    EXPECT_EQ(again.replayOf, done.sessionId);
    EXPECT_EQ(again.bars.size(), 20u);
    EXPECT_EQ(app.scope.read(sessionsRevisionProvider), 3);
    app.expectChartInStep();
}

TEST_F(SessionGame, ShortAndCoverWhereTheModeAllows) {
    App app;
    auto& s = app.session();
    test::await(s.start(newDraw("us")));
    ASSERT_TRUE(app.state().view) << app.state().error.value_or(QString()).toStdString();
    test::await(s.order(0.5, TradeSide::shortSell));
    ASSERT_FALSE(app.state().ruleHint) << app.state().ruleHint->toStdString();
    // A short position is held as a negative quantity, which covering brings back to 0.
    EXPECT_LT(app.view().qty, 0);
    EXPECT_EQ(app.chart().settings().positionMarks.fills.back().label, "S");
    EXPECT_FALSE(app.chart().settings().positionMarks.fills.back().isBuy);
    test::await(s.step());
    test::await(s.order(1.0, TradeSide::cover));
    ASSERT_FALSE(app.state().ruleHint) << app.state().ruleHint->toStdString();
    EXPECT_EQ(app.view().qty, 0);
    // The letters tell the direction of a trade, not whether it opens or closes: the short sale
    // that opened this position was marked S, and the cover that closes it is a B.
    EXPECT_EQ(app.chart().settings().positionMarks.fills.back().label, "B");
    EXPECT_TRUE(app.chart().settings().positionMarks.fills.back().isBuy);
    app.expectChartInStep();
}

TEST_F(SessionGame, MinuteGameOffersMinutePeriods) {
    App app;
    test::await(app.session().start(newDraw("minute")));
    ASSERT_TRUE(app.state().view) << app.state().error.value_or(QString()).toStdString();
    // The periods on offer come from the game, so a minute game must replace the chart's day, week
    // and month choices and begin on the shortest of its own.
    EXPECT_EQ(app.chart().settings().periods,
              (std::vector<VtPeriod>{VtPeriod::min1, VtPeriod::min5, VtPeriod::min15, VtPeriod::min30}));
    EXPECT_EQ(app.chart().period(), VtPeriod::min1);
    app.expectChartInStep();
    test::await(app.session().step());
    app.expectChartInStep();
}

TEST_F(SessionGame, ADroppedControllerIgnoresTheLateReply) {
    App app;
    test::await(app.session().start(newDraw("blind_a")));
    const QString id = app.view().sessionId;
    // The call runs until it has to wait for the server, and the task is kept so that the
    // controller can be dropped with the request still out.
    auto late = app.session().step();
    // This watch is what keeps the controller alive. Letting go of it doesn't drop the controller
    // on the spot; the pending events have to run first.
    app.keep.reset();
    test::drainEvents();
    // Asks whether it exists instead of reading it, since a read would build a new controller. For
    // the same reason the cursor below is taken from the server and not from the app.
    EXPECT_FALSE(app.scope.exists(sessionControllerProvider));
    test::await(std::move(late));
    // The server took the step; nothing on this side was touched after the drop.
    EXPECT_EQ(serverGame(app.guestId(), id)["cursor"], 21);
    EXPECT_FALSE(app.scope.exists(chartControllerProvider));
}

TEST_F(SessionGame, PlaysAtEachSpeed) {
    // Set up before the app, so that the timers and waits the app creates run on it.
    test::ScopedManualClock time;
    App app;
    auto& s = app.session();
    test::await(s.start(newDraw("blind_a")));
    auto& playback = app.scope.notifier(playbackProvider);
    const auto tick = [&s] { return s.step(); };
    // Replies come over a real connection, which the manual clock can't hurry, so after each
    // advance the test spins until the controller is no longer busy.
    const auto settled = [&] { return test::spinUntil([&] { return !app.state().busy; }); };

    int cursor = app.view().cursor;
    playback.start(tick);
    for (PlaySpeed speed : kPlaySpeeds) {
        // Changing the speed restarts the timer, so each round begins with a whole interval ahead
        // of it, whatever the round before left over.
        test::await(playback.setSpeed(speed, tick));
        const auto interval = std::chrono::milliseconds(intervalMs(speed));
        // Checks both edges of the interval. At x15, for instance, 1499 ms must leave the cursor
        // alone and 1 ms more must move it by one bar.
        time.clock.advance(interval - 1ms);
        ASSERT_TRUE(settled());
        EXPECT_EQ(app.view().cursor, cursor) << intervalMs(speed);
        time.clock.advance(1ms);
        ASSERT_TRUE(settled());
        // The expected cursor is raised here for the next speed too, which plays on in the same
        // game.
        EXPECT_EQ(app.view().cursor, ++cursor) << intervalMs(speed);
        app.expectChartInStep();
    }
    EXPECT_EQ(app.platform.prefs.value("vt.play_speed"), QStringLiteral("x2"));

    // A firing while a step is still out finds the controller busy and is dropped.
    const std::string stepPath = "/vt/api/train/sessions/" + app.view().sessionId.toStdString() + "/step";
    // Requests are counted under the full path, with the /vt prefix that the app's base address
    // adds.
    const int stepsBefore = server().requestCount(stepPath);
    // The play is at x2, so each of these two advances fires once. The reply to the first step
    // isn't waited for in between, so the second firing meets a busy controller and sends nothing:
    // one request and one bar for two firings.
    time.clock.advance(2000ms);
    EXPECT_TRUE(app.state().busy);
    time.clock.advance(2000ms);
    ASSERT_TRUE(settled());
    EXPECT_EQ(server().requestCount(stepPath), stepsBefore + 1);
    EXPECT_EQ(app.view().cursor, cursor + 1);

    // Finishing resets the chart and stops the play.
    test::await(s.finish());
    EXPECT_FALSE(app.scope.read(playbackProvider).playing);
    // The finish must also take the timer away, or playback would go on sending steps to a game
    // that has ended.
    EXPECT_EQ(time.clock.pending(), 0);
}

TEST_F(SessionGame, FailuresKeepTheGameAndTheChart) {
    App app;
    auto& s = app.session();
    test::await(s.start(newDraw("blind_a")));
    const SessionView shown = app.view();
    const std::string stepPath = "/api/train/sessions/" + shown.sessionId.toStdString() + "/step";
    struct Case {
        const char* name;
        Json fault;
        bool hasError;
        bool needsLogin;
        bool notFound;
        std::optional<QString> message;
    };
    // Each row is a reply to the same step and the state it must leave. An empty message means
    // that an error is expected but its wording isn't checked. In the last row the session id is a
    // number where text belongs, and the player gets a general message instead of the parser's
    // own.
    const Case cases[] = {
        {"not found",
         {{"status", 404}, {"body", {{"detail", "没有这一局"}}}},
         true,
         false,
         true,
         QStringLiteral("没有这一局")},
        {"signed out",
         {{"status", 401}, {"count", 2}, {"body", {{"detail", "请先登录"}}}},
         true,
         true,
         false,
         std::nullopt},
        {"server error", {{"status", 503}, {"body", {{"detail", "维护中"}}}}, true, false, false, std::nullopt},
        {"unreadable reply",
         {{"status", 200}, {"body", {{"success", true}, {"data", {{"session_id", 5}}}}}},
         true,
         false,
         false,
         QStringLiteral("出错了，请稍后重试")},
    };
    for (const auto& c : cases) {
        Json fault = c.fault;
        // Path and method are filled in here because the path holds the id of a game drawn at run
        // time.
        fault["path"] = stepPath;
        fault["method"] = "POST";
        // One reply is enough unless the row sets its own count: the 401 row asks for two, so a
        // repeated request would be refused as well.
        if (!fault.contains("count")) fault["count"] = 1;
        server().addFault(fault);
        test::await(s.step());
        const auto st = app.state();
        EXPECT_FALSE(st.busy) << c.name;
        // Compared with the same view in every round: no failure may move the game, so each case
        // starts from the state the first one had.
        EXPECT_EQ(st.view, shown) << c.name;
        EXPECT_EQ(st.error.has_value(), c.hasError) << c.name;
        EXPECT_EQ(st.errorNeedsLogin, c.needsLogin) << c.name;
        EXPECT_EQ(st.errorIsNotFound, c.notFound) << c.name;
        if (c.message) {
            EXPECT_EQ(st.error, c.message) << c.name;
        }
        EXPECT_EQ(app.chart().source().bars(), shown.bars) << c.name;
        // Drops whatever the step didn't use up, so that a row's fault can't answer the next row's
        // request or the good step after the loop.
        server().clearFaults();
    }
    // The next success clears the error.
    test::await(s.step());
    EXPECT_FALSE(app.state().error);
    app.expectChartInStep();
}

// The fixture with a chart period as its parameter, so the same replacement is tried with the bars
// shown singly and grouped into weeks and months.
class ReplacedGame : public SessionGame, public ::testing::WithParamInterface<VtPeriod> {};

TEST_P(ReplacedGame, ResetsTheChartInEveryPeriod) {
    App app;
    auto& s = app.session();
    test::await(s.start(newDraw("blind_a")));
    // Ten steps on top of the 20 opening bars give 30, well above the 12 that the replacement will
    // have.
    test::await(s.step(10));
    const SessionView shown = app.view();
    ASSERT_EQ(app.chartBars(), 30u);
    app.chart().setPeriod(GetParam());

    // The server answers a step with a shorter game (it was replaced meanwhile).
    Json shorter = serverGame(app.guestId(), shown.sessionId);
    // Cuts the real game to its first 12 bars and makes the rest agree: the cursor stands at 12,
    // and with no fills left no mark can point at a bar that was removed.
    shorter["bars"].erase(shorter["bars"].begin() + 12, shorter["bars"].end());
    shorter["cursor"] = 12;
    shorter["fills"] = Json::array();
    answerNextWith("POST", "/api/train/sessions/" + shown.sessionId.toStdString() + "/step", shorter);
    test::await(s.step());
    EXPECT_EQ(app.view().bars.size(), 12u);
    // A step normally adds bars to the chart. Here the chart has to take the shorter list whole,
    // since adding to what it had would leave it at 30 or more.
    EXPECT_EQ(app.chartBars(), 12u);
    app.expectChartInStep();
}

// The name function turns each period into part of the test's name, so a failure tells which
// period it came from.
INSTANTIATE_TEST_SUITE_P(Periods, ReplacedGame, ::testing::Values(VtPeriod::day, VtPeriod::week, VtPeriod::month),
                         [](const auto& info) { return vtName(info.param).toStdString(); });

TEST_F(SessionGame, StartRefusesWhatTheServerDidNotDraw) {
    App app;
    auto& s = app.session();
    test::await(s.start(newDraw("blind_a")));
    const SessionView shown = app.view();
    const auto chartBars = app.chart().source().bars();
    // A real game drawn with neither a held position nor a pattern. Sent as the answer to a
    // request for one of those, it is well formed but not what was asked for, and the controller
    // has to notice.
    const Json plain = serverGame(app.guestId(), shown.sessionId);

    SessionStart hold = newDraw("blind_a");
    hold.filters = TrainFilters{};
    hold.filters->hold = true;
    answerNextWith("POST", "/api/train/sessions", plain);
    test::await(s.start(hold));
    EXPECT_EQ(app.state().error, QStringLiteral("服务端暂不支持带仓开局，请稍后重试"));
    EXPECT_FALSE(app.state().errorNeedsLogin);
    EXPECT_EQ(app.state().view, shown);
    EXPECT_EQ(app.chart().source().bars(), chartBars);
    // The filters asked for are remembered even though the start was refused.
    EXPECT_EQ(app.session().lastFilters(), hold.filters);

    SessionStart pattern = newDraw("blind_a");
    pattern.pattern = QStringLiteral("new_high_60");
    // Queued again, because the first start used up the single prepared reply.
    answerNextWith("POST", "/api/train/sessions", plain);
    test::await(s.start(pattern));
    EXPECT_EQ(app.state().error, QStringLiteral("服务端暂不支持形态训练，请稍后重试"));
    EXPECT_EQ(app.state().view, shown);
}

TEST_F(SessionGame, NewGameSettlesThePlayedGameUnderTheBusyFlag) {
    App app;
    auto& s = app.session();
    test::await(s.start(newDraw("blind_a")));

    // Nothing played: nothing to settle.
    const SessionView unplayed = app.view();
    test::await(s.newGame(QStringLiteral("blind_a")));
    // A game without a single step is left as it is: no finish request goes out before the new
    // draw.
    EXPECT_EQ(server().requestCount("/vt/api/train/sessions/" + unplayed.sessionId.toStdString() + "/finish"), 0);
    EXPECT_NE(app.view().sessionId, unplayed.sessionId);

    test::await(s.step(3));
    const SessionView played = app.view();
    const std::string stepPath = "/vt/api/train/sessions/" + played.sessionId.toStdString() + "/step";
    const int steps = server().requestCount(stepPath);
    // Not awaited yet: the call has already raised the busy flag when it hands back its task, and
    // that is the moment the next lines look at.
    auto running = s.newGame(QStringLiteral("blind_a"));
    // A playback step that comes while the old game settles is dropped.
    EXPECT_TRUE(app.state().busy);
    auto dropped = s.step();
    // Ready at once means that the step returned without waiting for a reply; the request count
    // below confirms that none was sent.
    EXPECT_TRUE(dropped.isReady());
    test::await(std::move(running));
    EXPECT_EQ(server().requestCount(stepPath), steps);
    EXPECT_EQ(serverGame(app.guestId(), played.sessionId)["status"], "finished");
    const SessionView next = app.view();
    EXPECT_NE(next.sessionId, played.sessionId);
    EXPECT_EQ(next.status, "active");
    app.expectChartInStep();

    // The settle went through but the new draw failed: the screen shows the settled game.
    test::await(s.step(2));
    const SessionView settling = app.view();
    // This fault hits the draw alone. The finish request has a longer path and still reaches the
    // server, so the two halves of a new game can fail separately.
    server().addFault({{"path", "/api/train/sessions"},
                       {"method", "POST"},
                       {"count", 1},
                       {"status", 503},
                       {"body", {{"detail", "服务器忙"}}}});
    test::await(s.newGame(QStringLiteral("blind_a")));
    EXPECT_TRUE(app.state().error);
    EXPECT_EQ(app.view().sessionId, settling.sessionId);
    EXPECT_TRUE(app.view().isFinished());
    app.expectChartInStep();

    // A failing settle does not stop the new draw.
    server().clearFaults();
    // The game on screen is finished by now, so a new one is needed, and the step after it gives
    // the next call something to settle.
    test::await(s.replay(settling.sessionId));
    test::await(s.step());
    const SessionView replayed = app.view();
    server().addFault({{"path", "/api/train/sessions/" + replayed.sessionId.toStdString() + "/finish"},
                       {"method", "POST"},
                       {"count", 1},
                       {"status", 503},
                       {"body", {{"detail", "x"}}}});
    test::await(s.newGame(QStringLiteral("blind_a")));
    // The failed settle isn't reported to the player once the new draw has worked.
    EXPECT_FALSE(app.state().error);
    EXPECT_NE(app.view().sessionId, replayed.sessionId);
    // The fault answered in the server's place, so the old game was never finished there.
    EXPECT_NE(serverGame(app.guestId(), replayed.sessionId)["status"], "finished");
}

TEST_F(SessionGame, ResumesTheUnfinishedGameAfterARestart) {
    QVariantMap stored;
    QString id;
    std::vector<KlineBar> bars;
    {
        App first;
        test::await(first.session().start(newDraw("blind_a")));
        test::await(first.session().step(4));
        id = first.view().sessionId;
        bars = first.view().bars;
        // Only the preferences are carried over to the second app, and the guest id is among them,
        // so the server sees the same guest. They are copied out before the first app is destroyed
        // at the end of this block.
        stored = first.platform.prefs;
    }
    App second(stored);
    const auto pointer = test::await(second.scope.refresh(activePointerProvider));
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->sessionId, id);
    test::await(second.session().resume(pointer->sessionId, QStringLiteral("macd")));
    // The resumed game must bring back every bar revealed so far: the 20 at the start and the 4
    // stepped through.
    EXPECT_EQ(second.view().bars, bars);
    EXPECT_EQ(second.session().lastLesson(), QString("macd"));
    // Opening a game someone else left is no new game.
    EXPECT_EQ(second.scope.read(sessionsRevisionProvider), 0);
    second.expectChartInStep();
}

TEST_F(SessionGame, LoginChangeMidGame) {
    App app;
    auto& s = app.session();
    test::await(s.start(newDraw("blind_a")));
    const SessionView guestGame = app.view();
    EXPECT_EQ(test::await(app.scope.refresh(activePointerProvider))->sessionId, guestGame.sessionId);
    // Keeps the pointer watched, so that it reloads by itself when the login changes.
    auto pointerWatch = app.scope.watch(activePointerProvider, [] {});

    const auto tokens = server().issueToken("mid-game");
    test::await(
        app.scope.notifier(authControllerProvider)
            .signIn(QString::fromStdString(tokens.token), std::nullopt, QString::fromStdString(tokens.refreshToken)));
    // The account has no game of its own; the pointer follows the login.
    ASSERT_TRUE(test::spinUntil([&] {
        const auto p = app.scope.read(activePointerProvider);
        // An empty inner value means that the load has finished and found no unfinished game,
        // which is different from a load still under way.
        return !p.loading && p.value && !*p.value;
    }));

    // The guest's game is not the account's: the game stays on screen with the error.
    test::await(s.step());
    EXPECT_TRUE(app.state().errorIsNotFound);
    EXPECT_EQ(app.state().view, guestGame);
    EXPECT_EQ(app.chart().source().bars(), guestGame.bars);

    // Once the account adopts the guest's games, play goes on.
    EXPECT_EQ(test::await(app.repo()->adoptGuestSessions()), 1);
    test::await(s.step());
    EXPECT_FALSE(app.state().error);
    // One bar beyond the guest's view: the refused step moved nothing, and the adopted game goes
    // on from where it stood.
    EXPECT_EQ(app.view().cursor, guestGame.cursor + 1);
    app.expectChartInStep();
}

TEST_F(SessionGame, AStepAnsweredUnderAReplacedLoginShowsTheGameAsTheServerHasIt) {
    App app;
    auto& s = app.session();
    const auto signIn = [&app] {
        // The same name is used both times, so the second sign-in brings new tokens for the player
        // who already owns the game.
        const auto tokens = server().issueToken("signs-in-again");
        return app.scope.notifier(authControllerProvider)
            .signIn(QString::fromStdString(tokens.token), std::nullopt, QString::fromStdString(tokens.refreshToken));
    };
    test::await(signIn());
    test::await(s.start(newDraw("blind_a")));
    const SessionView before = app.view();
    const std::string stepPath = "/vt/api/train/sessions/" + before.sessionId.toStdString() + "/step";

    // The player signs in again while the step is out: the server takes the step, and its
    // answer, meant for the login that was replaced, is dropped.
    auto stepping = s.step();
    // The first step's task is still held, so the login is replaced between its request and its
    // answer.
    test::await(signIn());
    test::await(std::move(stepping));
    EXPECT_TRUE(app.state().error);
    // The step's own answer was dropped, so the extra bar can only have come from reading the game
    // again. The error stays up next to it.
    EXPECT_EQ(app.view().cursor, before.cursor + 1);
    app.expectChartInStep();

    // The next step goes on from the bar the player has seen, once.
    test::await(s.step());
    EXPECT_FALSE(app.state().error);
    EXPECT_EQ(app.view().cursor, before.cursor + 2);
    // Two step requests for two bars: the first was not sent again after its answer was lost.
    EXPECT_EQ(server().requestCount(stepPath), 2);
    app.expectChartInStep();
}

// A step the server holds until the client gives up is carried out after all, before or
// after the read that follows the time-out: the screen cannot tell which, so the next
// move reads the game instead of acting on a view that may be old.
TEST_F(SessionGame, AStepLeftUnansweredIsReadAgainBeforeTheNextMove) {
    test::ScopedManualClock time;
    App app;
    auto& s = app.session();
    test::await(s.start(newDraw("blind_a")));
    const SessionView before = app.view();
    const std::string stepPath = "/vt/api/train/sessions/" + before.sessionId.toStdString() + "/step";
    server().addFault({{"path", stepPath}, {"method", "POST"}, {"delay_ms", 60000}});

    auto stepping = s.step();
    // Waits until the server really holds the request. Advancing the clock any earlier could run
    // the time-out before the step had arrived there.
    ASSERT_TRUE(test::spinUntil([] { return server().request("GET", "/__dev/chaos").json()["holding"] == 1; }));
    // The client's time-out runs on the manual clock, so going one second past it ends the wait at
    // once, with no real delay.
    time.clock.advance(ApiClient::kReceiveTimeout + 1s);
    test::await(std::move(stepping));
    EXPECT_TRUE(app.state().error);
    // The server carries out the step in its own time. Waiting for that here makes sure that the
    // read in the next move finds the new cursor.
    ASSERT_TRUE(test::spinUntil([&] { return serverGame(app.guestId(), before.sessionId)["cursor"] == before.cursor + 1; }));

    // This call sends no step. It only fetches the game, so the count stays at 1 while the view
    // catches up with the bar the server had already revealed.
    test::await(s.step());
    EXPECT_EQ(server().requestCount(stepPath), 1);
    EXPECT_FALSE(app.state().error);
    EXPECT_EQ(app.view().cursor, before.cursor + 1);
    app.expectChartInStep();

    // The view is known to be current again, so this one is a real step: the second request, and
    // the second bar after the start.
    test::await(s.step());
    EXPECT_EQ(server().requestCount(stepPath), 2);
    EXPECT_EQ(app.view().cursor, before.cursor + 2);
    app.expectChartInStep();
}

TEST_F(SessionGame, StrategyLevelsFollowTheBookAndTheHints) {
    App app;
    const auto tokens = server().issueToken("strategist");
    test::await(
        app.scope.notifier(authControllerProvider)
            .signIn(QString::fromStdString(tokens.token), std::nullopt, QString::fromStdString(tokens.refreshToken)));
    // Created straight through the API under the same token, so the strategy belongs to the
    // signed-in player. Its entry looks back 20 bars and its exit 10, the two numbers that appear
    // in the labels below.
    const Json created = server().apiData(
        "POST", "/api/train/strategies",
        {{"name", "突破"},
         {"memo", ""},
         {"spec",
          {{"mode", "blind_a"},
           {"side", "long"},
           {"entry", {{"kind", "indicator"}, {"id", "donchian_high_break"}, {"params", {{"n", 20}}}}},
           {"exit", {{"kind", "rule"}, {"rule", "donchian_low_break"}, {"params", {{"n", 10}}}}},
           {"risk", {{"stop_pct", nullptr}, {"take_pct", nullptr}, {"max_hold_bars", 15}, {"max_opens", nullptr}}},
           {"era", {{"year_from", nullptr}, {"year_to", nullptr}}}}}},
        DevServer::bearerHeader(tokens.token));
    // Takes the id whether the reply wraps the strategy in an item field or is the strategy
    // itself.
    const QString strategyId =
        QString::fromStdString((created.contains("item") ? created["item"] : created)["id"].get<std::string>());
    // The app had no part in creating the strategy, so its book has to be reloaded before a game
    // can find the levels there.
    test::await(app.scope.refresh(strategyBookProvider));

    SessionStart start = newDraw("blind_a");
    start.strategyId = strategyId;
    test::await(app.session().start(start));
    const SessionView v = app.view();
    ASSERT_TRUE(v.strategy);
    const auto& marks = app.chart().settings().strategyMarks;
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].label, QStringLiteral("前20根高 · 突破进场"));
    // The entry level is worked out from the warm-up bars: the highest high of the last 20.
    EXPECT_EQ(marks[0].price, *highestHighOf(v.warmup, 20));
    EXPECT_EQ(marks[1].label, QStringLiteral("前10根低 · 止损"));
    EXPECT_EQ(app.session().lastStrategyId(), strategyId);

    // Hiding the hints takes the lines off the chart, and allowing them again brings both back
    // within the same game.
    app.session().setNoHint(true);
    EXPECT_TRUE(app.chart().settings().strategyMarks.empty());
    app.session().setNoHint(false);
    EXPECT_EQ(app.chart().settings().strategyMarks.size(), 2u);

    test::await(app.scope.notifier(indicatorPrefsProvider).setShowStrategyLevels(false));
    // The preference reaches the chart through a scope notification, so it has to be delivered
    // before the marks are checked.
    app.scope.flush();
    EXPECT_TRUE(app.chart().settings().strategyMarks.empty());
    test::await(app.scope.notifier(indicatorPrefsProvider).setShowStrategyLevels(true));
    app.scope.flush();
    EXPECT_EQ(app.chart().settings().strategyMarks.size(), 2u);

    // Steps keep the lines; the next game under no strategy has none.
    test::await(app.session().step());
    EXPECT_EQ(app.chart().settings().strategyMarks.size(), 2u);
    test::await(app.session().start(newDraw("blind_a")));
    EXPECT_TRUE(app.chart().settings().strategyMarks.empty());
}

}  // namespace
}  // namespace vt
