#pragma once
// The record line of one strategy, and the dialog with its detailed form.

#include "design/text.h"
#include "features/strategy/model/strategy_stat_texts.h"
#include "features/strategy/model/train_strategy.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace vt {

class VtText;

// The line laid out for a width and painted by its owner (a tile paints it among its
// own texts): a wrapping row of cells and the win-rate bar, the edge over holding under
// it, and the detailed lines.
class StrategyStatLineLayout {
public:
    StrategyStatLineLayout(const TrainStrategy& strategy, std::optional<int> minN, bool detailed);

    const StrategyStatPlan& plan() const { return plan_; }
    // Without the scope note of the detailed form, which its widget shows as text.
    double height(double width) const;
    void paint(QPainter& p, const QPointF& topLeft, double width, const QWidget* context) const;

private:
    struct Placed {
        int cell = -1;  // -1: the bar
        QRectF rect;
    };
    std::vector<Placed> place(double width, double* rowHeight) const;

    StrategyStatPlan plan_;
    std::vector<VtTextBlock> cells_;
    std::optional<VtTextBlock> vsHold_;
    std::vector<VtTextBlock> details_;
};

class StrategyStatLine : public QWidget {
    Q_OBJECT
public:
    StrategyStatLine(const TrainStrategy& strategy, std::optional<int> minN, bool detailed = false,
                     QWidget* parent = nullptr);

    const StrategyStatPlan& plan() const { return layout_.plan(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    StrategyStatLineLayout layout_;
    VtText* scopeNote_ = nullptr;
};

// A dialog titled with the strategy's name over its detailed record line.
QCoro::Task<> showStrategyStatDetails(QWidget* context, TrainStrategy strategy, std::optional<int> minN);

}  // namespace vt
