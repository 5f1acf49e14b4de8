#pragma once
// The strategies the player created or changed in this run, for the signed-in account
// only: a new sign-in or a sign-out starts an empty list, so one account never sees
// another's.

#include "features/strategy/model/train_strategy.h"
#include "state/state.h"

#include <memory>
#include <vector>

namespace vt {

struct LocalStrategyList {
    std::shared_ptr<const std::vector<TrainStrategy>> items = std::make_shared<const std::vector<TrainStrategy>>();

    const std::vector<TrainStrategy>& list() const { return *items; }
    // Every change is a new list, so watchers always hear of it.
    bool operator==(const LocalStrategyList& o) const { return items == o.items; }
};

class LocalStrategies final : public state::Notifier<LocalStrategyList> {
public:
    LocalStrategyList build(state::Ref& ref) override;

    void remember(const TrainStrategy& strategy);
    void forget(const QString& id);
};

extern const state::NotifierProvider<LocalStrategies> localStrategiesProvider;

}  // namespace vt
