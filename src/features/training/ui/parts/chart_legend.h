#pragma once
// The legend of a candle chart: the bar under the cursor (or the newest one) and the
// value of every drawn line. Compact: one scrolling line above the chart. Full: a
// wrapping box laid over the chart that lets the pointer through.

#include "features/training/ui/chart_legend_items.h"
#include "state/listenable.h"

#include <QWidget>

#include <optional>

class QScrollArea;

namespace vt {

class VtChartController;

// The items side by side, wrapping within the width unless kept on one line.
class LegendLine : public QWidget {
    Q_OBJECT
public:
    explicit LegendLine(bool wrap, QWidget* parent = nullptr);
    void setItems(std::vector<LegendItem> items);
    const std::vector<LegendItem>& items() const { return items_; }
    // Where each item lies, for tests and the keys of the items.
    std::vector<QRectF> itemRects(double width) const;
    double naturalWidth() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return wrap_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double lineHeight() const;
    double itemWidth(const LegendItem& item) const;
    std::vector<LegendItem> items_;
    bool wrap_;
};

class ChartLegend : public QWidget {
    Q_OBJECT
public:
    ChartLegend(VtChartController& controller, std::optional<VtExtraMetric> extraMetric, bool compact,
                QWidget* parent = nullptr);

    void setExtraMetric(std::optional<VtExtraMetric> metric);
    bool isCompact() const { return compact_; }
    const std::vector<LegendItem>& items() const { return line_->items(); }
    LegendLine* line() const { return line_; }
    // Rebuilt from the controller (also on every data change).
    void refresh();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return !compact_; }
    int heightForWidth(int width) const override;

signals:
    // The items changed: an owner that places the legend places it again.
    void changed();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // The compact line's height and width follow the text scale and the items.
    void fitLine();

    VtChartController& controller_;
    std::optional<VtExtraMetric> extraMetric_;
    bool compact_;
    LegendLine* line_;
    QScrollArea* scroll_ = nullptr;
    QWidget* fade_ = nullptr;
    ListenerHandle listener_;
};

}  // namespace vt
