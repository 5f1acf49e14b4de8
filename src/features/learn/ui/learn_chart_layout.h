#pragma once
// Where everything of a lesson figure goes: bands, scales, candles, zone bands, grid
// lines and every label, from the chart data, the text scale and the width alone.

#include "features/learn/model/learn_chart_data.h"

#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace vt {

// One line of chart text: the text as drawn (cut with "…" beyond the limit) and the
// size it takes.
struct LearnChartText {
    QString text;
    QSizeF size;
};

// A negative limit counts as 0; no limit: the whole text.
LearnChartText learnChartText(const QString& text, double fontSize, std::optional<double> maxWidth = std::nullopt);

struct LearnChartLabel {
    LearnLabelKind kind = LearnLabelKind::mark;
    QString text;                   // whole; the painter cuts it to the box
    std::optional<int> colorIndex;  // panel legend only: the series' place
    QRectF rect;
    std::optional<QLineF> leader;   // from the chart element to the label
};

struct LearnCandleGeom {
    double x = 0;
    QRectF body;  // at least 1 px tall
    double highY = 0;
    double lowY = 0;
};

struct LearnChartLayout {
    QSizeF size;
    double scale = 1;
    QRectF main;  // the price area
    double slot = 0;
    double x0 = 0;
    double lo = 0;
    double hi = 1;
    std::optional<QRectF> sub;
    bool subIsVolume = false;
    double subLo = 0;
    double subHi = 1;
    std::vector<LearnCandleGeom> candles;
    std::vector<LearnChartLabel> labels;  // in placement order
    std::vector<QRectF> zones;
    std::vector<double> gridYs;

    double xOf(int bar) const { return x0 + slot * bar; }
    double yOf(double price) const { return main.bottom() - (price - lo) / (hi - lo) * main.height(); }
    // Only with a panel.
    double ySub(double value) const { return sub->bottom() - (value - subLo) / (subHi - subLo) * sub->height(); }
    std::optional<QRectF> volRect() const { return subIsVolume ? sub : std::nullopt; }

    static LearnChartLayout compute(const LearnChartData& data, double scale, double width);
};

}  // namespace vt
