#pragma once
// Paints a chart with QPainter: the body (panes, grid, graphs, markers, axes) once
// per change into a cached layer, and the pointer layer (crosshair, handles) on top.

#include "kline/view/chart_model.h"

#include <QRegion>

class QPainter;

namespace vt {

struct ValueAxisPaint {
    QPainter& painter;
    const Chart& chart;
    const ChartPane& pane;
    const ValueAxis& axis;
    const ValueViewport& viewport;
    QRectF area;                        // the axis's own rectangle
    const std::vector<double>& ticks;  // values to label
    std::optional<ChartRange> highlight;
    std::vector<QRectF>* drawnLabels = nullptr;  // every label rectangle drawn, when set
};

class ValueAxisRenderer {
public:
    virtual ~ValueAxisRenderer() = default;
    // Axis line, ticks, tick labels (empty texts skipped) and the highlighted range
    // with a label at each end.
    virtual void render(ValueAxisPaint& p);
};

struct CrosshairPaint {
    QPainter& painter;
    const Chart& chart;
    QPointF position;
    const ChartPane& pane;  // the pane under the pointer
    int row = -1;           // the row under the pointer, -1 when none
};

class CrosshairRenderer {
public:
    virtual ~CrosshairRenderer() = default;
    // Lines, value highlights, then the value labels and the point label.
    virtual void render(CrosshairPaint& p);
    // The labels on the value axes of the pane under the pointer.
    virtual void drawValueLabels(CrosshairPaint& p);
    // Vertical centre of a value label: by default the pointer's y kept inside the axis.
    virtual double valueLabelCenter(const QRectF& axisArea, const ChartLabelStyle& style, const QString& text,
                                    double y) const;
    // Everything render() may touch for a pointer at `position`.
    virtual QRegion bounds(const Chart& chart, QPointF position) const;

protected:
    void drawPointLabel(CrosshairPaint& p);
};

// Something painted on the pointer layer besides the crosshair (readouts, hints).
class ChartOverlay {
public:
    virtual ~ChartOverlay() = default;
    // Where it paints now; empty when it paints nothing.
    virtual QRectF bounds() const = 0;
    virtual void paint(QPainter& p) = 0;
};

// A marker whose handles show (hovered or being dragged).
struct MarkerFocus {
    const ChartPane* pane = nullptr;
    const ChartGraph* graph = nullptr;
    std::shared_ptr<OverlayMarker> marker;
    explicit operator bool() const { return marker != nullptr; }
};

namespace chartpaint {

// The body: panes, grid, graphs, markers, axes. Runs the chart's pre-paint first.
void paintBody(QPainter& p, const Chart& chart, const MarkerFocus& dragged = {});
// The pointer layer.
void paintPointerLayer(QPainter& p, const Chart& chart, const MarkerFocus& focus);
QRegion pointerLayerBounds(const Chart& chart, const MarkerFocus& focus);

// Small helpers shared with custom renderers.
void drawLabel(QPainter& p, const QRectF& block, const QString& text, const ChartLabelStyle& style);
// A rounded, possibly translucent panel; rendered once per size and look, then
// blitted, since translucent anti-aliased fills are slow to rasterise every frame.
void drawPanel(QPainter& p, const QRectF& rect, const ChartPaint& paint, double radius);
void applyStroke(QPainter& p, const ChartPaint& paint);
// The rows a pointer x picks: the nearest row, or -1.
int rowAtX(const Chart& chart, const ChartPane& pane, double x);

}  // namespace chartpaint
}  // namespace vt
