#pragma once
// Runs one back-test at a time for the back-test page: submits the request, polls the
// job every second until it is done or failed, survives lost replies and a server that
// forgot the job, asks once more for a stalled job, and saves a finished report.

#include "features/backtest/model/backtest_report.h"
#include "state/state.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace vt {

class TimerHandle;

enum class SaveRunStatus { idle, saving, saved, failed };

struct BacktestUiState {
    std::optional<BacktestJob> job;
    std::optional<json::Json> lastRequest;  // handed back to the form
    std::optional<QString> error;
    bool busy = false;
    bool stalled = false;
    bool recovering = false;
    SaveRunStatus saveStatus = SaveRunStatus::idle;
    std::optional<QString> savedRunId;
    std::optional<QString> saveError;
    bool saveNeedsLogin = false;

    bool running() const { return job && job->isRunning(); }
    bool canRecover() const { return stalled && !recovering && job && !job->jobId.isEmpty(); }
    bool canSave() const;

    struct Change {
        std::optional<BacktestJob> job;
        std::optional<QString> error;
        std::optional<bool> busy;
        std::optional<bool> stalled;
        std::optional<bool> recovering;
        std::optional<SaveRunStatus> saveStatus;
        std::optional<QString> savedRunId;
        std::optional<QString> saveError;
        std::optional<bool> saveNeedsLogin;
        bool clearJob = false;
        bool clearError = false;
        bool clearSaveError = false;
    };
    // lastRequest always stays; savedRunId can only be set.
    BacktestUiState copyWith(const Change& c) const;
    bool operator==(const BacktestUiState&) const = default;
};

class BacktestController final : public state::Notifier<BacktestUiState> {
public:
    static constexpr std::chrono::milliseconds kPollPeriod{1000};
    static constexpr int kMissesToStall = 3;

    // Fixed texts the player sees.
    static const QString kStartFailed;    // "发起回测失败，请稍后再试"
    static const QString kGone;           // "这次回测已经不在了（服务可能重启过），重新发起一次"
    static const QString kStillUnknown;   // "还是没查到进度，可以再试一次"
    static const QString kStalled;        // "进度暂时取不到，这次回测的状态还没确认"
    static const QString kJobFailed;      // "这次回测没能跑完，请调整参数后再试"
    static const QString kSaveFailed;     // "保存失败，请稍后再试"
    static const QString kNoJobId;        // a reply that names no job
    static QString unknownStatusText(const QString& status);

    BacktestController();
    ~BacktestController() override;

    BacktestUiState build(state::Ref& ref) override;

    QCoro::Task<> start(json::Json request);
    // Follows the job of that id (from the page's location); an id that is not a job id
    // counts as none.
    QCoro::Task<> resume(QString jobId);
    QCoro::Task<> recover();
    void reset();
    QCoro::Task<> saveCurrent();

    bool polling() const { return timer_ != nullptr; }

private:
    void absorb(const QString& jobId, const BacktestJob& job);
    void ensurePoller();
    void tick();
    QCoro::Task<> poll();
    // One read of the job, marked in flight; nothing when the controller went or a newer
    // job window opened while it was out.
    struct JobRead {
        std::optional<BacktestJob> job;
        std::exception_ptr failure;
    };
    QCoro::Task<std::optional<JobRead>> readJob(QString jobId);
    void miss(const QString& jobId);
    void recoverFailed(const QString& jobId, std::optional<int> status);
    int nextSeq() { return ++seqCounter_; }
    void end(int seq);
    void stop();
    void newJobWindow();
    bool counts(const state::Ref& ref, int generation) const;

    std::unique_ptr<TimerHandle> timer_;
    int missCount_ = 0;
    int generation_ = 0;
    std::optional<int> inFlight_;
    int seqCounter_ = 0;
};

extern const state::NotifierProvider<BacktestController> backtestControllerProvider;

}  // namespace vt
