#pragma once
// What other features use of the strategies: the sheet that picks the strategy a game
// is played under, the record line of a strategy with its win-rate bar, and the blocks
// a rule form (the back-test form) is built from.

#include "features/strategy/model/train_strategy.h"
#include "features/strategy/ui/rule_form.h"
#include "features/strategy/ui/strategy_stat_line.h"
#include "features/strategy/ui/strategy_win_rate_bar.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace vt {

// The chosen strategy, or none when the sheet is dismissed.
QCoro::Task<std::optional<TrainStrategy>> showStrategyPickerSheet(QWidget* context);

}  // namespace vt
