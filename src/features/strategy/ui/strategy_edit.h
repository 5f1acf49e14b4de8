#pragma once
// What the library and the detail page share: editing a strategy, opening its page and
// the short messages they show.

#include "features/strategy/model/train_strategy.h"
#include "features/strategy/state/strategy_actions.h"

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace vt {

// Opens the editor on the player's strategy and saves the change; true when it was saved.
QCoro::Task<bool> editStrategy(QWidget* context, TrainStrategy strategy, StrategyErrorFn onError);

// Replaces the current page with the strategy's page.
void openStrategyDetail(QWidget* context, const QString& id);

// A short message at the bottom of the window, in place of any shown, for 1920 ms.
void strategySay(QWidget* context, const QString& message);

inline constexpr int kStrategyNoticeMs = 8 * 240;

}  // namespace vt
