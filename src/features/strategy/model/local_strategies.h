#pragma once
// Strategies made or changed in this run, kept beside the server's list so that they
// show before the server lists them, and the comparison of a player's rules with the
// built-in ones.

#include "features/strategy/model/train_strategy.h"

#include <QString>

#include <optional>
#include <vector>

namespace vt {

// The list with `strategy` at the end and no other of its id; unchanged for a built-in
// strategy or an empty id.
std::vector<TrainStrategy> rememberStrategy(std::vector<TrainStrategy> list, const TrainStrategy& strategy);
std::vector<TrainStrategy> forgetStrategy(std::vector<TrainStrategy> list, const QString& id);

// The book's items, then each local strategy that is not built-in and not in the book.
StrategyBook bookWithLocalStrategies(const StrategyBook* book, const std::vector<TrainStrategy>& locals);
// The same, taking over the book's items.
StrategyBook bookWithLocalStrategies(StrategyBook&& book, const std::vector<TrainStrategy>& locals);

// The name of the first built-in strategy whose rules, written as JSON, equal the
// player's strategy's; none for a built-in strategy or one without rules.
std::optional<QString> sameAsBuiltin(const TrainStrategy& strategy, const std::vector<TrainStrategy>& builtins);

}  // namespace vt
