/*
 * Runs playback, the stored order fraction and the games counter in a provider scope over
 * in-memory preferences, so a case can seed what was stored and count what gets written. In the
 * timing tests a manual clock stands in for real time: advancing it fires the ticks that fall due,
 * and a counter inside the tick callback shows how many began. That clock is set up before play
 * starts, since the timers must be made on it. Calls that store a value return tasks, which are
 * awaited before the result is checked.
 */
#include "core/net/failure_policy.h"
#include "core/platform/host_abi.h"
#include "features/training/prefs_scope.h"
#include "features/training/state/playback.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vt {
namespace {

using namespace std::chrono_literals;
using test::PrefsScope;

// Counts ticks begun, not ticks finished: each tick function adds one before it can suspend or
// throw.
struct Counter {
    int calls = 0;
};

// A QCoro task runs at once up to its first suspension, so the count has risen by the time the
// call returns.
QCoro::Task<> countTick(Counter* counter) {
    ++counter->calls;
    co_return;
}

// A step that takes far longer than any interval.
QCoro::Task<> slowTick(Counter* counter) {
    ++counter->calls;
    // Sleeps on the app's clock, so under a manual clock the step stays out until the test
    // advances by a minute.
    co_await appClock().sleep(60s);
}

QCoro::Task<> failingTick(Counter* counter) {
    ++counter->calls;
    // The text holds "db-7" and the reason is "db_down", so the log test can tell which of the two
    // was written.
    throw ApiException(QStringLiteral("服务器内部：db-7 挂了"), 500, QStringLiteral("db_down"));
    // Never reached, but it makes this function a coroutine: the exception then ends up in the
    // task instead of flying out of the call itself.
    co_return;
}

// The tick keeps a reference to the counter, so the counter must be alive whenever the timer
// fires.
PlaybackController::Tick counting(Counter& c) {
    return [&c] { return countTick(&c); };
}

TEST(PlaySpeed, IntervalsLabelsAndNames) {
    const struct {
        PlaySpeed speed;
        int ms;
        const char* label;
        const char* name;
    } cases[] = {{PlaySpeed::x025, 250, "0.25s", "x025"},
                 {PlaySpeed::x05, 500, "0.5s", "x05"},
                 {PlaySpeed::x1, 1000, "1s", "x1"},
                 {PlaySpeed::x15, 1500, "1.5s", "x15"},
                 {PlaySpeed::x2, 2000, "2s", "x2"}};
    for (const auto& c : cases) {
        EXPECT_EQ(intervalMs(c.speed), c.ms);
        EXPECT_EQ(playSpeedLabel(c.speed), QLatin1String(c.label));
        EXPECT_EQ(playSpeedFromName(QLatin1String(c.name)), c.speed);
    }
    // Names match by exact case, and an unknown one gives an empty result rather than a default
    // speed.
    EXPECT_FALSE(playSpeedFromName(QStringLiteral("X05")));
}

TEST(Playback, StoredSpeed) {
    const struct {
        QVariantMap stored;
        PlaySpeed speed;
    } cases[] = {{{}, PlaySpeed::x05},
                 {{{"vt.play_speed", "turbo"}}, PlaySpeed::x05},
                 {{{"vt.play_speed", "x15"}}, PlaySpeed::x15}};
    // A missing name and an unknown one both fall back to x05. Each case gets its own scope, so
    // the state is built from that case's map and starts out stopped.
    for (const auto& c : cases) {
        PrefsScope s(c.stored);
        EXPECT_EQ(s.scope.read(playbackProvider), (PlaybackState{false, c.speed}));
    }
}

TEST(Playback, TicksOncePerIntervalUntilStopped) {
    test::ScopedManualClock time;
    PrefsScope s;
    auto& playback = s.scope.notifier(playbackProvider);
    Counter c;
    playback.start(counting(c));
    EXPECT_TRUE(s.scope.read(playbackProvider).playing);
    // At the default 500 ms the first tick comes at 500, not at the start; the next 1000 ms bring
    // those at 1000 and 1500, three in all.
    time.clock.advance(499ms);
    EXPECT_EQ(c.calls, 0);
    time.clock.advance(1ms);
    EXPECT_EQ(c.calls, 1);
    time.clock.advance(1000ms);
    EXPECT_EQ(c.calls, 3);

    playback.stop();
    EXPECT_FALSE(s.scope.read(playbackProvider).playing);
    // No timer may remain after a stop, not even one whose firing would be ignored.
    EXPECT_EQ(time.clock.pending(), 0);
    time.clock.advance(5000ms);
    EXPECT_EQ(c.calls, 3);
}

TEST(Playback, StartingAgainKeepsOneTimer) {
    test::ScopedManualClock time;
    PrefsScope s;
    auto& playback = s.scope.notifier(playbackProvider);
    Counter first, second;
    playback.start(counting(first));
    time.clock.advance(300ms);
    playback.start(counting(second));
    EXPECT_EQ(time.clock.pending(), 1);
    // The first timer was due at 500 ms and the second start, at 300, moves that to 800. This
    // advance ends exactly there: one tick for the second callback, none for the first.
    time.clock.advance(500ms);
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);
}

TEST(Playback, TicksDoNotWaitForEachOther) {
    test::ScopedManualClock time;
    PrefsScope s;
    Counter c;
    s.scope.notifier(playbackProvider).start([&c] { return slowTick(&c); });
    time.clock.advance(1500ms);
    EXPECT_EQ(c.calls, 3);
    // Stopping first matters: with the timer still running, the next 60 s would bring 120 more
    // ticks.
    s.scope.notifier(playbackProvider).stop();
    time.clock.advance(60s);  // the slow steps end, and nothing is left waiting
    EXPECT_EQ(c.calls, 3);
}

// The server's text is the player's, on screen; the log gets the kind, status and reason.
TEST(Playback, AFailedStepIsLoggedWithoutTheServersText) {
    test::ScopedManualClock time;
    PrefsScope s;
    Counter c;
    test::LogCapture log;
    s.scope.notifier(playbackProvider).start([&c] { return failingTick(&c); });
    // Time for two ticks at 500 ms, so a count of 2 shows that the first failure did not end the
    // play.
    time.clock.advance(1000ms);
    s.scope.notifier(playbackProvider).stop();
    EXPECT_EQ(c.calls, 2);
    EXPECT_TRUE(log.all().contains(QStringLiteral("ApiException(500, db_down)"))) << log.all().toStdString();
    EXPECT_FALSE(log.all().contains(QStringLiteral("db-7"))) << log.all().toStdString();
}

TEST(Playback, SpeedChangeWhilePlayingRestartsTheTimerAndIsStored) {
    test::ScopedManualClock time;
    PrefsScope s;
    auto& playback = s.scope.notifier(playbackProvider);
    Counter c;
    playback.start(counting(c));
    time.clock.advance(400ms);
    test::await(playback.setSpeed(PlaySpeed::x1, counting(c)));
    EXPECT_EQ(s.scope.read(playbackProvider), (PlaybackState{true, PlaySpeed::x1}));
    EXPECT_EQ(s.platform.prefs.value("vt.play_speed"), QStringLiteral("x1"));
    // Not on the old schedule (100 ms away) but a whole new interval after the change.
    time.clock.advance(999ms);
    EXPECT_EQ(c.calls, 0);
    // The change came at 400 ms, so the first tick at x1 is due at 1400: none at 1399, one here.
    time.clock.advance(1ms);
    EXPECT_EQ(c.calls, 1);

    const int writes = static_cast<int>(s.platform.methods(QString::fromLatin1(platform::kPrefsChannel)).size());
    // Choosing the speed already in use writes nothing, and the play goes on with its next tick
    // 1000 ms later.
    test::await(playback.setSpeed(PlaySpeed::x1, counting(c)));
    EXPECT_EQ(s.platform.methods(QString::fromLatin1(platform::kPrefsChannel)).size(), writes);
    time.clock.advance(1000ms);
    EXPECT_EQ(c.calls, 2);
    playback.stop();
}

TEST(Playback, SpeedWhileStoppedOnlyStores) {
    test::ScopedManualClock time;
    PrefsScope s;
    s.platform.failPrefsWrites = true;
    auto& playback = s.scope.notifier(playbackProvider);
    Counter c;
    test::await(playback.setSpeed(PlaySpeed::x2, counting(c)));
    // The write failed; the speed holds for this run all the same.
    EXPECT_EQ(s.scope.read(playbackProvider), (PlaybackState{false, PlaySpeed::x2}));
    // A tick was handed over, yet a speed change alone must not start a timer.
    EXPECT_EQ(time.clock.pending(), 0);
}

TEST(Playback, StopWhileStoppedChangesNothing) {
    PrefsScope s;
    int notified = 0;
    auto watch = s.scope.watch(playbackProvider, [&] { ++notified; });
    s.scope.notifier(playbackProvider).stop();
    // Flushed before the check, so that a notification still in the queue would be counted.
    s.scope.flush();
    EXPECT_EQ(notified, 0);
}

TEST(OrderPct, StoredValues) {
    const struct {
        QVariant stored;
        double pct;
    } cases[] = {{QVariant(), 0.5}, {0.0, 0.5},  {-0.2, 0.5}, {1.5, 0.5},
                 {1.0, 1.0},       {0.3, 0.3},  {0.01, 0.05}, {QStringLiteral("0.3"), 0.5}};
    // Missing, zero, negative, above 1 or text instead of a number: all read as 0.5. A positive
    // value that is merely too small, 0.01, is raised to 0.05 instead.
    for (const auto& c : cases) {
        QVariantMap stored;
        if (c.stored.isValid()) stored.insert(QStringLiteral("vt.order_pct"), c.stored);
        PrefsScope s(stored);
        EXPECT_DOUBLE_EQ(s.scope.read(orderPctProvider), c.pct) << c.stored.toString().toStdString();
    }
}

TEST(OrderPct, SetClampsAndWritesOnlyChanges) {
    PrefsScope s;
    auto& pct = s.scope.notifier(orderPctProvider);
    // Setting 0 gives the lower bound 0.05, unlike a stored 0, which reads as the default 0.5.
    test::await(pct.set(0));
    EXPECT_DOUBLE_EQ(s.scope.read(orderPctProvider), 0.05);
    test::await(pct.set(1.7));
    EXPECT_DOUBLE_EQ(s.scope.read(orderPctProvider), 1.0);
    EXPECT_EQ(s.platform.prefs.value("vt.order_pct").toDouble(), 1.0);
    test::await(pct.set(0.5));
    const auto writes = s.platform.methods(QString::fromLatin1(platform::kPrefsChannel)).size();
    test::await(pct.set(0.5));
    EXPECT_EQ(s.platform.methods(QString::fromLatin1(platform::kPrefsChannel)).size(), writes);

    // With writes failing, the new fraction must still hold in the scope.
    s.platform.failPrefsWrites = true;
    test::await(pct.set(0.75));
    EXPECT_DOUBLE_EQ(s.scope.read(orderPctProvider), 0.75);
}

TEST(SessionsRevision, BumpsCount) {
    state::Scope scope;
    auto& rev = scope.notifier(sessionsRevisionProvider);
    EXPECT_EQ(rev.bump(), 1);
    EXPECT_EQ(rev.bump(), 2);
    EXPECT_EQ(rev.bump(), 3);
    EXPECT_EQ(scope.read(sessionsRevisionProvider), 3);
}

}  // namespace
}  // namespace vt
