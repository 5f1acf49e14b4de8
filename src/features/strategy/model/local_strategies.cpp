/*
 * Folds strategies made in this run into the server's list and matches a player's rules with the
 * built-in ones. Nothing here keeps state: lists come in by value or move and the changed list
 * goes back, so a caller has to store the result.
 */
#include "features/strategy/model/local_strategies.h"

#include <QSet>

#include <algorithm>

namespace vt {

std::vector<TrainStrategy> rememberStrategy(std::vector<TrainStrategy> list, const TrainStrategy& strategy) {
    if (strategy.isBuiltin() || strategy.id.isEmpty()) return list;
    // Dropping the old entry first keeps ids unique and moves a changed strategy to the end: [a,
    // b] with a new a becomes [b, a].
    list = forgetStrategy(std::move(list), strategy.id);
    list.push_back(strategy);
    return list;
}

std::vector<TrainStrategy> forgetStrategy(std::vector<TrainStrategy> list, const QString& id) {
    std::erase_if(list, [&](const TrainStrategy& s) { return s.id == id; });
    return list;
}

StrategyBook bookWithLocalStrategies(const StrategyBook* book, const std::vector<TrainStrategy>& locals) {
    return bookWithLocalStrategies(book ? StrategyBook(*book) : StrategyBook{}, locals);
}

StrategyBook bookWithLocalStrategies(StrategyBook&& book, const std::vector<TrainStrategy>& locals) {
    StrategyBook out = std::move(book);
    if (locals.empty()) return out;
    QSet<QString> ids;
    for (const TrainStrategy& s : out.items) ids.insert(s.id);
    // The book wins over a local strategy of the same id. ids is not extended here, so locals must
    // be free of duplicates, as rememberStrategy leaves them.
    for (const TrainStrategy& s : locals)
        if (!s.isBuiltin() && !ids.contains(s.id)) out.items.push_back(s);
    return out;
}

std::optional<QString> sameAsBuiltin(const TrainStrategy& strategy, const std::vector<TrainStrategy>& builtins) {
    if (strategy.isBuiltin() || !strategy.spec) return std::nullopt;
    // Both sides go through toJson, which writes the percentages as real numbers, so a stop of 5
    // and one of 5.0 give equal text.
    const std::string key = strategy.spec->toJson().dump();
    for (const TrainStrategy& b : builtins)
        if (b.spec && b.spec->toJson().dump() == key) return b.name;
    return std::nullopt;
}

}  // namespace vt
