#pragma once
// The model and controller of one candlestick chart: its data source, its chart
// with ten panes, the view settings, marks, hover, selection and drill state.

#include "kline/chart/chart_ids.h"
#include "kline/chart/chart_theme.h"
#include "kline/chart/vt_cursor_readout.h"
#include "kline/model/extra_metric.h"
#include "kline/model/indicator_params.h"
#include "kline/model/kline_bar.h"
#include "kline/model/position_mark.h"
#include "kline/model/vt_period.h"
#include "state/listenable.h"

#include <QPointF>
#include <QRectF>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace vt {

class RevealDataSource;

// Sub panes and the volume pane that fit the view height.
struct VtPaneFit {
    int subs = 0;
    bool volume = false;
    bool operator==(const VtPaneFit&) const = default;
};

// The shown pane under a position.
struct VtPaneHit {
    QRectF area;
    bool isPrice = false;
    QString paneId;
};

// Notifies at once, or right after the frame when asked while one is built,
// laid out or painted.
class VtBump : public Listenable {
public:
    ~VtBump() override;
    void bump();
    // Also drops a notification still waiting for the end of a frame.
    void dispose() override;

private:
    std::shared_ptr<bool> gone_ = std::make_shared<bool>(false);
};

// What the chart is told to show, read whole through VtChartController::settings().
// The period and the indicator parameters live with the data (period(), source()).
struct VtChartSettings {
    VtCandleStyle candleStyle = VtCandleStyle::solid;
    VtChartMode mode = VtChartMode::candle;
    VtPriceAxis priceAxis = VtPriceAxis::normal;
    std::set<VtOverlay> overlays{VtOverlay::ma};
    std::set<VtSubIndicator> subs;
    // The periods the game offers; setPeriod keeps to them.
    std::vector<VtPeriod> periods{VtPeriod::day, VtPeriod::week, VtPeriod::month};
    std::optional<VtExtraMetric> extraMetric;
    VtPositionMarks positionMarks;
    std::vector<VtStrategyMark> strategyMarks;
    // The newest bars the high and low labels leave out.
    int tailBars = 0;

    bool operator==(const VtChartSettings&) const = default;
};

class VtChartController {
public:
    explicit VtChartController(std::vector<KlineBar> initialBars = {});
    ~VtChartController();
    VtChartController(const VtChartController&) = delete;
    VtChartController& operator=(const VtChartController&) = delete;

    // Settings.
    const VtChartSettings& settings() const { return settings_; }
    void applyPrefs(VtCandleStyle candleStyle, VtChartMode mode, const std::set<VtOverlay>& overlays,
                    const VtIndicatorParams& params, VtPeriod period, VtPriceAxis priceAxis,
                    const std::set<VtSubIndicator>& subs);
    void setOverlays(const std::set<VtOverlay>& overlays);
    void setSubIndicators(const std::set<VtSubIndicator>& subs);
    void setPriceAxis(VtPriceAxis axis);
    void setCandleStyle(VtCandleStyle style);
    void setChartMode(VtChartMode mode);
    void setParams(const VtIndicatorParams& params);
    void setPeriod(VtPeriod period);
    void setPeriods(const std::vector<VtPeriod>& periods);
    void setWarmup(const std::vector<KlineBar>& bars);
    void setExtraMetric(const std::optional<VtExtraMetric>& metric);
    void setMinuteDays(const std::vector<bool>& days);
    void setPositionMarks(const VtPositionMarks& marks);
    void setStrategyMarks(const std::vector<VtStrategyMark>& marks);
    void setTailBars(int n);

    // Data.
    void reset(const std::vector<KlineBar>& bars);
    int reveal(const std::vector<KlineBar>& bars);
    void fitAll();
    void applyTheme(const VtPalette& theme);
    void dispose();

    // Every change the view, legends and readouts rebuild on.
    Listenable& dataChanges() { return *dataChanges_; }
    int revealedRows() const;
    int revealedCount() const;
    bool hasVolume() const;
    int hiddenSubCount() const;
    bool volumeHiddenForRoom() const;
    VtPeriod period() const;
    RevealDataSource& source() const { return *source_; }

    // Hover, selection and drill.
    void selectBar(std::optional<int> row);
    ValueListenable<std::optional<int>>& selectedRow() { return selectedRow_; }
    void setDrillSpan(int row);
    void clearDrill();
    const std::optional<std::pair<int, int>>& drillSpan() const { return drillSpan_; }
    ValueListenable<std::optional<QString>>& drillHint() { return drillHint_; }
    std::optional<int> drillRow() const;
    bool hasIntradayAt(int row) const;
    std::optional<int> sessionRowOf(int row) const;
    std::optional<int> rowAtPosition(QPointF position) const;
    std::optional<int> hoverRowAt(QPointF position) const;
    std::optional<VtPaneHit> paneAtPosition(QPointF position) const;
    void setHoverRow(std::optional<int> row);
    const std::optional<int>& hoverRow() const { return hoverRow_; }
    // Where the mouse pointer is over the chart, none when it is elsewhere.
    void setHoverPosition(std::optional<QPointF> position) { hoverPosition_.setValue(position); }
    ValueListenable<std::optional<QPointF>>& hoverPosition() { return hoverPosition_; }

    // The player's drawings (drawings.cpp).
    void beginDraw(VtDrawTool tool);
    void cancelDraw();
    bool feedDrawPoint(QPointF position);
    void updateDrawPreview(QPointF position);
    void addRefLine(double price);
    void addTrendLine();
    void addFib();
    void undoRefLine();
    void clearRefLines();
    int refLineCount() const;
    // The tool being drawn with and the points placed so far.
    const std::optional<VtDrawTool>& drawTool() const { return drawTool_; }
    const std::vector<ChartCoord>& drawPoints() const { return drawPoints_; }
    // The number the next drawing takes.
    int refSeq() const { return refSeq_; }
    // Per drawing: the raw bar under each of its points, so it stays on its bars when
    // the period changes.
    const std::map<QString, std::vector<int>>& drawingAnchors() const { return drawingAnchors_; }

    // What lies under the cursor (vt_cursor_readout.cpp).
    std::optional<VtBarReadout> readout() const;
    std::vector<VtLegendEntry> legendEntries(const VtPalette& theme) const;
    std::optional<std::vector<VtPaneReadoutLine>> paneReadoutRows(const QString& paneId, const VtPalette& theme) const;

    static QString formatAxisLevel(double value, int precision) { return vtFormatAxisLevel(value, precision); }
    static QString drillHintFor(int first, int last, VtPeriod period, int warmupBars);

    // The view's side: build once, report the height on every layout.
    std::shared_ptr<Chart> buildChart(const VtPalette& theme);
    void onChartBuilt();
    void setViewHeight(double height);
    // The view's UI scale; applyTheme brings the chart's look to it.
    void setUiScale(double scale) { uiScale_ = scale; }
    std::pair<int, int> visibleRows(const Chart& chart) const;
    int tailStartRow() const;
    ChartGraph* candleGraph() const;
    VtPaneFit fit() const;
    std::vector<VtSubIndicator> effectiveSubs() const;
    std::vector<VtSubIndicator> orderedSubs() const;
    // Price axis text: the price, or the change from the first revealed close.
    QString formatPrice(double value, int precision) const;

    // What the view, the marks and the readouts read.
    const std::shared_ptr<Chart>& chart() const { return chart_; }
    const std::optional<VtPalette>& theme() const { return theme_; }
    double uiScale() const { return uiScale_; }
    const std::optional<double>& viewHeight() const { return viewHeight_; }
    // The fit the panes were last laid out for.
    const std::optional<VtPaneFit>& lastFit() const { return lastFit_; }
    // The value-axis labels of the last paint.
    const VtLabelRects& labelRects() const { return labelRects_; }

private:
    friend class VtDragHandler;

    void applyVisibility();
    void applyCandleStyle();
    void rescaleAll(Chart& chart, bool follow = false);
    void rescaleVisiblePanels(Chart& chart);
    void applyFitAll(Chart& chart);
    void applyPointAxis(Chart& chart);
    void watchViewPort(Chart& chart);
    void unwatchViewPort();
    void onViewPortChanged(Chart* chart);
    void applyMarks();
    void applyChrome();
    void remapDrawings();
    // The drawings take the look of the current theme and UI scale.
    void restyleDrawings();
    // drawings.cpp: the graph that holds them, and adding one.
    ChartGraph* drawGraph() const;
    QString takeDrawingId();
    void addDrawing(ChartGraph& graph, std::shared_ptr<OverlayMarker> marker);
    void afterDraw();
    std::shared_ptr<ChartPane> linePanel(const VtPalette& theme, VtPane pane, std::vector<double> levels,
                                         std::vector<VtSeries> lines, int precision = 1,
                                         std::optional<double> fixedStart = {}, std::optional<double> fixedEnd = {},
                                         ValueFormatter formatter = nullptr);
    PointAxis& pointAxis();
    VtEdgeSafeTicker& volumeValueTicker();
    std::shared_ptr<VtRecordingValueAxisRender> axisRender();
    // Post-frame work runs only while this controller lives.
    void afterFrame(std::function<void()> fn);

    VtChartSettings settings_;
    std::shared_ptr<Chart> chart_;
    VtLabelRects labelRects_;
    std::optional<VtPalette> theme_;
    double uiScale_ = 1;
    std::map<QString, std::vector<int>> drawingAnchors_;
    std::optional<double> viewHeight_;
    std::optional<VtPaneFit> lastFit_;
    std::shared_ptr<std::vector<QString>> priceScaleKeys_ = vtSeriesKeys({kSeriesHigh, kSeriesLow});
    std::optional<std::pair<int, int>> drillSpan_;
    ValueNotifier<std::optional<QString>> drillHint_;
    ValueNotifier<std::optional<int>> selectedRow_;
    std::optional<std::pair<int, int>> lastVisibleRows_;
    std::optional<std::pair<qint64, qint64>> lastPriceRange_;
    VtBump bump_;
    ValueNotifier<std::optional<QPointF>> hoverPosition_;
    std::optional<int> hoverRow_;
    bool refitScheduled_ = false;
    bool fitAllMode_ = false;
    std::optional<VtDrawTool> drawTool_;
    std::vector<ChartCoord> drawPoints_;
    int refSeq_ = 0;

    std::unique_ptr<RevealDataSource> source_;
    std::unique_ptr<Listenable> dataChanges_;
    std::shared_ptr<VtRecordingValueAxisRender> axisRender_;
    std::shared_ptr<PointAxis> pointAxis_;
    std::shared_ptr<VtEdgeSafeTicker> volumeValueTicker_;
    std::shared_ptr<VtEdgePointTicker> pointTicker_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<ListenerHandle> viewportListeners_;
};

// UI scale from the window's logical width: 1 up to 1440, 1.22 from 2560, smooth between.
double vtChartUiScale(double windowWidth);

}  // namespace vt
