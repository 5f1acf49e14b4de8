#pragma once
// Runs the one game of the training screen: start, resume, step, orders, brackets,
// finish, replay, and keeps the chart in step with every reply of the server.

#include "features/training/model/session_view.h"
#include "features/training/model/train_filters.h"
#include "kline/model/position_mark.h"
#include "state/shared_optional.h"
#include "state/state.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vt {

class TrainRepository;
class VtChartController;

struct SessionUiState {
    // The game as the server last returned it; a state made from another shares it.
    state::SharedOptional<SessionView> view;
    bool busy = false;                // an operation is in flight
    std::optional<QString> error;
    bool errorNeedsLogin = false;  // the last failure was a 401
    bool errorIsNotFound = false;  // the last failure was a 404
    std::optional<QString> ruleHint;  // a 422: the action broke a game rule

    struct Changes {
        std::optional<bool> busy;
        bool clearError = false;
        bool clearHint = false;
        std::optional<QString> error;
        std::optional<bool> errorIsNotFound;
        std::optional<bool> errorNeedsLogin;
        std::optional<QString> ruleHint;
    };
    // Keeps the view always.
    SessionUiState copyWith(const Changes& c) const;

    bool operator==(const SessionUiState&) const = default;
};

// What a new game is opened with.
struct SessionStart {
    QString mode;
    bool resumeActive = false;
    std::optional<TrainFilters> filters;
    std::optional<QString> pattern;
    std::optional<QString> goal;
    std::optional<QString> lesson;
    std::optional<QString> strategyId;
    bool daily = false;
    bool parkActive = false;
    bool redraw = false;
};

class SessionController : public state::Notifier<SessionUiState> {
public:
    static constexpr const char* kGenericError = "出错了，请稍后重试";

    SessionUiState build(state::Ref& ref) override;

    // Each returns when its work is done; an operation started while another is in
    // flight, or one that needs a game when none is shown, returns at once.
    QCoro::Task<> start(SessionStart args);
    QCoro::Task<> resume(QString sessionId, std::optional<QString> lesson);
    QCoro::Task<> step(int n = 1);
    // pct a fraction of the base, qty shares.
    QCoro::Task<> order(std::optional<double> pct, TradeSide side, std::optional<int> qty = std::nullopt,
                        std::optional<QString> reason = std::nullopt);
    QCoro::Task<> setBracket(std::optional<double> stopLoss, std::optional<double> takeProfit = std::nullopt);
    QCoro::Task<> finish();
    QCoro::Task<> replay(QString sessionId);
    // Settles the shown game (when played) and draws a fresh one with the remembered choices.
    QCoro::Task<> newGame(QString mode);
    void setNoHint(bool value);
    void clearHint();
    // Forgets the last failure (the screen goes back to where the player chooses again).
    void clearError();

    const std::optional<TrainFilters>& lastFilters() const { return lastFilters_; }
    const std::optional<QString>& lastPattern() const { return lastPattern_; }
    const std::optional<QString>& lastGoal() const { return lastGoal_; }
    const std::optional<QString>& lastStrategyId() const { return lastStrategyId_; }
    const std::optional<QString>& lastLesson() const { return lastLesson_; }
    const std::vector<VtStrategyMark>& strategyMarks() const { return strategyMarks_; }
    bool noHint() const { return noHint_; }

private:
    // What a failed run may have left behind on the server.
    enum class Aftermath {
        none,
        gameChanged,  // an action on the shown game: its reply may be lost after the server acted
        gameOpened,   // a new game: it may exist although its reply was lost
    };

    // How the reply of an action on the shown game reaches the chart.
    enum class ChartSync {
        bars,   // new bars revealed, marks moved
        marks,  // only the marks moved
        whole,  // the game was settled or replaced: everything again
    };
    using GameCall = std::function<QCoro::Task<SessionView>(TrainRepository& repo, const QString& id)>;
    using OpenAction = std::function<QCoro::Task<SessionView>(state::Ref ref)>;

    bool beginRun();
    // One action at a time: each public operation is one of these two.
    QCoro::Task<> run(OpenAction action, Aftermath aftermath);
    // An action on the shown game; when the view is known to be old, the game is read
    // again instead.
    QCoro::Task<> onShownGame(GameCall call, ChartSync sync);
    QCoro::Task<SessionView> applied(std::shared_ptr<TrainRepository> repo, GameCall call, QString id, ChartSync sync,
                                     state::Ref ref);
    QCoro::Task<> completeRun(QCoro::Task<SessionView> action, state::Ref ref, Aftermath aftermath = Aftermath::none);
    QCoro::Task<SessionView> rereadAction(QString id, state::Ref ref);
    // When the shown view is known to be old, reads the game instead of acting on it (true).
    QCoro::Task<bool> rereadIfStale(state::Ref ref);
    QCoro::Task<SessionView> startAction(SessionStart args, state::Ref ref);
    QCoro::Task<SessionView> resumeAction(QString sessionId, std::optional<QString> lesson, state::Ref ref);
    QCoro::Task<SessionView> newGameAction(QString mode, std::optional<SessionView> shown, state::Ref ref);

    void refreshPointerIfStale(const SessionView& view);
    void refreshPointer();
    void resetChart(const SessionView& view);
    void syncChart(const SessionView& view);
    void syncMarks(const SessionView& view);
    void syncStrategyLevels(const SessionView& view);
    void recomputeStrategyLevels();
    void applyStrategyMarks();
    bool stratMarksOn() const;
    void bumpSessionsRevision();

    std::shared_ptr<TrainRepository> repo_;
    std::shared_ptr<VtChartController> chart_;
    std::optional<TrainFilters> lastFilters_;
    std::optional<QString> lastPattern_;
    std::optional<QString> lastGoal_;
    std::optional<QString> lastStrategyId_;
    std::optional<QString> lastLesson_;
    std::vector<VtStrategyMark> strategyMarks_;
    std::optional<SessionView> levelsView_;
    bool noHint_ = false;
    std::optional<state::Subscription> pointerSubscription_;
    bool revisionBumped_ = false;     // by the run in flight
    std::optional<QString> staleId_;  // the shown game changed, or may yet change, on the server unseen
};

// The chart of the live game, made with the stored chart settings and dropped with the
// session controller.
extern const state::Provider<std::shared_ptr<VtChartController>> chartControllerProvider;
extern const state::NotifierProvider<SessionController> sessionControllerProvider;

}  // namespace vt
