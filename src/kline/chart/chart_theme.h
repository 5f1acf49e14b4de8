#pragma once
// The candlestick chart's look: the chart theme from the palette and UI scale, one
// theme per kind of graph and marker, price texts, tickers and axis formatting.

#include "design/palette.h"
#include "kline/chart/chart_ids.h"
#include "kline/view/chart_model.h"
#include "kline/view/renderer.h"
#include "kline/view/ticker.h"

#include <QHash>

namespace vt {

// Chart text in the fixed family list with Chinese fallbacks.
ChartTextStyle vtCanvasText(double size, QColor color = {}, int fontWeight = 400, bool tabular = false);

ChartViewTheme buildChartTheme(const VtPalette& p, double s);

// Colours of the overlay and indicator lines that do not come from the palette's roles;
// the same in both palettes.
struct VtChartColors {
    QColor line1;      // the first line of a family: MA5, DIF, K, RSI6, BIAS6
    QColor line2;      // MA10, DEA, D, RSI12, BIAS12
    QColor line3;      // MA20, J, BIAS24, WR
    QColor ema5;
    QColor ema10;
    QColor ema20;
    QColor boll;       // all three bands
    QColor average;    // the average price of the minute line
    QColor benchmark;
    QColor atr;
    QColor cci;
    QColor extra;      // the bar's third metric
};
const VtChartColors& vtChartColors(const VtPalette& p);

// The colour of a series' line, legend entry and readout; invalid for series drawn
// as candles or bars.
QColor vtSeriesColor(const VtPalette& p, VtSeries series);

ChartHandles vtHandles(const VtPalette& p);
CandleTheme candleTheme(const VtPalette& p, bool hollow, VtBarTrend trend);
MarkerTheme startLineTheme(const VtPalette& p);
MarkerTheme waveLabelTheme(const VtPalette& p, QColor color, double s);
MarkerTheme extremeLabelTheme(const VtPalette& p, QColor color, double s, double dodgeX = 0);
MarkerTheme panelTitleTheme(const VtPalette& p, double s);
MarkerTheme minuteDayDotTheme(const VtPalette& p);
MarkerTheme fillMarkTheme(const VtPalette& p, bool forced, bool isBuy, double s);
MarkerTheme strategyLevelLineTheme(const VtPalette& p, double s);
MarkerTheme costLineTheme(const VtPalette& p);
BarTheme volumeBarTheme(const VtPalette& p, QColor color);
BarTheme macdBarTheme(const VtPalette& p, bool up);
GridTheme referenceGridTheme(const VtPalette& p);
LineTheme indicatorLineTheme(const VtPalette& p, QColor color, double s, bool dashed = false,
                             double width = 1.2);
MarkerTheme refLineTheme(const VtPalette& p);
MarkerTheme fibTheme(const VtPalette& p, double s);

// Price texts: 2 decimals from 1 up, else 3; "—" for NaN.
int vtPriceDigits(double x);
QString vtPrice(double x);

// Whole numbers without decimals, others with `precision`.
QString vtFormatAxisLevel(double value, int precision);

// Follows the newest bar at 10 px a row, or shows a few bars from the left edge.
class VtLatestOrFit : public PointAutoScale {
public:
    std::optional<ChartRange> getScale(const Chart& chart, const ChartPane& pane,
                                       const PointViewport& viewport) const override;
    static int spacingFor(int rows);
};

// Labels exactly the given levels that lie in range.
class VtFixedTicker : public ValueTicker {
public:
    explicit VtFixedTicker(std::vector<double> levels) : levels_(std::move(levels)) {}
    std::vector<double> valueTicks(const ValueViewport& viewport, double size) const override;

private:
    std::vector<double> levels_;
};

// Round values whose labels, centred on the tick, stay inside the axis.
class VtEdgeSafeTicker : public ValueTicker {
public:
    explicit VtEdgeSafeTicker(double fontSize, double spacing = 26) : spacing_(spacing), fontSize_(fontSize) {}
    std::vector<double> valueTicks(const ValueViewport& viewport, double size) const override;
    void setFontSize(double size);
    double fontSize() const { return fontSize_; }

private:
    double halfHeight() const;
    double spacing_;
    double fontSize_;
    mutable std::optional<double> halfHeight_;
};

// At most one label per 100 px, none cut by the axis ends; unlabelled rows keep a tick.
class VtEdgePointTicker : public PointTicker {
public:
    VtEdgePointTicker(std::function<QString(int)> rowLabel, double fontSize)
        : rowLabel_(std::move(rowLabel)), fontSize_(fontSize) {}
    std::vector<int> pointTicks(const PointViewport& viewport, double size) const override;
    void setFontSize(double size);
    double fontSize() const { return fontSize_; }
    int cachedWidths() const { return static_cast<int>(widths_.size()); }

private:
    std::function<QString(int)> rowLabel_;
    double fontSize_;
    mutable QHash<QString, double> widths_;
};

// The value-axis labels drawn in the current paint, per axis area.
struct VtLabelRects {
    struct Record {
        QRectF axisArea;
        QRectF label;
    };
    std::vector<Record> tickLabels;
    void clear() { tickLabels.clear(); }
};

// Draws like the standard renderer and records every label it draws.
class VtRecordingValueAxisRender : public ValueAxisRenderer {
public:
    explicit VtRecordingValueAxisRender(VtLabelRects& rects) : rects_(rects) {}
    void render(ValueAxisPaint& p) override;

private:
    VtLabelRects& rects_;
};

// Keeps the crosshair's value label inside its pane's axis, clear of the
// neighbouring panes' tick labels.
class VtPanelInsetCrosshairRender : public CrosshairRenderer {
public:
    explicit VtPanelInsetCrosshairRender(const VtLabelRects& rects) : rects_(rects) {}
    void drawValueLabels(CrosshairPaint& p) override;
    double valueLabelCenter(const QRectF& axisArea, const ChartLabelStyle& style, const QString& text,
                            double y) const override;

    struct Bounds {
        std::optional<double> upper, lower;
    };
    Bounds boundsFor(const ChartPane& pane) const;
    static double insetToPanel(const QRectF& axisArea, std::optional<double> lower, const ChartLabelStyle& style,
                               const QString& text, std::optional<double> upper, double y);

private:
    const VtLabelRects& rects_;
    Bounds bounds_;
};

}  // namespace vt
