/*
 * Holds the run's own strategies as one immutable shared vector. Both changes compute a new vector
 * from the current list and publish it whole through setState, so a list handed out earlier keeps
 * its content.
 */
#include "features/strategy/state/local_strategies.h"

#include "services/auth_controller.h"
#include "features/strategy/model/local_strategies.h"

namespace vt {

LocalStrategyList LocalStrategies::build(state::Ref& ref) {
    // Rebuilt, and so emptied, whenever the signed-in identity changes.
    ref.select(authControllerProvider, [](const AuthState& s) {
        // Either part alone triggers the rebuild.
        return std::make_pair(s.status == AuthStatus::authenticated, s.revision);
    });
    return {};
}

void LocalStrategies::remember(const TrainStrategy& strategy) {
    // Returns before setState, so no watcher is woken.
    if (strategy.isBuiltin() || strategy.id.isEmpty()) return;
    auto next = rememberStrategy(state().list(), strategy);
    setState({std::make_shared<const std::vector<TrainStrategy>>(std::move(next))});
}

void LocalStrategies::forget(const QString& id) {
    setState({std::make_shared<const std::vector<TrainStrategy>>(forgetStrategy(state().list(), id))});
}

const state::NotifierProvider<LocalStrategies> localStrategiesProvider = state::NotifierProvider<LocalStrategies>::make();

}  // namespace vt
