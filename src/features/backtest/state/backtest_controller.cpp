/*
 * Follows one back-test job from request to saved report and keeps what the page shows in one
 * BacktestUiState. Start and resume open a new job window, put the server's job into the state and
 * hand it to absorb, which decides whether the one-second timer runs. Polls and recovery read
 * through readJob: replies go back to absorb, failures to miss or recoverFailed. Requests remember
 * generation_ from before they were sent, so a reply from an earlier window changes nothing, and
 * inFlight_ keeps a timer poll from overlapping another request.
 */
#include "features/backtest/state/backtest_controller.h"

#include "core/net/failure_policy.h"
#include "core/time/clock.h"
#include "features/backtest/data/backtest_runs_repository.h"
#include "features/backtest/model/saved_runs.h"
#include "features/backtest/state/saved_runs_state.h"
#include "features/training/data/train_repository.h"
#include "features/training/state/training_providers.h"

#include <QLoggingCategory>

namespace vt {

namespace {

Q_LOGGING_CATEGORY(lcBacktest, "vt.backtest")

std::optional<int> statusOf(const std::exception_ptr& error) {
    // An exception_ptr can't be inspected directly, so it is rethrown and sorted by type; it must
    // not be null. Any other type gives nullopt, and nullopt == 404 is false, so callers can
    // compare without checking first.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e.status();
    } catch (...) {
        return std::nullopt;
    }
}

bool isApi(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException&) {
        return true;
    } catch (...) {
        return false;
    }
}

QString apiMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e.message();
    } catch (...) {
        return {};
    }
}

// By kind and status only: a reply's text may carry what the player typed.
void logFailure(const char* what, const std::exception_ptr& error) {
    // A poll answered with 404 logs "poll api 404"; an exception of another type logs "poll other
    // -".
    const auto status = statusOf(error);
    qCWarning(lcBacktest).noquote() << what << (isApi(error) ? "api" : "other")
                                    << (status ? QString::number(*status) : QStringLiteral("-"));
}

}  // namespace

const QString BacktestController::kStartFailed = QStringLiteral("发起回测失败，请稍后再试");
const QString BacktestController::kGone = QStringLiteral("这次回测已经不在了（服务可能重启过），重新发起一次");
const QString BacktestController::kStillUnknown = QStringLiteral("还是没查到进度，可以再试一次");
const QString BacktestController::kStalled = QStringLiteral("进度暂时取不到，这次回测的状态还没确认");
const QString BacktestController::kJobFailed = QStringLiteral("这次回测没能跑完，请调整参数后再试");
const QString BacktestController::kSaveFailed = QStringLiteral("保存失败，请稍后再试");
const QString BacktestController::kNoJobId = QStringLiteral("服务端没有给出这次回测的编号，没法跟进它的进度 —— 重新发起一次");

QString BacktestController::unknownStatusText(const QString& status) {
    return QStringLiteral("回测状态「%1」看不懂，先停下不再查询 —— 重新发起一次试试").arg(status);
}

const state::NotifierProvider<BacktestController> backtestControllerProvider =
    state::NotifierProvider<BacktestController>::make().autoDispose();

// A failed save passes this test and can be tried again; saving and saved both refuse.
bool BacktestUiState::canSave() const {
    return saveStatus != SaveRunStatus::saving && saveStatus != SaveRunStatus::saved && job && job->isDone() && job->result &&
           !job->jobId.isEmpty();
}

// An empty optional means keep. Clears run after sets, so a change with both error and clearError
// ends with no error.
BacktestUiState BacktestUiState::copyWith(const Change& c) const {
    BacktestUiState s = *this;
    if (c.job) s.job = c.job;
    if (c.clearJob) s.job.reset();
    if (c.error) s.error = c.error;
    if (c.clearError) s.error.reset();
    if (c.busy) s.busy = *c.busy;
    if (c.stalled) s.stalled = *c.stalled;
    if (c.recovering) s.recovering = *c.recovering;
    if (c.saveStatus) s.saveStatus = *c.saveStatus;
    if (c.savedRunId) s.savedRunId = c.savedRunId;
    if (c.saveError) s.saveError = c.saveError;
    if (c.clearSaveError) s.saveError.reset();
    if (c.saveNeedsLogin) s.saveNeedsLogin = *c.saveNeedsLogin;
    return s;
}

// Defined here because unique_ptr<TimerHandle> needs the complete type to destroy its timer, and
// the header only declares it.
BacktestController::BacktestController() = default;
BacktestController::~BacktestController() = default;

BacktestUiState BacktestController::build(state::Ref& ref) {
    // The timer's callback holds a bare this, so the timer must not outlast the notifier.
    ref.onDispose([this] { stop(); });
    return BacktestUiState{};
}

bool BacktestController::counts(const state::Ref& ref, int generation) const {
    return ref.alive() && generation == generation_;
}

void BacktestController::end(int seq) {
    // Only the request that set the mark may clear it: if request 4 returns after a new window
    // sent request 5, end(4) leaves 5 in place.
    if (inFlight_ == seq) inFlight_.reset();
}

void BacktestController::stop() { timer_.reset(); }

void BacktestController::newJobWindow() {
    stop();
    // Replies still on their way now fail the generation check, so inFlight_ can be emptied
    // without waiting for them.
    ++generation_;
    missCount_ = 0;
    inFlight_.reset();
}

QCoro::Task<> BacktestController::start(json::Json request) {
    newJobWindow();
    const int generation = generation_;
    BacktestUiState fresh;
    fresh.lastRequest = request;
    fresh.busy = true;
    setState(fresh);
    // A copy in the coroutine frame, so it can still be asked once the controller has gone.
    const state::Ref ref = this->ref();
    const int seq = nextSeq();
    inFlight_ = seq;
    std::optional<BacktestJob> job;
    std::exception_ptr failure;
    try {
        const auto repo = ref.read(trainRepositoryProvider);
        job = co_await repo->startBacktest(request);
    } catch (...) {
        failure = std::current_exception();
    }
    // The controller may have gone during the wait, so this test comes before any member is
    // touched.
    if (!ref.alive()) co_return;
    end(seq);
    if (generation != generation_) co_return;
    BacktestUiState next;
    next.lastRequest = request;
    if (job) {
        if (job->jobId.isEmpty()) {
            // Nothing to follow: polling could never learn how this ends.
            next.error = kNoJobId;
            setState(next);
            co_return;
        }
        next.job = job;
        // absorb ignores a job that is not in the state, so the state is set first.
        setState(next);
        absorb(job->jobId, *job);
        co_return;
    }
    logFailure("start", failure);
    // An ApiException's own text goes to the player, though logFailure keeps it out of the log.
    next.error = isApi(failure) ? apiMessage(failure) : kStartFailed;
    setState(next);
}

QCoro::Task<> BacktestController::resume(QString jobId) {
    if (jobId.isEmpty() || !isLowerHex32(jobId)) co_return;
    // Already following this job: a new window would throw its state away, so at most a stalled
    // job is asked about again.
    if (state().job && state().job->jobId == jobId) {
        if (state().canRecover()) co_await recover();
        co_return;
    }
    newJobWindow();
    BacktestUiState fresh;
    fresh.busy = true;
    setState(fresh);
    const std::optional<JobRead> read = co_await readJob(jobId);
    if (!read) co_return;
    const auto& [job, failure] = *read;
    BacktestUiState next;
    if (job) {
        if (job->jobId != jobId) {
            // A reply about another job (or none) is not the job the location names.
            next.error = kNoJobId;
            setState(next);
            co_return;
        }
        next.job = job;
        setState(next);
        absorb(jobId, *job);
        co_return;
    }
    logFailure("resume", failure);
    // A 404 says the server does not know the job; other failures leave its fate open. Either way
    // the state holds no job and no timer starts.
    next.error = statusOf(failure) == 404 ? kGone : kStillUnknown;
    setState(next);
}

// jobId is the id that was asked about, job.jobId the one the reply names. A mismatch, a failed
// job and an unknown status are ruled out in that order, each stopping the timer; only a running
// job gets past them to start it.
void BacktestController::absorb(const QString& jobId, const BacktestJob& job) {
    if (!state().job || state().job->jobId != jobId) return;
    missCount_ = 0;
    BacktestUiState::Change c;
    c.job = job;
    c.stalled = false;
    c.recovering = false;
    c.busy = false;
    if (job.jobId != jobId) {
        // The reply does not follow the job that was asked about.
        stop();
        c.job.reset();
        c.clearJob = true;
        c.error = kNoJobId;
        setState(state().copyWith(c));
        return;
    }
    // The failed job stays in the state beside the error, while a mismatch clears it.
    if (job.isFailed()) {
        stop();
        c.error = kJobFailed;
        setState(state().copyWith(c));
        return;
    }
    if (!job.knownStatus()) {
        stop();
        c.error = unknownStatusText(job.status);
        setState(state().copyWith(c));
        return;
    }
    c.clearError = true;
    setState(state().copyWith(c));
    if (job.isRunning()) ensurePoller();
    else stop();
}

void BacktestController::ensurePoller() {
    // A running timer is kept, so a poll's reply does not push the next tick back.
    if (timer_) return;
    timer_ = appClock().schedule(kPollPeriod, [this] { tick(); });
}

void BacktestController::tick() {
    // Periodic: the next tick is due a period after this one, whatever the poll does.
    timer_ = appClock().schedule(kPollPeriod, [this] { tick(); });
    // Comes after the timer is set: a QCoro task runs inside this call until its first wait and
    // may call stop(), which setting the timer later would undo.
    poll();
}

// Errors are returned, not thrown, so a caller sees three cases: nothing, where it must leave the
// state alone, a job, or a failure.
QCoro::Task<std::optional<BacktestController::JobRead>> BacktestController::readJob(QString jobId) {
    const int generation = generation_;
    const state::Ref ref = this->ref();
    const int seq = nextSeq();
    inFlight_ = seq;
    JobRead read;
    try {
        const auto repo = ref.read(trainRepositoryProvider);
        read.job = co_await repo->pollBacktest(jobId);
    } catch (...) {
        read.failure = std::current_exception();
    }
    std::optional<JobRead> out;
    if (!ref.alive()) co_return out;
    end(seq);
    if (generation != generation_) co_return out;
    out = std::move(read);
    co_return out;
}

QCoro::Task<> BacktestController::poll() {
    // A slow reply is not a miss. If one takes 2.5 s, the two ticks meanwhile do nothing and the
    // third polls again.
    if (inFlight_) co_return;
    if (!state().job || state().job->jobId.isEmpty()) {
        stop();
        co_return;
    }
    const QString jobId = state().job->jobId;
    const std::optional<JobRead> read = co_await readJob(jobId);
    if (!read) co_return;
    const auto& [job, failure] = *read;
    if (job) {
        absorb(jobId, *job);
        co_return;
    }
    // A job the server no longer knows ends the polling at once instead of counting as a miss.
    if (statusOf(failure) == 404) {
        stop();
        BacktestUiState::Change c;
        c.error = kGone;
        c.clearJob = true;
        setState(state().copyWith(c));
        co_return;
    }
    logFailure("poll", failure);
    miss(jobId);
}

void BacktestController::miss(const QString& jobId) {
    if (!state().job || state().job->jobId != jobId) return;
    // With kMissesToStall at 3, two failures in a row pass silently and the third stops polling.
    // absorb zeroes the count, so fail, fail, reply, fail leaves it at 1.
    if (++missCount_ < kMissesToStall) return;
    stop();
    BacktestUiState::Change c;
    c.error = kStalled;
    // The job is kept, because canRecover() needs its id.
    c.stalled = true;
    setState(state().copyWith(c));
}

QCoro::Task<> BacktestController::recover() {
    if (!state().canRecover()) co_return;
    const QString id = state().job->jobId;
    BacktestUiState::Change c;
    // Set before the request goes out, so canRecover() turns false and a second call returns at
    // once.
    c.recovering = true;
    setState(state().copyWith(c));
    const std::optional<JobRead> read = co_await readJob(id);
    if (!read) co_return;
    const auto& [job, failure] = *read;
    if (job) {
        absorb(id, *job);
        co_return;
    }
    logFailure("recover", failure);
    recoverFailed(id, statusOf(failure));
}

void BacktestController::recoverFailed(const QString& jobId, std::optional<int> status) {
    if (!state().job || state().job->jobId != jobId) return;
    BacktestUiState::Change c;
    c.recovering = false;
    if (status == 404) {
        stop();
        c.error = kGone;
        c.clearJob = true;
        c.stalled = false;
    } else {
        // Stalled with recovering off makes canRecover() true again; the timer stays off until a
        // reply reaches absorb.
        c.error = kStillUnknown;
        c.stalled = true;
    }
    setState(state().copyWith(c));
}

void BacktestController::reset() {
    // Nothing is sent to the server; the job is only no longer followed here.
    newJobWindow();
    BacktestUiState fresh;
    fresh.lastRequest = state().lastRequest;
    setState(fresh);
}

QCoro::Task<> BacktestController::saveCurrent() {
    const QString id = state().job ? state().job->jobId : QString();
    if (!state().canSave() || id.isEmpty()) co_return;
    BacktestUiState::Change c;
    // In the state before the wait, so a second call meanwhile fails canSave().
    c.saveStatus = SaveRunStatus::saving;
    c.clearSaveError = true;
    c.saveNeedsLogin = false;
    setState(state().copyWith(c));
    const int generation = generation_;
    const state::Ref ref = this->ref();
    const int seq = nextSeq();
    inFlight_ = seq;
    std::optional<SavedBacktestRunSummary> saved;
    std::exception_ptr failure;
    try {
        const auto repo = ref.read(backtestRunsRepositoryProvider);
        saved = co_await repo->save(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!ref.alive()) co_return;
    end(seq);
    // The result belongs to the job that was saved, so it is dropped if a new window opened or the
    // state now holds another job.
    if (generation != generation_ || !state().job || state().job->jobId != id) co_return;
    BacktestUiState::Change done;
    if (saved) {
        done.saveStatus = SaveRunStatus::saved;
        done.savedRunId = saved->id;
        done.clearSaveError = true;
        done.saveNeedsLogin = false;
    } else {
        logFailure("save", failure);
        done.saveStatus = SaveRunStatus::failed;
        done.saveError = isApi(failure) ? apiMessage(failure) : kSaveFailed;
        // Only 401 asks for a login; other failures just show saveError.
        done.saveNeedsLogin = statusOf(failure) == 401;
    }
    setState(state().copyWith(done));
}

}  // namespace vt
