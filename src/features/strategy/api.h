#pragma once
// What other features use of the strategies: the sheet that picks the strategy a game
// is played under.

#include "features/strategy/model/train_strategy.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace vt {

// The chosen strategy, or none when the sheet is dismissed.
QCoro::Task<std::optional<TrainStrategy>> showStrategyPickerSheet(QWidget* context);

}  // namespace vt
