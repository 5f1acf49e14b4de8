#pragma once
// The strategy editor: a sheet in which the player writes a strategy's rules as blocks.

#include "features/strategy/model/train_strategy.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace vt {

// Sends a draft; true when it was stored. The sheet stays open, with what was typed,
// until it is.
using StrategySaveFn = std::function<QCoro::Task<bool>(StrategyDraft)>;

// New without a seed, a copy of `tmpl`, or a change of `editing` (which wins over `tmpl`).
// Resolves with the saved draft, or none when the sheet is dismissed. Without `save` the
// sheet closes with the draft as soon as it is complete and sends nothing.
QCoro::Task<std::optional<StrategyDraft>> showStrategySpecSheet(QWidget* context,
                                                                std::optional<TrainStrategy> editing = std::nullopt,
                                                                std::optional<TrainStrategy> tmpl = std::nullopt,
                                                                StrategySaveFn save = {});

}  // namespace vt
