/*
 * Loads the training focus and the standing goal of a logged-in player and sends changes to them.
 * A change goes to the server first and then invalidates the matching provider, so the new value
 * is read back from the server.
 */
#include "features/training/state/training_holders.h"

#include "features/training/data/train_repository.h"
#include "features/training/state/training_providers.h"
#include "services/auth_controller.h"

namespace vt {

namespace {

QCoro::Task<std::optional<TrainFocus>> loadFocus(state::Ref ref) {
    const AuthState auth = ref.watch(authControllerProvider);
    // Watched ahead of the login test, so both dependencies are registered even on the path that
    // returns early.
    const auto repo = ref.watch(trainRepositoryProvider);
    if (auth.status != AuthStatus::authenticated) co_return std::nullopt;
    co_return co_await repo->focus();
}

QCoro::Task<StandingGoalSettings> loadStandingGoal(state::Ref ref) {
    const AuthState auth = ref.watch(authControllerProvider);
    const auto repo = ref.watch(trainRepositoryProvider);
    // Logged out, the default settings are given without a request.
    if (auth.status != AuthStatus::authenticated) co_return StandingGoalSettings{};
    co_return co_await repo->settings();
}

}  // namespace

const state::AsyncProvider<std::optional<TrainFocus>> focusProvider =
    state::AsyncProvider<std::optional<TrainFocus>>::make([](state::Ref& ref) { return loadFocus(ref); });

const state::AsyncProvider<StandingGoalSettings> standingGoalProvider =
    state::AsyncProvider<StandingGoalSettings>::make([](state::Ref& ref) { return loadStandingGoal(ref); });

QCoro::Task<TrainFocus> FocusActions::pin(QString sessionId) const {
    // The copy lives in the coroutine frame and stays usable after the wait, even if this object
    // is gone.
    const state::Ref ref = ref_;
    const auto repo = ref.read(trainRepositoryProvider);
    TrainFocus focus = co_await repo->pinNote(sessionId);
    // Not reached when pinNote throws: the caller gets the failure and the loaded focus stays.
    ref.invalidate(focusProvider);
    co_return focus;
}

QCoro::Task<> FocusActions::clear() const {
    const state::Ref ref = ref_;
    const auto repo = ref.read(trainRepositoryProvider);
    co_await repo->clearFocus();
    ref.invalidate(focusProvider);
}

QCoro::Task<> StandingGoalActions::set(std::optional<QString> goal) const {
    const state::Ref ref = ref_;
    const auto repo = ref.read(trainRepositoryProvider);
    co_await repo->setStandingGoal(goal);
    ref.invalidate(standingGoalProvider);
}

}  // namespace vt
