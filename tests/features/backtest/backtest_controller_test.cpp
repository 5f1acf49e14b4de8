// The job controller on a manual clock and a wire the test answers: progress, done,
// failed, stalled, lost jobs, replies of an older job, and saving.

#include "features/backtest/state/backtest_controller.h"

#include "scripted_wire.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using Json = nlohmann::ordered_json;
using test::WireEnv;

// Drives the back-test job controller with a clock and a wire that the test holds. A start,
// resume, recover or save puts a request out, draining events brings it to the wire, and answer,
// fail or drop settles it; ticking the clock then brings the next poll. State is read back from
// the provider between these steps. The order matters: events are drained after a call on the
// controller before its request is answered, while a poll can be answered straight after the tick.
const char* kJob = "0123456789abcdef0123456789abcdef";
// A second well-formed id, so that a reply or a resume naming another job can be told from one for
// kJob.
const char* kOther = "fedcba9876543210fedcba9876543210";

Json jobReply(const char* id, const char* status, double progress = 0, bool result = false) {
    Json j{{"job_id", id}, {"status", status}, {"phase", "扫描信号"}, {"progress", progress}};
    // Without a result the key is still sent, with null as its value. The finished form carries
    // just overall.n = 3, the number the progress test reads back.
    j["result"] = result ? Json{{"overall", {{"n", 3}}}} : Json();
    return j;
}

struct Env : WireEnv {
    // The watch keeps the provider alive for the life of the Env. The disposal test resets it to
    // make the controller go away.
    state::Watch keep = scope.watch(backtestControllerProvider, [] {});
    BacktestController& c() { return scope.notifier(backtestControllerProvider); }
    BacktestUiState s() { return scope.read(backtestControllerProvider); }
    // Leaves one answered call on the wire, a queued job in the state and the poller on. The first
    // poll goes out with the next 1000 ms tick.
    void startJob(const char* id = kJob) {
        c().start(Json{{"entry_pattern", "a"}});
        test::drainEvents();
        wire->answer(jobReply(id, "queued"));
    }
};

TEST(BacktestController, FollowsProgressToTheReport) {
    Env env;
    env.c().start(Json{{"entry_pattern", "a"}, {"mode", "blind"}});
    test::drainEvents();
    EXPECT_TRUE(env.s().busy);
    ASSERT_EQ(env.wire->calls.size(), 1u);
    EXPECT_EQ(env.wire->calls[0]->body, (Json{{"entry_pattern", "a"}, {"mode", "blind"}}));
    env.wire->answer(jobReply(kJob, "queued"));
    // busy covers just the wait for the start reply; from here on running() tells that the job is
    // under way.
    EXPECT_FALSE(env.s().busy);
    EXPECT_TRUE(env.s().running());
    EXPECT_TRUE(env.c().polling());

    env.tick(1000);
    ASSERT_EQ(env.wire->calls.size(), 2u);
    EXPECT_TRUE(env.wire->calls[1]->path.endsWith(QStringLiteral("/api/train/backtest/") + QLatin1String(kJob)));
    env.wire->answer(jobReply(kJob, "running", 0.4));
    EXPECT_EQ(env.s().job->progress, 0.4);

    env.tick(1000);
    env.wire->answer(jobReply(kJob, "done", 1, true));
    EXPECT_TRUE(env.s().job->isDone());
    EXPECT_EQ(env.s().job->result->overall.n, 3);
    EXPECT_FALSE(env.c().polling());
    EXPECT_TRUE(env.s().canSave());
    EXPECT_EQ(env.s().lastRequest, (Json{{"entry_pattern", "a"}, {"mode", "blind"}}));
}

TEST(BacktestController, StallsOnThirdMissInARowAndRecovers) {
    Env env;
    env.startJob();
    // Two dropped polls stay under the limit of three, and the good reply then breaks the row. The
    // three 503 answers further down are therefore a fresh count and not misses three to five.
    for (int i = 0; i < 2; ++i) {
        env.tick(1000);
        env.wire->drop();
    }
    env.tick(1000);
    env.wire->answer(jobReply(kJob, "running", 0.5));
    EXPECT_FALSE(env.s().stalled);
    for (int i = 0; i < 3; ++i) {
        env.tick(1000);
        env.wire->fail(503);
    }
    EXPECT_TRUE(env.s().stalled);
    EXPECT_EQ(env.s().error, BacktestController::kStalled);
    // A stall stops the polling but keeps the job, unlike a 404, which removes it.
    EXPECT_TRUE(env.s().job);
    EXPECT_FALSE(env.c().polling());
    EXPECT_TRUE(env.s().canRecover());

    env.c().recover();
    test::drainEvents();
    EXPECT_TRUE(env.s().recovering);
    EXPECT_FALSE(env.s().canRecover());
    // A recover has no allowance of three: one miss puts the controller back to stalled, with a
    // different message, and another recover is possible.
    env.wire->drop();
    EXPECT_TRUE(env.s().stalled);
    EXPECT_EQ(env.s().error, BacktestController::kStillUnknown);
    EXPECT_TRUE(env.s().canRecover());

    // The location names the stalled job again: that is a recover.
    env.c().resume(QString::fromLatin1(kJob));
    test::drainEvents();
    env.wire->answer(jobReply(kJob, "running", 0.8));
    EXPECT_FALSE(env.s().stalled);
    EXPECT_FALSE(env.s().error);
    EXPECT_TRUE(env.c().polling());
}

TEST(BacktestController, OnePollInFlightAtATime) {
    Env env;
    env.startJob();
    env.tick(1000);
    const auto calls = env.wire->calls.size();
    // The poll leaves at 1000 ms and the turn at 2000 ms is skipped because it is still open. The
    // reply comes at 2500 ms and the turn at 3000 ms sends the next poll. The reply does not
    // restart the period, or the last 500 ms would be too short.
    env.tick(1000);
    env.tick(500);
    EXPECT_EQ(env.wire->calls.size(), calls);  // a 2.5 s poll: no second one meanwhile
    env.wire->answer(jobReply(kJob, "running", 0.2));
    env.tick(500);
    EXPECT_EQ(env.wire->calls.size(), calls + 1);  // the first tick after the reply
}

TEST(BacktestController, LostJobsAndRepliesThatDoNotCount) {
    Env env;
    env.startJob();
    env.tick(1000);
    // A 404 is final at the first answer, whereas a 503 has to come three times in a row. The job
    // goes and the request that started it stays.
    env.wire->fail(404);
    EXPECT_FALSE(env.s().job);
    EXPECT_EQ(env.s().error, BacktestController::kGone);
    EXPECT_TRUE(env.s().lastRequest);
    EXPECT_FALSE(env.c().polling());

    // A start while a poll waits: the old reply is dropped and frees nothing.
    env.startJob();
    env.tick(1000);
    // The handle is kept so that this poll can be answered after a newer request has gone out.
    const auto oldPoll = env.wire->open();
    env.c().start(Json{{"entry_pattern", "b"}});
    test::drainEvents();
    // Counting this late "done" would show the finished report of the old job under the new
    // request, so busy has to stay on and the job empty.
    env.wire->answer(oldPoll, jobReply(kJob, "done", 1, true));
    EXPECT_TRUE(env.s().busy);
    EXPECT_FALSE(env.s().job);
    env.wire->answer(jobReply(kOther, "running"));
    EXPECT_EQ(env.s().job->jobId, QString::fromLatin1(kOther));
    env.tick(1000);
    EXPECT_EQ(env.wire->pending(), 1);  // the marker was the new request's, now free
}

TEST(BacktestController, RepliesThatCannotBeFollowedStopWithAMessage) {
    struct Row {
        Json reply;
        QString error;
        bool keepsJob;
    };
    // The first two replies carry no id or another job's id, so they say nothing about kJob and
    // the job is dropped. The last two do name kJob, so it stays in the state beside the error.
    const std::vector<Row> rows = {
        {Json{{"status", "running"}}, BacktestController::kNoJobId, false},
        {jobReply(kOther, "running"), BacktestController::kNoJobId, false},
        {jobReply(kJob, "paused"), BacktestController::unknownStatusText(QStringLiteral("paused")), true},
        {jobReply(kJob, "failed"), BacktestController::kJobFailed, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.error.toStdString());
        // A fresh Env for each row, since a row ends with the polling stopped.
        Env env;
        env.startJob();
        env.tick(1000);
        env.wire->answer(row.reply);
        EXPECT_EQ(env.s().error, row.error);
        EXPECT_EQ(bool(env.s().job), row.keepsJob);
        EXPECT_FALSE(env.c().polling());
        EXPECT_FALSE(env.s().busy || env.s().running());
    }
    // A start whose reply names no job.
    Env env;
    env.c().start(Json{{"entry_pattern", "a"}});
    test::drainEvents();
    env.wire->answer(Json{{"status", "queued"}});
    EXPECT_EQ(env.s().error, BacktestController::kNoJobId);
    EXPECT_FALSE(env.c().polling());
}

TEST(BacktestController, StartAndResumeFailures) {
    Env env;
    env.c().start(Json{{"entry_pattern", "a"}});
    test::drainEvents();
    // The server's own text becomes the error as it stands, and the refused request is kept.
    env.wire->fail(422, "没有这个入场形态");
    EXPECT_EQ(env.s().error, QStringLiteral("没有这个入场形态"));
    EXPECT_TRUE(env.s().lastRequest);

    env.c().start(Json{{"entry_pattern", "a"}});
    test::drainEvents();
    // The text "x" in a number field makes the job reader throw, so there is no server message to
    // show and the general start error is used.
    env.wire->answer(Json{{"job_id", kJob}, {"progress", "x"}});  // unreadable: not an ApiException
    EXPECT_EQ(env.s().error, BacktestController::kStartFailed);

    env.c().resume(QString::fromLatin1(kOther));
    test::drainEvents();
    EXPECT_TRUE(env.s().busy);
    // A job taken up by its id comes without its request, so the one left from the earlier start
    // must not stay beside it.
    EXPECT_FALSE(env.s().lastRequest);
    env.wire->fail(404);
    EXPECT_EQ(env.s().error, BacktestController::kGone);
    env.c().resume(QString::fromLatin1(kOther));
    test::drainEvents();
    env.wire->drop();
    EXPECT_EQ(env.s().error, BacktestController::kStillUnknown);

    // Ids from a location that are no job id are not polled at all.
    const auto before = env.wire->calls.size();
    // The id becomes the last part of the poll path, so it is checked before a request is made.
    // Empty, path-like, upper-case and too short ids are turned away here; the ids accepted above
    // are 32 lower-case hex digits.
    for (const char* bad : {"", "../sessions", "0123456789ABCDEF0123456789ABCDEF", "abc"}) env.c().resume(QString::fromLatin1(bad));
    test::drainEvents();
    EXPECT_EQ(env.wire->calls.size(), before);
}

TEST(BacktestController, SavesTheFinishedReport) {
    Env env;
    env.startJob();
    env.c().saveCurrent();  // still running
    test::drainEvents();
    EXPECT_EQ(env.wire->pending(), 0);
    env.tick(1000);
    env.wire->answer(jobReply(kJob, "done", 1, true));

    env.c().saveCurrent();
    // The second call comes before a reply and must not add a request: one is pending afterwards.
    env.c().saveCurrent();
    test::drainEvents();
    EXPECT_EQ(env.s().saveStatus, SaveRunStatus::saving);
    EXPECT_EQ(env.wire->pending(), 1);
    EXPECT_EQ(env.wire->open()->body, (Json{{"job_id", kJob}}));
    env.wire->fail(401, "请先登录");
    EXPECT_EQ(env.s().saveStatus, SaveRunStatus::failed);
    EXPECT_TRUE(env.s().saveNeedsLogin);
    EXPECT_EQ(env.s().saveError, QStringLiteral("请先登录"));

    // A failed save can be tried again directly. Success clears both the login flag and the error
    // text left by the 401.
    env.c().saveCurrent();
    test::drainEvents();
    env.wire->answer(Json{{"id", "0f8fad5b-d9cb-469f-a165-70867728950e"}, {"source_job_id", kJob}, {"saved_at_utc", "2024-05-01T08:30:00Z"}});
    EXPECT_EQ(env.s().saveStatus, SaveRunStatus::saved);
    EXPECT_FALSE(env.s().saveNeedsLogin);
    EXPECT_FALSE(env.s().saveError);
    EXPECT_EQ(env.s().savedRunId, QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    // Once saved, the same report is not offered for saving again.
    EXPECT_FALSE(env.s().canSave());

    env.c().reset();
    EXPECT_EQ(env.s().saveStatus, SaveRunStatus::idle);
    EXPECT_FALSE(env.s().job);
    EXPECT_TRUE(env.s().lastRequest);
}

TEST(BacktestController, DisposedWhileARequestWaits) {
    auto env = std::make_unique<Env>();
    env->startJob();
    env->tick(1000);
    EXPECT_EQ(env->wire->pending(), 1);
    // Timers are compared by difference, so others pending on the same clock do not disturb the
    // check.
    const int timers = env->clock.clock.pending();
    // Letting go of the watch does not have to dispose at once; the provider is checked after the
    // events are drained.
    env->keep.reset();
    test::drainEvents();
    EXPECT_FALSE(env->scope.exists(backtestControllerProvider));
    EXPECT_EQ(env->clock.clock.pending(), timers - 1);  // the poller is gone
    env->wire->answer(jobReply(kJob, "done", 1, true));  // changes nothing, crashes nothing
    env->tick(5000);
    // The two calls are the start and the first poll. A poller still alive would have sent more
    // during the five seconds.
    EXPECT_EQ(env->wire->calls.size(), 2u);
}

}  // namespace
}  // namespace vt
