#pragma once
// A lesson figure on screen: the legend of its labelled lines over a canvas painted
// from the layout at the width the figure gets. Static: no hover, no selection.

#include "design/palette.h"
#include "features/learn/model/learn_chart_data.h"
#include "features/learn/ui/learn_chart_layout.h"

#include <QWidget>

#include <memory>
#include <optional>

class QPainter;

namespace vt {

// By the bar's trend: up red, down green, flat muted; a doji takes its trend from the
// previous close.
QColor learnBarColor(const VtPalette& palette, const std::vector<KlineBar>& bars, int i);
// "MA5" blue, "MA10" gold, "MA20" purple; other labels by place: blue, gold, purple, muted.
QColor learnLineColor(const VtPalette& palette, const QString& label, int i);

// Paints the laid-out chart; keeps nothing between calls.
void learnPaintChart(QPainter& p, const LearnChartData& data, const LearnChartLayout& layout, const VtPalette& palette);

// Width without a bound of its own (a horizontally scrolling row, say).
inline constexpr int kLearnChartUnboundedWidth = 320;

class LearnChartCanvas;

class LearnChart : public QWidget {
    Q_OBJECT
public:
    // caption: none or non-empty; it names the figure for screen readers.
    LearnChart(std::shared_ptr<const LearnChartData> data, std::optional<QString> caption, QWidget* parent = nullptr);

    const LearnChartData& data() const { return *data_; }
    LearnChartCanvas* canvas() const { return canvas_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    int legendHeight(int width) const;
    void relayout();

    std::shared_ptr<const LearnChartData> data_;
    LearnChartCanvas* canvas_;
};

// The painted figure, exactly the layout's size ("learn-chart-canvas").
class LearnChartCanvas : public QWidget {
    Q_OBJECT
public:
    LearnChartCanvas(std::shared_ptr<const LearnChartData> data, QWidget* parent = nullptr);

    // Lays the chart out again at this width; gives its height.
    double layoutAt(double width);
    const LearnChartLayout& layout() const { return layout_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::shared_ptr<const LearnChartData> data_;
    LearnChartLayout layout_;
};

}  // namespace vt
