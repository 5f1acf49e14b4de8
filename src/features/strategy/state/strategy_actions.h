#pragma once
// Saving a new or changed strategy and archiving one: the server call, the copy kept in
// this run, and the reload of the strategy list.

#include "features/strategy/model/train_strategy.h"
#include "state/state.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace vt {

using StrategyErrorFn = std::function<void(const QString& message)>;

// The player's text for a failed strategy action.
QString strategyErrorText(const std::exception_ptr& error);

// The stored strategy's id, or none after a failure (reported through onError). A save
// that the server took counts even when the list's reload after it fails.
QCoro::Task<std::optional<QString>> saveNewStrategy(state::Scope& scope, StrategyDraft draft, StrategyErrorFn onError);
QCoro::Task<bool> saveStrategyChange(state::Scope& scope, QString id, StrategyDraft draft, StrategyErrorFn onError);

// Archives and forgets the local copy as soon as the server took it, then reloads the
// list; false (reported through onError) when the request or the reload failed.
QCoro::Task<bool> archiveStrategy(state::Scope& scope, QString id, StrategyErrorFn onError);

}  // namespace vt
