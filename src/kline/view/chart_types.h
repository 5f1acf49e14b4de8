#pragma once
// Value types of the chart view: ranges, coordinates, paints and themes.

#include <QColor>
#include <QMarginsF>
#include <QPointF>
#include <QString>

#include <cmath>
#include <optional>
#include <vector>

namespace vt {

// A range of positions (points or values); valid when both ends are finite and end > start.
struct ChartRange {
    double start = 0;
    double end = 0;
    bool valid() const { return std::isfinite(start) && std::isfinite(end) && end > start; }
    double length() const { return end - start; }
    bool operator==(const ChartRange&) const = default;
};

// Where a marker point sits: a chart coordinate (point, value) in viewport units, or
// a position in pixels from the graph area's top-left corner (plus the label inset).
struct ChartCoord {
    enum class Kind { Chart, Position };
    Kind kind = Kind::Chart;
    double x = 0;  // point, or px
    double y = 0;  // value, or px
    static ChartCoord chart(double point, double value) { return {Kind::Chart, point, value}; }
    static ChartCoord position(double x, double y) { return {Kind::Position, x, y}; }
    bool isChart() const { return kind == Kind::Chart; }
    bool operator==(const ChartCoord&) const = default;
};

// Fill and stroke; an invalid colour draws nothing.
struct ChartPaint {
    QColor fill;
    QColor stroke;
    double strokeWidth = 1;
    std::vector<double> dash;  // on/off lengths in px; empty = solid
    bool hasFill() const { return fill.isValid() && fill.alpha() > 0; }
    bool hasStroke() const { return stroke.isValid() && stroke.alpha() > 0 && strokeWidth > 0; }
    bool operator==(const ChartPaint&) const = default;
};

// Chart text: size in px, colour, weight; the family list is the chart's fixed one.
struct ChartTextStyle {
    double size = 10;
    QColor color;
    int weight = 400;
    bool tabular = false;  // figures of equal width
    bool operator==(const ChartTextStyle&) const = default;
};

struct ChartLabelStyle {
    ChartTextStyle text;
    ChartPaint background;  // fill behind the text, optional frame
    QMarginsF padding;
    double radius = 0;
    std::optional<QPointF> offset;  // moves the anchor before alignment
    bool operator==(const ChartLabelStyle&) const = default;
};

struct ChartHandleStyle {
    double size = 6;  // circle diameter
    ChartPaint paint;
    bool operator==(const ChartHandleStyle&) const = default;
};

struct ChartHandles {
    ChartHandleStyle view, move, resize, align, reshape;
    static ChartHandles all(const ChartHandleStyle& s) { return {s, s, s, s, s}; }
    bool operator==(const ChartHandles&) const = default;
};

struct MarkerTheme {
    ChartPaint shape;
    std::optional<ChartLabelStyle> label;
    ChartHandles handles;
    bool operator==(const MarkerTheme&) const = default;
};

struct CandleTheme {
    ChartPaint rising;   // close at or above open
    ChartPaint falling;
    double barWidth = 0.72;  // fraction of a row
    bool operator==(const CandleTheme&) const = default;
};

struct BarTheme {
    ChartPaint above;  // value above the base
    ChartPaint below;
    double barWidth = 0.8;
    bool operator==(const BarTheme&) const = default;
};

struct LineTheme {
    ChartPaint line;  // stroke only; no stroke draws no line
    double pointRadius = 0;
    ChartPaint point;
    bool operator==(const LineTheme&) const = default;
};

struct GridTheme {
    ChartPaint line;
    QColor rangeFill;  // optional
    bool operator==(const GridTheme&) const = default;
};

struct AxisTheme {
    ChartPaint line;
    double tickLength = 4;
    ChartPaint tick;
    ChartLabelStyle label;
    double labelGap = 5;  // px between the axis line and its labels
    ChartPaint rangeHighlight;
};

struct CrosshairTheme {
    ChartPaint line;
    ChartLabelStyle label;
    double labelGap = 5;
};

struct SplitterTheme {
    ChartPaint line;
    ChartPaint handle;
    ChartPaint handleLine;
    double handleWidth = 30;
    double handleRadius = 4;
};

// Everything the chart draws without a theme of its own.
struct ChartViewTheme {
    AxisTheme axis;
    CrosshairTheme crosshair;
    ChartHandles handles;
    MarkerTheme marker;
    QColor background;  // optional
    ChartPaint pane;
    SplitterTheme splitter;
    MarkerTheme graph;
    GridTheme grid;
    CandleTheme candle;
    BarTheme bar;
    LineTheme line;
    MarkerTheme area;
    ChartTextStyle placeholder{13, QColor(), 400, false};  // the empty chart's message; no colour, none
    double valueAxisWidth = 64;
    double pointAxisHeight = 24;
};

}  // namespace vt
