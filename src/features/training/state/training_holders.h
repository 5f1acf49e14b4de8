#pragma once
// Small shared state of training: the requested intraday panel, the pinned focus note,
// the standing goal, and the review highlights of one game.

#include "features/training/model/catalog.h"
#include "features/training/model/session_review.h"
#include "features/training/model/train_week.h"
#include "state/state.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace vt {

// The training chart row whose intraday panel is asked for.
class IntradayRequest : public state::Notifier<std::optional<int>> {
public:
    std::optional<int> build(state::Ref&) override { return std::nullopt; }
    void set(std::optional<int> row) { setState(row); }
    void clear() { setState(std::nullopt); }
};

inline const auto intradayRequestProvider = state::NotifierProvider<IntradayRequest>::make();

// Signed in: the server's pinned note; otherwise none, without a request.
extern const state::AsyncProvider<std::optional<TrainFocus>> focusProvider;

class FocusActions {
public:
    explicit FocusActions(state::Ref ref) : ref_(std::move(ref)) {}
    // Repository failures reach the caller, and nothing is reloaded then.
    QCoro::Task<TrainFocus> pin(QString sessionId) const;
    QCoro::Task<> clear() const;
    bool operator==(const FocusActions&) const { return true; }

private:
    state::Ref ref_;
};

inline const auto focusActionsProvider =
    state::Provider<FocusActions>::make([](state::Ref& ref) { return FocusActions(ref); });

// Signed in: the server's standing goal; otherwise a record with nothing set.
extern const state::AsyncProvider<StandingGoalSettings> standingGoalProvider;

class StandingGoalActions {
public:
    explicit StandingGoalActions(state::Ref ref) : ref_(std::move(ref)) {}
    // None clears the goal.
    QCoro::Task<> set(std::optional<QString> goal) const;
    bool operator==(const StandingGoalActions&) const { return true; }

private:
    state::Ref ref_;
};

inline const auto standingGoalActionsProvider =
    state::Provider<StandingGoalActions>::make([](state::Ref& ref) { return StandingGoalActions(ref); });

// The open bar of the round trip highlighted on the review chart of one game.
class Hindsight : public state::Notifier<std::optional<int>> {
public:
    std::optional<int> build(state::Ref&) override { return std::nullopt; }
    std::optional<int> toggle(int bar) {
        setState(state() == bar ? std::nullopt : std::optional<int>(bar));
        return state();
    }
    void clear() { setState(std::nullopt); }
};

inline const auto hindsightProvider = state::Family<QString, state::NotifierProvider<Hindsight>>::make().autoDispose();

// The gap highlighted in the review of one game.
class FocusedGap : public state::Notifier<std::optional<ReviewGap>> {
public:
    std::optional<ReviewGap> build(state::Ref&) override { return std::nullopt; }
    std::optional<ReviewGap> toggle(std::optional<ReviewGap> gap) {
        setState(state() == gap ? std::nullopt : std::move(gap));
        return state();
    }
};

inline const auto focusedGapProvider = state::Family<QString, state::NotifierProvider<FocusedGap>>::make().autoDispose();

}  // namespace vt
