#pragma once
// The record line of one strategy, and the dialog with its detailed form.

#include "features/strategy/model/train_strategy.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

namespace vt {

class StrategyStatLine : public QWidget {
    Q_OBJECT
public:
    StrategyStatLine(const TrainStrategy& strategy, std::optional<int> minN, bool detailed = false,
                     QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
};

// A dialog titled with the strategy's name over its detailed record line.
QCoro::Task<> showStrategyStatDetails(QWidget* context, TrainStrategy strategy, std::optional<int> minN);

}  // namespace vt
