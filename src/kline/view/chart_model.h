#pragma once
// The headless chart: panes, graphs, axes, markers, layout, hit tests and
// coordinate conversion. Painting lives in the renderer; nothing here needs a screen.

#include "kline/view/chart_types.h"
#include "kline/view/viewport.h"

#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vt {

class ChartDataSource;
class ValueTicker;
class PointTicker;
class ValueAxisRenderer;
class CrosshairRenderer;
class OverlayMarker;

// ---- markers ---------------------------------------------------------------

enum class MarkerKind { Line, Label, Polyline, Retracement, Dot };
enum class MarkerPointer { Default, Ignore };

struct MarkerRays {
    bool left = false, right = false, top = false, bottom = false;
};

struct DragUpdate {
    QPointF position;
    double scale = 1;
    double verticalScale = 1;
};

struct DragSession {
    std::function<void(const DragUpdate&)> update;
    std::function<void()> end;
};

// Takes over a drag that starts on its marker, or declines it.
class MarkerDragHandler {
public:
    virtual ~MarkerDragHandler() = default;
    virtual std::optional<DragSession> tryScale(const QRectF& area, OverlayMarker& marker,
                                                PointViewport& pointViewport, QPointF position,
                                                ValueViewport& valueViewport) = 0;
};

class OverlayMarker {
public:
    static std::shared_ptr<OverlayMarker> line(QString id, ChartCoord at, MarkerRays rays, MarkerTheme theme);
    static std::shared_ptr<OverlayMarker> horizontalLine(QString id, ChartCoord at, MarkerTheme theme);
    static std::shared_ptr<OverlayMarker> verticalLine(QString id, ChartCoord at, MarkerTheme theme);
    // alignment (ax, ay) in -1..1: (0, 1) puts the block under the anchor, (1, 0) right of it.
    static std::shared_ptr<OverlayMarker> label(QString id, QString text, ChartCoord at, QPointF alignment,
                                                MarkerTheme theme);
    static std::shared_ptr<OverlayMarker> polyline(QString id, std::vector<ChartCoord> points, MarkerTheme theme);
    static std::shared_ptr<OverlayMarker> retracement(QString id, ChartCoord start, ChartCoord end,
                                                      std::vector<double> levels, MarkerTheme theme);
    // size is in value units of the marker's viewport; the view draws it at a readable size.
    static std::shared_ptr<OverlayMarker> dot(QString id, ChartCoord at, double size, MarkerTheme theme);

    QString id;
    MarkerKind kind = MarkerKind::Label;
    std::vector<ChartCoord> coords;  // key coordinates
    QString text;
    QPointF alignment;
    MarkerRays rays;
    std::vector<double> levels;
    double size = 0;
    MarkerTheme theme;
    MarkerPointer pointer = MarkerPointer::Default;
    std::shared_ptr<MarkerDragHandler> dragHandler;
};

using MarkerList = std::vector<std::shared_ptr<OverlayMarker>>;

// ---- graphs ----------------------------------------------------------------

enum class GraphKind { Candle, Bar, Line, ReferenceGrid };

class ChartGraph {
public:
    // keys: open, high, low, close.
    static std::shared_ptr<ChartGraph> candle(QString id, QString viewport, std::vector<QString> keys,
                                              std::optional<CandleTheme> theme = {});
    static std::shared_ptr<ChartGraph> bar(QString id, QString viewport, QString key,
                                           std::optional<BarTheme> theme = {});
    static std::shared_ptr<ChartGraph> line(QString id, QString viewport, QString key,
                                            std::optional<LineTheme> theme = {});
    static std::shared_ptr<ChartGraph> referenceGrid(QString id, QString viewport,
                                                     std::shared_ptr<const ValueTicker> levels,
                                                     std::optional<GridTheme> theme = {});

    QString id;
    GraphKind kind = GraphKind::Line;
    QString viewportId;
    std::vector<QString> keys;
    std::vector<QString> crosshairKeys;  // values the crosshair points out at the hovered row
    bool visible = true;
    double base = 0;  // bars grow from here
    std::shared_ptr<const ValueTicker> levels;
    std::optional<CandleTheme> candleTheme;
    std::optional<BarTheme> barTheme;
    std::optional<LineTheme> lineTheme;
    std::optional<GridTheme> gridTheme;
    MarkerList markers;

    OverlayMarker* marker(const QString& id) const;
    // Removes markers the predicate picks; returns how many went.
    int removeMarkersIf(const std::function<bool(const OverlayMarker&)>& pred);

    // Columns of keys, resolved once per data source (keys never change meaning).
    const std::vector<int>& columns(const ChartDataSource& source) const;
    const std::vector<int>& crosshairColumns(const ChartDataSource& source) const;

private:
    mutable const ChartDataSource* resolvedFor_ = nullptr;
    mutable std::vector<int> columns_, crosshairColumns_;
    mutable size_t resolvedKeys_ = 0, resolvedCrosshairKeys_ = 0;
};

// ---- axes and panes ----------------------------------------------------------

using ValueFormatter = std::function<QString(double value, int precision)>;
QString defaultValueText(double value, int precision);

struct ValueAxis {
    QString viewportId;
    std::shared_ptr<const ValueTicker> ticker;  // none: the chart's standard ticker
    ValueFormatter formatter;                   // none: fixed decimals of the viewport
    std::shared_ptr<ValueAxisRenderer> renderer;  // none: the chart's standard renderer
    QString format(double value, int precision) const {
        return formatter ? formatter(value, precision) : defaultValueText(value, precision);
    }
};

struct PointAxis {
    std::shared_ptr<const PointTicker> ticker;
    std::function<QString(int row)> label;  // none: the data source's point label
    double height = 24;
};

class ChartPane {
public:
    ChartPane(QString id, double heightWeight) : id(std::move(id)), heightWeight(heightWeight) {}

    QString id;
    double heightWeight;
    bool visible = true;
    std::vector<std::shared_ptr<ValueViewport>> valueViewports;
    std::vector<std::shared_ptr<ValueAxis>> valueAxes;
    std::vector<std::shared_ptr<ChartGraph>> graphs;
    std::shared_ptr<PointAxis> pointAxis;

    bool shown() const { return visible && heightWeight > 0; }
    ValueViewport* valueViewport(const QString& id) const;
    ChartGraph* graph(const QString& id) const;

    // Filled by the chart's layout.
    QRectF rect;
    QRectF graphArea;
    QRectF pointAxisArea;
    std::vector<QRectF> valueAxisAreas;
    bool layoutReady = false;
};

using PaneList = std::vector<std::shared_ptr<ChartPane>>;

// ---- the chart -------------------------------------------------------------------

// What the chart asks of the view that shows it.
class ChartHost {
public:
    virtual ~ChartHost() = default;
    // The drawn chart changed; relayout when pane sizes may have changed.
    virtual void chartNeedsPaint(bool relayout) = 0;
    // Only the pointer layer (crosshair, handles) changed.
    virtual void chartOverlayChanged() = 0;
};

struct ChartSetup {
    std::shared_ptr<CrosshairRenderer> crosshair;  // none: the standard crosshair
    ChartDataSource* source = nullptr;             // not owned
    PaneList panes;
    std::shared_ptr<PointViewport> pointViewport;
    ChartViewTheme theme;
    std::function<void()> prePaint;  // runs before every paint of the chart body
    QString noDataText;              // centred in the first shown pane while there are no rows
};

class Chart {
public:
    explicit Chart(ChartSetup setup);
    ~Chart();
    Chart(const Chart&) = delete;
    Chart& operator=(const Chart&) = delete;

    ChartDataSource* dataSource() const { return source_; }
    const QString& noDataText() const { return noDataText_; }
    // Lets go of the data source and stops drawing; for owners that go away while a
    // view may still hold the chart.
    void dispose();
    bool disposed() const { return disposed_; }
    const PaneList& panes() const { return panes_; }
    ChartPane* pane(const QString& id) const;
    PointViewport& pointViewport() const { return *pointViewport_; }
    const ChartViewTheme& theme() const { return theme_; }
    void setTheme(ChartViewTheme theme);
    CrosshairRenderer& crosshairRenderer() const { return *crosshair_; }
    int rowCount() const;

    // Painting requests; coalesced by the view into one frame.
    void setHost(ChartHost* host) { host_ = host; }
    ChartHost* host() const { return host_; }
    void repaint(bool relayout = false);
    void repaintOverlay();
    // The view calls these around a paint.
    void runPrePaint() const;
    quint64 revision() const { return revision_; }  // moves on every repaint request

    // Layout.
    void setSize(QSizeF size);
    QSizeF size() const { return size_; }
    void ensureLayout() const;
    double valueAxisColumnWidth() const;

    // Scaling.
    // Turns point auto-scaling on and applies its range, measured on `pane`.
    void resetPointAutoScale(const ChartPane& pane);
    // Re-fits every auto-scaling value viewport of the shown panes to the visible rows.
    void rescaleValueViewports();
    // Rows inside the point viewport, clamped to the data: (0, -1) when none.
    std::pair<int, int> visibleRows() const;

    // Conversions (screen positions are local to the view).
    QPointF screenPosition(const ChartPane& pane, const ValueViewport& viewport, const ChartCoord& c) const;
    std::optional<ChartCoord> chartCoordAt(const ChartPane& pane, const ValueViewport& viewport, QPointF p) const;
    double pointAtX(const ChartPane& pane, double x) const;

    // Hit tests.
    ChartPane* paneAt(QPointF p) const;  // shown pane whose graph area holds p
    struct AxisHit {
        ChartPane* pane;
        int axis;
    };
    std::optional<AxisHit> valueAxisAt(QPointF p) const;
    ChartPane* pointAxisAt(QPointF p) const;
    // Index (in panes()) of the shown pane right above the splitter at p.
    std::optional<int> splitterAt(QPointF p) const;
    struct MarkerHit {
        ChartPane* pane;
        ChartGraph* graph;
        std::shared_ptr<OverlayMarker> marker;
    };
    // The top-most marker under p that answers the pointer.
    std::optional<MarkerHit> markerAt(QPointF p) const;

    // Marker geometry as drawn.
    static QRectF blockAt(QPointF anchor, QSizeF size, QPointF alignment);
    static QSizeF labelSize(const QString& text, const ChartLabelStyle& style);
    QRectF labelRect(const ChartPane& pane, const ChartGraph& graph, const OverlayMarker& marker) const;
    const ChartLabelStyle& labelStyleOf(const OverlayMarker& marker) const;
    static constexpr QPointF kPositionInset{8, 2};

    // The pointer, for the crosshair; none when it is away.
    const std::optional<QPointF>& crosshairPosition() const { return crosshairPos_; }
    void setCrosshairPosition(std::optional<QPointF> p);
    bool crosshairEnabled = true;

    // Point-axis labels of the last body paint, so the crosshair's label can blank
    // the ones it would overlap.
    std::vector<QRectF>& pointLabelRects() const { return pointLabelRects_; }

private:
    void onPointViewportChanged();
    void onDataChanged();
    void layoutNow() const;
    const ChartPane* firstShownPane() const;

    ChartDataSource* source_;
    PaneList panes_;
    std::shared_ptr<PointViewport> pointViewport_;
    std::shared_ptr<CrosshairRenderer> crosshair_;
    ChartViewTheme theme_;
    std::function<void()> prePaint_;
    QString noDataText_;
    ChartHost* host_ = nullptr;
    QSizeF size_;
    mutable bool layoutDirty_ = true;
    mutable std::vector<double> layoutSignature_;
    mutable QSizeF laidOutSize_;
    quint64 revision_ = 0;
    ListenerHandle sourceListener_;
    ListenerHandle pointListener_;
    bool rescaling_ = false;
    std::optional<QPointF> crosshairPos_;
    bool disposed_ = false;
    mutable std::vector<QRectF> pointLabelRects_;
};

}  // namespace vt
