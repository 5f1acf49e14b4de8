/*
 * Sends a strategy change to the server and then brings the client's own state in line. Both saves
 * put the server's answer, not the draft, into the local list and then reload the strategy book;
 * archiving drops the id from that list and reloads too. A failed request is caught, turned into
 * text and passed to onError if one was given.
 */
#include "features/strategy/state/strategy_actions.h"

#include "core/net/failure_policy.h"
#include "features/strategy/state/local_strategies.h"
#include "features/training/data/train_repository.h"
#include "features/training/state/training_providers.h"

#include <QLoggingCategory>

namespace vt {

Q_LOGGING_CATEGORY(lcStrategy, "vt.strategy")

namespace {

// The server has the change; a failed reload only leaves the list as it was, and the
// local copy shows the change meanwhile.
QCoro::Task<> reloadAfterSave(state::Scope& scope) {
    try {
        co_await scope.refresh(strategyBookProvider);
    } catch (...) {
        qCWarning(lcStrategy) << "strategy list reload after a save failed";
    }
}

}  // namespace

// Rethrows to sort the error by type: an ApiException brings its own message, while any other
// exception, or a null pointer, ends at the general text.
QString strategyErrorText(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e.message();
    } catch (...) {
    }
    return QStringLiteral("出错了，请稍后重试");
}

QCoro::Task<std::optional<QString>> saveNewStrategy(state::Scope& scope, StrategyDraft draft, StrategyErrorFn onError) {
    std::optional<TrainStrategy> stored;
    std::exception_ptr error;
    try {
        const auto repo = scope.read(trainRepositoryProvider);
        stored = co_await repo->createStrategy(std::move(draft));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        if (onError) onError(strategyErrorText(error));
        co_return std::nullopt;
    }
    // stored has a value here: whatever kept it from being set also set error.
    scope.notifier(localStrategiesProvider).remember(*stored);
    co_await reloadAfterSave(scope);
    co_return stored->id;
}

QCoro::Task<bool> saveStrategyChange(state::Scope& scope, QString id, StrategyDraft draft, StrategyErrorFn onError) {
    std::optional<TrainStrategy> stored;
    std::exception_ptr error;
    try {
        const auto repo = scope.read(trainRepositoryProvider);
        stored = co_await repo->updateStrategy(std::move(id), draft.name, draft.memo, draft.spec);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        if (onError) onError(strategyErrorText(error));
        co_return false;
    }
    scope.notifier(localStrategiesProvider).remember(*stored);
    co_await reloadAfterSave(scope);
    co_return true;
}

QCoro::Task<bool> archiveStrategy(state::Scope& scope, QString id, StrategyErrorFn onError) {
    std::exception_ptr error;
    try {
        const auto repo = scope.read(trainRepositoryProvider);
        // Passed as a copy, not moved as in saveStrategyChange, since forget needs the id
        // afterwards.
        co_await repo->archiveStrategy(id);
        // Skipped when the request throws, so a strategy the server did not archive keeps its
        // local copy.
        scope.notifier(localStrategiesProvider).forget(id);
        co_await scope.refresh(strategyBookProvider);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        if (onError) onError(strategyErrorText(error));
        co_return false;
    }
    co_return true;
}

}  // namespace vt
