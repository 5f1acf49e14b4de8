#pragma once
// The shared client of the training server and its repository, the token renewal the
// client calls, and the app-wide cached reads of training data that follow the login.

#include "features/strategy/model/strategy_blocks.h"
#include "features/strategy/model/train_strategy.h"
#include "features/training/model/catalog.h"
#include "features/training/model/train_mode.h"
#include "state/state.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vt {

class TrainRepository;

// The repository over the app's one client (apiClientProvider, api_providers.h).
extern const state::Provider<std::shared_ptr<TrainRepository>> trainRepositoryProvider;

// Recompute the calling holder when the player signs in or out or the login identity
// changes; other changes of the account state (its message) do not count.
void refetchOnAuthChange(state::Ref& ref);

// Signed in: the player's strategies; otherwise the empty book, without a request.
extern const state::AsyncProvider<StrategyBook> strategyBookProvider;
// The block catalogue, the same for every player: loaded once, kept for the run.
extern const state::AsyncProvider<StrategyBlocks> strategyBlocksProvider;
// The unfinished game, or none (also on any failure).
extern const state::AsyncProvider<std::optional<ActivePointer>> activePointerProvider;
extern const state::AsyncProvider<std::vector<TrainMode>> trainModesProvider;
extern const state::AsyncProvider<std::vector<TrainPattern>> trainPatternsProvider;
extern const state::AsyncProvider<std::vector<TrainGoal>> trainGoalsProvider;
// One per short flag; an empty list on any failure.
extern const state::Family<bool, state::AsyncProvider<std::vector<TrainReason>>> reasonsProvider;
extern const state::Family<QString, state::AsyncProvider<StrategyExamples>> strategyExamplesProvider;

struct StrategyPracticeKey {
    QString mode;
    std::optional<QString> pattern;
    QString strategyId;
    bool operator==(const StrategyPracticeKey&) const = default;
};
std::size_t qHash(const StrategyPracticeKey& key, std::size_t seed = 0) noexcept;

extern const state::Family<StrategyPracticeKey, state::AsyncProvider<StrategyPractice>> strategyPracticeProvider;
// None when there is no question today; never retried on its own.
extern const state::AsyncProvider<std::optional<DailyQuestion>> dailyQuestionProvider;

// The loaded list; empty while loading and on error.
std::vector<TrainReason> reasonsOrEmpty(const state::Async<std::vector<TrainReason>>& value);

}  // namespace vt
