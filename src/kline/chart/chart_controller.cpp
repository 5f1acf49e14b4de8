/*
 * Owns the bar source, the settings and the chart, and keeps the three in step. A setter stores
 * its value and then runs the apply steps it affects; applyVisibility and applyCandleStyle return
 * early until a chart exists, and buildChart runs them at its end, so settings may be given before
 * the build. The view height flows through fit into pane weights, and viewport changes come back
 * through onViewPortChanged. Work that has to wait for the current frame goes through afterFrame,
 * whose callbacks are dropped once dispose has run.
 */
#include "kline/chart/chart_controller.h"

#include "kline/chart/reveal_source.h"
#include "kline/view/frame.h"

#include <algorithm>
#include <cmath>

namespace vt {
namespace {

// Which chosen sub panes survive when room is short.
const VtSubIndicator kPriority[] = {VtSubIndicator::macd, VtSubIndicator::kdj, VtSubIndicator::rsi,
                                    VtSubIndicator::extra, VtSubIndicator::wr, VtSubIndicator::cci,
                                    VtSubIndicator::bias, VtSubIndicator::atr};

}  // namespace

// ---- deferred notifier --------------------------------------------------------

VtBump::~VtBump() { *gone_ = true; }

// Notifies at once outside a frame and after the frame inside one, so that listeners do not run in
// the middle of layout or painting.
void VtBump::bump() {
    if (disposed()) return;
    if (frame::inFrame()) {
        // Each call inside a frame schedules its own notification.
        std::shared_ptr<bool> gone = gone_;
        // The callback keeps its own reference to the flag, because this object may be destroyed
        // before the frame ends; it touches the object only while the flag is still false.
        frame::addPostFrameCallback([this, gone] {
            if (!*gone) notifyListeners();
        });
        return;
    }
    notifyListeners();
}

void VtBump::dispose() {
    *gone_ = true;
    Listenable::dispose();
}

// ---- construction ---------------------------------------------------------------

VtChartController::VtChartController(std::vector<KlineBar> initialBars)
    : source_(std::make_unique<RevealDataSource>()) {
    // Merging the two lets a change of settings reach the same listeners as a change of data. The
    // source must exist by now, since its address is taken.
    dataChanges_ = Listenable::merge({source_.get(), &bump_});
    if (!initialBars.empty()) source_->reset(initialBars);
}

VtChartController::~VtChartController() { dispose(); }

// The callback holds only a weak reference to alive_, and dispose clears the flag, so fn may
// capture this without outliving the controller's use.
void VtChartController::afterFrame(std::function<void()> fn) {
    std::weak_ptr<bool> alive = alive_;
    frame::addPostFrameCallback([alive, fn = std::move(fn)] {
        if (auto a = alive.lock(); a && *a) fn();
    });
}

void VtChartController::dispose() {
    // The destructor calls this again after an explicit dispose, so a second run must do nothing.
    if (!*alive_) return;
    *alive_ = false;
    // Views and readouts may outlive this call; none of them hears from it again.
    hoverPosition_.dispose();
    drillHint_.dispose();
    bump_.dispose();
    // Viewport listeners go before the chart they listen to, and the source goes last because the
    // chart was set up with a plain pointer to it.
    unwatchViewPort();
    if (chart_) {
        chart_->dispose();
        chart_.reset();
    }
    source_->dispose();
}

// ---- settings -------------------------------------------------------------------

void VtChartController::applyPrefs(VtCandleStyle candleStyle, VtChartMode mode, const std::set<VtOverlay>& overlays,
                                   const VtIndicatorParams& params, VtPeriod period, VtPriceAxis priceAxis,
                                   const std::set<VtSubIndicator>& subs) {
    setOverlays(overlays);
    setSubIndicators(subs);
    setPriceAxis(priceAxis);
    setCandleStyle(candleStyle);
    setParams(params);
    setPeriod(period);
    // The mode comes last: setPriceAxis and setCandleStyle both switch timeshare back to candle
    // mode, so a timeshare mode set before them would be undone.
    setChartMode(mode);
}

void VtChartController::setOverlays(const std::set<VtOverlay>& o) {
    settings_.overlays = o;
    applyVisibility();
}

void VtChartController::setSubIndicators(const std::set<VtSubIndicator>& s) {
    settings_.subs = s;
    // The value none is not a pane, so a set holding just that becomes an empty choice.
    settings_.subs.erase(VtSubIndicator::none);
    applyVisibility();
    applyChrome();
}

void VtChartController::setPriceAxis(VtPriceAxis axis) {
    // Picking an axis also leaves timeshare, so the same axis is still a change while that mode is
    // on. With normal stored and timeshare showing, choosing normal brings the candles back.
    if (axis == settings_.priceAxis && settings_.mode != VtChartMode::timeshare) return;
    settings_.priceAxis = axis;
    if (settings_.mode == VtChartMode::timeshare) {
        settings_.mode = VtChartMode::candle;
        applyCandleStyle();
    }
    if (chart_) chart_->repaint(false);
    bump_.bump();
}

void VtChartController::setCandleStyle(VtCandleStyle style) {
    // As with the price axis, picking the stored style again counts as a change in timeshare,
    // because it ends that mode.
    if (style == settings_.candleStyle && settings_.mode != VtChartMode::timeshare) return;
    settings_.candleStyle = style;
    if (settings_.mode == VtChartMode::timeshare) settings_.mode = VtChartMode::candle;
    applyCandleStyle();
    bump_.bump();
}

void VtChartController::setChartMode(VtChartMode m) {
    if (m == settings_.mode) return;
    settings_.mode = m;
    applyCandleStyle();
    // Timeshare adds the average series to the price scale, so the scale keys are rebuilt along
    // with the style.
    applyVisibility();
}

void VtChartController::setParams(const VtIndicatorParams& params) {
    if (params == source_->params()) return;
    source_->setParams(params);
    applyChrome();
}

void VtChartController::setPeriod(VtPeriod p) {
    p = within(p, settings_.periods);
    // The comparison uses the value that within returned, so a request it turns into the current
    // period changes nothing.
    if (p == source_->period()) return;
    // The drill span is counted in day bars, so it survives a switch to day and is dropped for the
    // other periods.
    if (p != VtPeriod::day) clearDrill();
    // Row numbers belong to one period; the same number would mark a different bar once the source
    // has changed.
    selectBar(std::nullopt);
    source_->setPeriod(p);
    // From here on the rows are those of the new period, so these steps must follow the source's
    // change.
    remapDrawings();
    applyMarks();
    applyChrome();
    if (chart_) rescaleAll(*chart_);
    bump_.bump();
}

void VtChartController::setPeriods(const std::vector<VtPeriod>& p) {
    // An empty list is ignored and the earlier choice of periods stays in force.
    if (p.empty()) return;
    settings_.periods = p;
    // Passes the current period through within again, now against the new list; if it comes back
    // the same, setPeriod does nothing more.
    setPeriod(source_->period());
}

void VtChartController::setWarmup(const std::vector<KlineBar>& bars) { source_->setWarmup(bars); }

void VtChartController::setExtraMetric(const std::optional<VtExtraMetric>& metric) {
    if (metric == settings_.extraMetric) return;
    settings_.extraMetric = metric;
    source_->setExtraMetric(metric);
    // The extra pane counts as chosen only while a metric is set, so gaining or losing one can
    // change which panes fit.
    applyVisibility();
    applyChrome();
}

void VtChartController::setMinuteDays(const std::vector<bool>& days) {
    if (source_->minuteDays() && *source_->minuteDays() == days) return;
    source_->setMinuteDays(days);
    applyMarks();
}

void VtChartController::setPositionMarks(const VtPositionMarks& marks) {
    if (marks == settings_.positionMarks) return;
    settings_.positionMarks = marks;
    applyMarks();
    applyChrome();
}

void VtChartController::setStrategyMarks(const std::vector<VtStrategyMark>& marks) {
    if (marks == settings_.strategyMarks) return;
    settings_.strategyMarks = marks;
    applyMarks();
}

void VtChartController::setTailBars(int n) {
    // A negative count is taken as 0, for which tailStartRow returns the row count, so no row
    // belongs to the tail.
    n = std::max(n, 0);
    if (n == settings_.tailBars) return;
    settings_.tailBars = n;
    applyChrome();
}

// ---- data -------------------------------------------------------------------------

void VtChartController::reset(const std::vector<KlineBar>& bars) {
    selectBar(std::nullopt);
    source_->reset(bars);
    // Whether volume has room depends on the bars having volume at all, so new data can change the
    // fit with no change in height. When the volume answer is the same, the pane weights are left
    // alone.
    if (!lastFit_ || lastFit_->volume != fit().volume) applyVisibility();
    // These settings describe the old bars. They are written directly instead of through their
    // setters so that the marks and chrome are applied once, below, after all of them are cleared.
    settings_.positionMarks = VtPositionMarks{};
    settings_.tailBars = 0;
    settings_.strategyMarks.clear();
    clearDrill();
    applyMarks();
    applyChrome();
    clearRefLines();
    if (!chart_) return;
    // New data starts from the automatic position even if auto scaling had been turned off for the
    // old bars.
    rescaleAll(*chart_, true);
    // The rescale is repeated once the frame is over and the panes have their sizes. The captured
    // pointer is only compared, never followed, so a chart replaced in the meantime is left alone.
    Chart* captured = chart_.get();
    afterFrame([this, captured] {
        if (chart_.get() == captured) rescaleAll(*chart_);
    });
}

int VtChartController::reveal(const std::vector<KlineBar>& bars) {
    const int added = source_->appendBars(bars);
    // The source's count goes back to the caller either way, but with nothing added or no chart
    // there is nothing to rescale.
    if (added <= 0 || !chart_) return added;
    if (!lastFit_ || lastFit_->volume != fit().volume) applyVisibility();
    // Passing true resets the point scaling on each reveal, even after auto scaling was turned
    // off, unless fit-all mode is on.
    rescaleAll(*chart_, true);
    applyChrome();
    return added;
}

void VtChartController::fitAll() {
    // The mode stays on: later calls of rescaleAll fit all bars again, and a chart built after
    // this call is fitted through onChartBuilt.
    fitAllMode_ = true;
    if (chart_) applyFitAll(*chart_);
}

void VtChartController::applyTheme(const VtPalette& t) {
    // Without a chart the palette need not be kept, because buildChart is given one and stores it.
    if (!chart_) return;
    theme_ = t;
    chart_->setTheme(buildChartTheme(t, uiScale_));
    // The axes share these tickers, so a new font size reaches the built chart without new axes.
    // pointTicker_ is set whenever a chart exists, because buildChart calls pointAxis first.
    pointTicker_->setFontSize(10 * uiScale_);
    volumeValueTicker().setFontSize(10 * uiScale_);
    if (ChartPane* price = chart_->pane(vtPaneId(VtPane::price))) {
        for (const auto& g : price->graphs) {
            if (!g->id.startsWith(vtid::kSarPrefix)) continue;
            // The graph's id is the prefix followed by the series key, so its ending tells which
            // of the two series sets the colour.
            const VtSeries series = g->id.endsWith(vtSeriesKey(kSeriesSarUp)) ? kSeriesSarUp : kSeriesSarDown;
            const QColor c = vtSeriesColor(t, series);
            // These are the same values as in buildChart; if one place changes alone, a theme
            // change alters the look of the graph.
            g->lineTheme = LineTheme{ChartPaint{}, 1.8, ChartPaint{c, c, 0.5, {}}};
        }
    }
    applyCandleStyle();
    applyMarks();
    applyChrome();
    restyleDrawings();
}

int VtChartController::revealedRows() const { return source_->rowCount(); }
int VtChartController::revealedCount() const { return source_->barCount(); }
bool VtChartController::hasVolume() const { return source_->hasVolume(); }
VtPeriod VtChartController::period() const { return source_->period(); }

int VtChartController::hiddenSubCount() const {
    // Counts the panes that are chosen and usable but have no room: with four of them and a fit of
    // two, the result is 2.
    return std::clamp(static_cast<int>(effectiveSubs().size()) - fit().subs, 0, 99);
}

bool VtChartController::volumeHiddenForRoom() const { return hasVolume() && !fit().volume; }

// ---- formatting -----------------------------------------------------------------

QString VtChartController::formatPrice(double value, int precision) const {
    const double base = source_->axisBase();
    // Percentages are used in timeshare and on an axis other than normal, but only against a base
    // above zero; the negated test also sends a NaN base to plain prices. With a base of 10, a
    // value of 10.25 reads +2.5%.
    if ((settings_.mode != VtChartMode::timeshare && settings_.priceAxis == VtPriceAxis::normal) || !(base > 0))
        return QString::number(value, 'f', std::clamp(precision, 0, 12));
    double p = (value / base - 1) * 100;
    if (p == 0) p = 0;  // no "-0.0%"
    return (p >= 0 ? QStringLiteral("+") : QString()) + QString::number(p, 'f', 1) + QStringLiteral("%");
}

// Grows from 1 at a width of 1440 to 1.22 at 2560 along a smoothstep curve, so the scale has no
// kink at either end. A width of 2000 gives t = 0.5, the curve also gives 0.5, and the result is
// 1.11.
double vtChartUiScale(double w) {
    if (w <= 1440) return 1;
    if (w >= 2560) return 1.22;
    const double t = (w - 1440) / 1120;
    return 1 + 0.22 * t * t * (3 - 2 * t);
}

// ---- panes ----------------------------------------------------------------------

PointAxis& VtChartController::pointAxis() {
    // One axis object is made on first use and then handed from pane to pane by applyPointAxis, so
    // its ticker keeps the font size that applyTheme sets.
    if (!pointAxis_) {
        pointAxis_ = std::make_shared<PointAxis>();
        const RevealDataSource* src = source_.get();
        // Past the newest bar there is no bar, so no bar number: numbering those slots
        // by position would skip ahead by the warm-up's length.
        auto label = [src](int row) {
            return row >= 0 && row < src->rowCount() ? src->pointLabelAt(row) : QString();
        };
        pointTicker_ = std::make_shared<VtEdgePointTicker>(label, 10 * uiScale_);
        pointAxis_->ticker = pointTicker_;
        pointAxis_->label = label;
        pointAxis_->height = 24;
    }
    return *pointAxis_;
}

VtEdgeSafeTicker& VtChartController::volumeValueTicker() {
    if (!volumeValueTicker_) volumeValueTicker_ = std::make_shared<VtEdgeSafeTicker>(10 * uiScale_, 26);
    return *volumeValueTicker_;
}

std::shared_ptr<VtRecordingValueAxisRender> VtChartController::axisRender() {
    // One renderer serves every value axis built here. It works on labelRects_, the list that the
    // crosshair renderer also gets and that is cleared before each paint.
    if (!axisRender_) axisRender_ = std::make_shared<VtRecordingValueAxisRender>(labelRects_);
    return axisRender_;
}

std::shared_ptr<ChartPane> VtChartController::linePanel(const VtPalette& t, VtPane paneId, std::vector<double> levels,
                                                        std::vector<VtSeries> lines, int precision,
                                                        std::optional<double> fixedStart,
                                                        std::optional<double> fixedEnd, ValueFormatter formatter) {
    // The pane starts with weight 0 and takes up no room until applyVisibility finds that it is
    // chosen and fits.
    auto pane = std::make_shared<ChartPane>(vtPaneId(paneId), 0);
    const QString name = vtPaneName(paneId);
    const QString vpId = vtid::lineViewport(name);
    auto vp = std::make_shared<ValueViewport>(vpId, precision);
    // The viewport is scaled by the same series that the pane draws, so a line added to the list
    // is covered by the scale too.
    auto keys = std::make_shared<std::vector<QString>>();
    for (VtSeries l : lines) keys->push_back(vtSeriesKey(l));
    vp->keys = keys;
    vp->fixedStart = fixedStart;
    vp->fixedEnd = fixedEnd;
    pane->valueViewports.push_back(vp);
    std::shared_ptr<const ValueTicker> ticker;
    // With levels, the axis labels and the reference grid below use the same values, such as 20,
    // 50 and 80 for KDJ; without them the axis picks its own ticks and there is no grid.
    if (levels.empty()) ticker = std::make_shared<StandardValueTicker>(26);
    else ticker = std::make_shared<VtFixedTicker>(levels);
    pane->valueAxes.push_back(std::make_shared<ValueAxis>(
        ValueAxis{vpId, ticker, formatter ? formatter : ValueFormatter(vtFormatAxisLevel), axisRender()}));
    if (!levels.empty())
        pane->graphs.push_back(ChartGraph::referenceGrid(vtid::levelGrid(name), vpId,
                                                         std::make_shared<VtFixedTicker>(levels), referenceGridTheme(t)));
    for (VtSeries l : lines) {
        const QString key = vtSeriesKey(l);
        pane->graphs.push_back(ChartGraph::line(vtid::lineGraph(name, key), vpId, key,
                                                indicatorLineTheme(t, vtSeriesColor(t, l), uiScale_)));
    }
    return pane;
}

std::shared_ptr<Chart> VtChartController::buildChart(const VtPalette& t) {
    // Must be set before the apply steps at the end, since applyCandleStyle returns early without
    // a theme.
    theme_ = t;
    const double s = uiScale_;
    PaneList panes;

    auto price = std::make_shared<ChartPane>(vtPaneId(VtPane::price), 3);
    auto pvp = std::make_shared<ValueViewport>(vtid::kPriceViewport, 2);
    // The vector is shared, not copied: applyVisibility edits it in place to change which series
    // the price scale covers.
    pvp->keys = priceScaleKeys_;
    pvp->marginStart = {0.1, 0};
    pvp->marginEnd = {0, 44};
    price->valueViewports.push_back(pvp);
    price->valueAxes.push_back(std::make_shared<ValueAxis>(
        ValueAxis{vtid::kPriceViewport, std::make_shared<StandardValueTicker>(60),
                  [this](double v, int precision) { return formatPrice(v, precision); }, axisRender()}));
    const QString& vp = vtid::kPriceViewport;
    // Relies on the four candle series of a trend standing next to each other in VtSeries,
    // starting with open. Reordering that enum would feed the wrong values to the candles.
    auto candleKeys = [](int open) {
        std::vector<QString> keys;
        for (int k = 0; k < 4; ++k) keys.push_back(vtSeriesKey(static_cast<VtSeries>(open + k)));
        return keys;
    };
    // Each trend gets a candle graph of its own, because colours belong to a graph's theme and not
    // to a single bar.
    auto candle = ChartGraph::candle(vtid::kCandle, vp, candleKeys(kSeriesCandleUpOpen),
                                     candleTheme(t, false, VtBarTrend::up));
    // The crosshair reads the plain high and low series instead of the ones split by trend.
    candle->crosshairKeys = {vtSeriesKey(kSeriesHigh), vtSeriesKey(kSeriesLow)};
    price->graphs.push_back(candle);
    price->graphs.push_back(ChartGraph::candle(vtid::kCandleDown, vp, candleKeys(kSeriesCandleDownOpen),
                                               candleTheme(t, false, VtBarTrend::down)));
    price->graphs.push_back(ChartGraph::candle(vtid::kCandleFlat, vp, candleKeys(kSeriesCandleFlatOpen),
                                               candleTheme(t, false, VtBarTrend::flat)));
    auto lineGraph = [&](const QString& id, VtSeries series, bool shown, bool dashed = false, double width = 1.2) {
        auto g = ChartGraph::line(id, vp, vtSeriesKey(series),
                                  indicatorLineTheme(t, vtSeriesColor(t, series), s, dashed, width));
        // This is only a starting state; the apply steps at the end of the build set visibility
        // again from the settings.
        g->visible = shown;
        price->graphs.push_back(g);
    };
    for (VtSeries k : {kSeriesMa5, kSeriesMa10, kSeriesMa20}) lineGraph(vtid::kMaPrefix + vtSeriesKey(k), k, true);
    for (VtSeries k : {kSeriesBollUpper, kSeriesBollMiddle, kSeriesBollLower})
        lineGraph(vtid::kBollPrefix + vtSeriesKey(k), k, false, k != kSeriesBollMiddle, 1.0);
    for (VtSeries k : {kSeriesEma5, kSeriesEma10, kSeriesEma20}) lineGraph(vtid::kEmaPrefix + vtSeriesKey(k), k, false);
    lineGraph(vtid::kCloseLine, kSeriesClose, false, false, 1.4);
    lineGraph(vtid::kAverageLine, kSeriesAverage, false);
    lineGraph(vtid::kBenchmarkLine, kSeriesBench, false, false, 1.0);
    for (VtSeries k : {kSeriesSarUp, kSeriesSarDown}) {
        const QColor c = vtSeriesColor(t, k);
        auto g = ChartGraph::line(vtid::kSarPrefix + vtSeriesKey(k), vp, vtSeriesKey(k),
                                  LineTheme{ChartPaint{}, 1.8, ChartPaint{c, c, 0.5, {}}});
        // The SAR series are left out of what the crosshair reads from this graph.
        g->crosshairKeys.clear();
        g->visible = false;
        price->graphs.push_back(g);
    }
    price->graphs.push_back(ChartGraph::referenceGrid(vtid::kDraw, vp,
                                                      std::make_shared<VtFixedTicker>(std::vector<double>{})));
    // Price has to stay the first pane, because candleGraph looks for the candles in the front
    // pane only.
    panes.push_back(price);

    const QString& mvpId = vtid::kMacdViewport;
    auto macd = std::make_shared<ChartPane>(vtPaneId(VtPane::macd), 0);
    auto mvp = std::make_shared<ValueViewport>(mvpId, 3);
    mvp->keys = vtSeriesKeys({kSeriesMacdDif, kSeriesMacdDea, kSeriesMacdHistUp, kSeriesMacdHistDown});
    macd->valueViewports.push_back(mvp);
    macd->valueAxes.push_back(std::make_shared<ValueAxis>(
        ValueAxis{mvpId, std::make_shared<VtFixedTicker>(std::vector<double>{0}), nullptr, axisRender()}));
    macd->graphs.push_back(ChartGraph::referenceGrid(vtid::kMacdZero, mvpId,
                                                     std::make_shared<VtFixedTicker>(std::vector<double>{0}),
                                                     referenceGridTheme(t)));
    macd->graphs.push_back(
        ChartGraph::bar(vtid::kMacdHistUp, mvpId, vtSeriesKey(kSeriesMacdHistUp), macdBarTheme(t, true)));
    macd->graphs.push_back(
        ChartGraph::bar(vtid::kMacdHistDown, mvpId, vtSeriesKey(kSeriesMacdHistDown), macdBarTheme(t, false)));
    macd->graphs.push_back(ChartGraph::line(vtid::kMacdDif, mvpId, vtSeriesKey(kSeriesMacdDif),
                                            indicatorLineTheme(t, vtSeriesColor(t, kSeriesMacdDif), s)));
    macd->graphs.push_back(ChartGraph::line(vtid::kMacdDea, mvpId, vtSeriesKey(kSeriesMacdDea),
                                            indicatorLineTheme(t, vtSeriesColor(t, kSeriesMacdDea), s)));
    panes.push_back(macd);

    panes.push_back(linePanel(t, VtPane::kdj, {20, 50, 80}, {kSeriesK, kSeriesD, kSeriesJ}));
    panes.push_back(linePanel(t, VtPane::rsi, {30, 50, 70}, {kSeriesRsi6, kSeriesRsi12}, 1, 0.0, 100.0));
    panes.push_back(linePanel(t, VtPane::atr, {}, {kSeriesAtr}, 3));
    panes.push_back(linePanel(t, VtPane::cci, {-100, 0, 100}, {kSeriesCci}));
    panes.push_back(linePanel(t, VtPane::bias, {0}, {kSeriesBias6, kSeriesBias12, kSeriesBias24}, 2));
    panes.push_back(linePanel(t, VtPane::wr, {-80, -50, -20}, {kSeriesWr}, 1, -100.0, 0.0));
    // The precision is looked up each time a label is formatted, so a new metric needs no new
    // pane; with none set it falls back to 2 decimals.
    panes.push_back(linePanel(t, VtPane::extra, {}, {kSeriesExtra}, 2, {}, {}, [this](double v, int) {
        return vtFormatAxisLevel(v, settings_.extraMetric ? settings_.extraMetric->precision : 2);
    }));

    const QString& vvpId = vtid::kVolumeViewport;
    auto vol = std::make_shared<ChartPane>(vtPaneId(VtPane::volume), 1);
    auto vvp = std::make_shared<ValueViewport>(vvpId, 0);
    vvp->keys = vtSeriesKeys({kSeriesVolume});
    // Volume bars are measured from zero, so their heights can be compared with each other.
    vvp->fixedStart = 0;
    vol->valueViewports.push_back(vvp);
    // Called to create volumeValueTicker_, which the axis below takes as a shared pointer.
    volumeValueTicker();
    vol->valueAxes.push_back(std::make_shared<ValueAxis>(
        ValueAxis{vvpId, volumeValueTicker_, [](double v, int) { return vtVolumeText(v); }, axisRender()}));
    vol->graphs.push_back(
        ChartGraph::bar(vtid::kVolumeUp, vvpId, vtSeriesKey(kSeriesVolumeUp), volumeBarTheme(t, t.up)));
    vol->graphs.push_back(
        ChartGraph::bar(vtid::kVolumeDown, vvpId, vtSeriesKey(kSeriesVolumeDown), volumeBarTheme(t, t.down)));
    vol->graphs.push_back(
        ChartGraph::bar(vtid::kVolumeFlat, vvpId, vtSeriesKey(kSeriesVolumeFlat), volumeBarTheme(t, t.textMuted)));
    panes.push_back(vol);

    // Makes sure pointAxis_ exists before applyVisibility hands it to the lowest shown pane.
    pointAxis();
    ChartSetup setup;
    setup.crosshair = std::make_shared<VtPanelInsetCrosshairRender>(labelRects_);
    setup.source = source_.get();
    setup.panes = std::move(panes);
    setup.pointViewport = std::make_shared<PointViewport>(std::make_shared<VtLatestOrFit>());
    setup.theme = buildChartTheme(t, s);
    // Label areas are collected afresh in each paint; old ones would make the crosshair avoid
    // labels that are gone.
    setup.prePaint = [this] { labelRects_.clear(); };
    setup.noDataText = QStringLiteral("暂无数据");
    // The old listeners belong to the chart about to be replaced, so they are dropped before new
    // ones are attached.
    unwatchViewPort();
    chart_ = std::make_shared<Chart>(std::move(setup));
    watchViewPort(*chart_);
    // These steps reach the chart through chart_, so they can run only after it has been assigned.
    applyVisibility();
    applyMarks();
    applyChrome();
    applyCandleStyle();
    return chart_;
}

void VtChartController::onChartBuilt() {
    // Matters when fitAll was asked for before there was a chart; the fitting then waits until the
    // frame of the first layout is over.
    if (!chart_ || !fitAllMode_) return;
    Chart* captured = chart_.get();
    afterFrame([this, captured] {
        if (chart_.get() == captured && fitAllMode_) applyFitAll(*chart_);
    });
}

std::vector<VtSubIndicator> VtChartController::orderedSubs() const {
    std::vector<VtSubIndicator> out;
    // The result follows kPriority and not the set's own order, so the first n entries are the n
    // panes to keep.
    for (VtSubIndicator s : kPriority)
        if (settings_.subs.count(s)) out.push_back(s);
    return out;
}

std::vector<VtSubIndicator> VtChartController::effectiveSubs() const {
    auto out = orderedSubs();
    if (!settings_.extraMetric) std::erase(out, VtSubIndicator::extra);
    return out;
}

VtPaneFit VtChartController::fit() const {
    const int S = static_cast<int>(effectiveSubs().size());
    const bool V = hasVolume();
    // Until a usable height is known, nothing is hidden for lack of room.
    if (!viewHeight_ || !std::isfinite(*viewHeight_) || !(*viewHeight_ > 0)) return {S, V};
    const double H = *viewHeight_;
    // Tries the most sub panes first, and for each count tries with volume before without, then
    // takes the first layout that fits. A further sub pane therefore wins over the volume pane.
    for (int n = S; n >= 0; --n) {
        for (bool choice : {true, false}) {
            if (choice && !V) continue;
            const double w = !choice ? 0 : n == 0 ? 1 : 0.75;
            const double T = 3 + 1.5 * n + w;
            // Price weighs 3, a sub pane 1.5 and volume 0.75, or 1 when it stands alone below
            // price. With two subs, volume and a height of 300, both layouts with two subs leave a
            // sub under 56. One sub with volume leaves volume about 18.9, under 20, so the answer
            // is one sub without volume.
            if (n >= 1 && H * 1.5 / T - 24 < 56) continue;
            if (choice && w * H / T - 24 < 20) continue;
            return {n, choice};
        }
    }
    return {0, false};
}

void VtChartController::applyVisibility() {
    if (!chart_) return;
    const std::set<VtOverlay>& overlays = settings_.overlays;
    auto& keys = *priceScaleKeys_;
    keys.clear();
    auto add = [&keys](std::initializer_list<VtSeries> series) {
        for (VtSeries s : series) keys.push_back(vtSeriesKey(s));
    };
    add({kSeriesHigh, kSeriesLow});
    if (overlays.count(VtOverlay::ma)) add({kSeriesMa5, kSeriesMa10, kSeriesMa20});
    if (overlays.count(VtOverlay::ema)) add({kSeriesEma5, kSeriesEma10, kSeriesEma20});
    // The middle band lies between the other two, so it can never widen the scale and is left out.
    if (overlays.count(VtOverlay::boll)) add({kSeriesBollUpper, kSeriesBollLower});
    if (overlays.count(VtOverlay::sar)) add({kSeriesSarUp, kSeriesSarDown});
    if (overlays.count(VtOverlay::benchmark)) add({kSeriesBench});
    if (settings_.mode == VtChartMode::timeshare) add({kSeriesAverage});
    if (ChartPane* price = chart_->pane(vtPaneId(VtPane::price))) {
        for (const auto& g : price->graphs) {
            if (g->id.startsWith(vtid::kMaPrefix)) g->visible = overlays.count(VtOverlay::ma);
            else if (g->id.startsWith(vtid::kEmaPrefix)) g->visible = overlays.count(VtOverlay::ema);
            else if (g->id.startsWith(vtid::kBollPrefix)) g->visible = overlays.count(VtOverlay::boll);
            else if (g->id.startsWith(vtid::kSarPrefix)) g->visible = overlays.count(VtOverlay::sar);
            else if (g->id.startsWith(vtid::kBenchmarkPrefix)) g->visible = overlays.count(VtOverlay::benchmark);
        }
    }
    const VtPaneFit f = fit();
    const auto eff = effectiveSubs();
    // The list is in priority order, so cutting it after f.subs entries drops the least important
    // panes.
    const std::set<VtSubIndicator> shown(eff.begin(), eff.begin() + std::min<size_t>(eff.size(), f.subs));
    for (VtPane pane : {VtPane::macd, VtPane::kdj, VtPane::rsi, VtPane::atr, VtPane::cci, VtPane::bias, VtPane::wr,
                        VtPane::extra}) {
        if (ChartPane* p = chart_->pane(vtPaneId(pane))) p->heightWeight = shown.count(*vtSubOfPane(pane)) ? 1.5 : 0;
    }
    // Kept so that setViewHeight, reset and reveal can tell whether a new fit differs from what is
    // on screen.
    lastFit_ = f;
    // The weights here and for the sub panes above must match those in fit, or panes judged to
    // have room would come out at other heights.
    if (ChartPane* vol = chart_->pane(vtPaneId(VtPane::volume)))
        vol->heightWeight = !f.volume ? 0 : f.subs == 0 ? 1 : 0.75;
    // Comes after the weights, because they decide which shown pane is the lowest.
    applyPointAxis(*chart_);
    chart_->repaint(true);
    bump_.bump();
    // Rescales at once with the present layout and again after the frame, when the panes have
    // taken their new heights.
    rescaleVisiblePanels(*chart_);
    Chart* captured = chart_.get();
    afterFrame([this, captured] {
        if (chart_.get() == captured) rescaleVisiblePanels(*chart_);
    });
}

void VtChartController::applyPointAxis(Chart& c) {
    // Only the last shown pane carries the point axis, so it sits at the bottom of the chart; when
    // that pane changes, the axis is taken from the old one.
    ChartPane* last = nullptr;
    for (const auto& p : c.panes())
        if (p->shown()) last = p.get();
    for (const auto& p : c.panes()) {
        if (p.get() == last) {
            if (!p->pointAxis) p->pointAxis = pointAxis_;
        } else if (p->pointAxis) {
            p->pointAxis.reset();
        }
    }
}

void VtChartController::applyCandleStyle() {
    if (!chart_ || !theme_) return;
    const VtChartMode mode = settings_.mode;
    // Timeshare forces the line style without touching the stored candle style, which is used
    // again when the mode ends.
    const VtCandleStyle effective = mode == VtChartMode::timeshare ? VtCandleStyle::line : settings_.candleStyle;
    if (ChartPane* price = chart_->pane(vtPaneId(VtPane::price))) {
        const bool hollow = effective == VtCandleStyle::hollow;
        const std::pair<const QString&, VtBarTrend> candles[] = {{vtid::kCandle, VtBarTrend::up},
                                                                  {vtid::kCandleDown, VtBarTrend::down},
                                                                  {vtid::kCandleFlat, VtBarTrend::flat}};
        for (const auto& [id, trend] : candles) {
            if (ChartGraph* g = price->graph(id)) {
                g->visible = effective != VtCandleStyle::line;
                g->candleTheme = candleTheme(*theme_, hollow, trend);
            }
        }
        if (ChartGraph* g = price->graph(vtid::kCloseLine)) g->visible = effective == VtCandleStyle::line;
        if (ChartGraph* g = price->graph(vtid::kAverageLine)) g->visible = mode == VtChartMode::timeshare;
    }
    chart_->repaint(false);
}

void VtChartController::rescaleAll(Chart& c, bool follow) {
    // Fit-all mode outranks follow: all bars stay in view whatever the caller asked for.
    if (fitAllMode_) {
        applyFitAll(c);
        return;
    }
    // Without follow, a chart whose auto scaling is off keeps its range of rows, and only the
    // value scales are brought up to date.
    if (c.pointViewport().isAutoScaling() || follow) {
        for (const auto& p : c.panes()) {
            if (p->shown()) {
                // All panes share the chart's single point viewport, so resetting through the
                // first shown pane is enough.
                c.resetPointAutoScale(*p);
                break;
            }
        }
    }
    rescaleVisiblePanels(c);
}

void VtChartController::rescaleVisiblePanels(Chart& c) {
    if (!c.pointViewport().isValid()) return;
    c.rescaleValueViewports();
}

void VtChartController::applyFitAll(Chart& c) {
    const int n = revealedCount();
    const int w = source_->warmupCount();
    // With one bar or none the current range is kept.
    if (n <= 1) return;
    // Auto scaling is switched off first so that it does not replace the range set next.
    c.pointViewport().setAutoScaling(false);
    // Rows are centred on whole numbers, so half a row is added at both ends. With 20 warm-up bars
    // and 100 revealed ones the range is 19.5 to 119.5, which shows rows 20 to 119 whole and
    // leaves the warm-up out.
    c.pointViewport().setRange({w - 0.5, w + n - 0.5});
    rescaleVisiblePanels(c);
}

void VtChartController::setViewHeight(double height) {
    // A height that is zero, negative or not finite is ignored, and the last good one stays.
    if (!std::isfinite(height) || !(height > 0) || (viewHeight_ && *viewHeight_ == height)) return;
    viewHeight_ = height;
    if (!chart_) return;
    // Most resizes leave the fit as it was and need no new weights. The flag joins several changes
    // within a frame into one refit, which reads the latest height when it runs.
    if ((lastFit_ && fit() == *lastFit_) || refitScheduled_) return;
    refitScheduled_ = true;
    afterFrame([this] {
        refitScheduled_ = false;
        applyVisibility();
    });
}

std::pair<int, int> VtChartController::visibleRows(const Chart& c) const {
    const int L = revealedRows() - 1;
    const PointViewport& pv = c.pointViewport();
    if (pv.isValid()) {
        // A row counts as visible when its centre is inside the range: 19.5 to 119.5 gives 20 to
        // 119, held within the revealed rows.
        const int first = std::max(static_cast<int>(std::ceil(pv.range()->start)), 0);
        const int last = std::min(static_cast<int>(std::floor(pv.range()->end)), L);
        if (first <= last) return {first, last};
    }
    // An invalid range, or one that holds no row, falls back to all rows. With no rows at all this
    // is {0, -1}, so callers must expect last to be below first.
    return {0, L};
}

int VtChartController::tailStartRow() const {
    if (settings_.tailBars < 1) return revealedRows();
    // Bars are counted from 0: with 100 revealed and a tail of 5, k is 95, the fifth from the end.
    // It is then mapped to a view row, since a week or month row spans several bars.
    const int k = revealedCount() - settings_.tailBars;
    if (k <= 0) return 0;
    return source_->viewRowOfBarIndex(k);
}

ChartGraph* VtChartController::candleGraph() const {
    if (!chart_) return nullptr;
    ChartPane* p = chart_->panes().empty() ? nullptr : chart_->panes().front().get();
    return p ? p->graph(vtid::kCandle) : nullptr;
}

void VtChartController::watchViewPort(Chart& c) {
    Chart* captured = &c;
    // The listener keeps the chart's address only to check that it is still the current one. The
    // stored handles keep the subscriptions until unwatchViewPort clears them.
    viewportListeners_.push_back(c.pointViewport().listen([this, captured] { onViewPortChanged(captured); }));
    if (ChartPane* p = c.pane(vtPaneId(VtPane::price))) {
        if (ValueViewport* v = p->valueViewport(vtid::kPriceViewport))
            viewportListeners_.push_back(v->listen([this, captured] { onViewPortChanged(captured); }));
    }
}

void VtChartController::unwatchViewPort() { viewportListeners_.clear(); }

void VtChartController::onViewPortChanged(Chart* c) {
    if (!chart_ || chart_.get() != c) return;
    const auto rows = visibleRows(*c);
    std::optional<std::pair<qint64, qint64>> range;
    if (ChartPane* p = c->pane(vtPaneId(VtPane::price))) {
        // Prices are compared as whole hundredths, so tiny shifts do not count as a change: 10.001
        // and 10.004 both round to 1000.
        if (ValueViewport* v = p->valueViewport(vtid::kPriceViewport); v && v->isValid())
            range = std::pair<qint64, qint64>{std::llround(v->range()->start * 100), std::llround(v->range()->end * 100)};
    }
    // The viewports can notify many times during a move or an animation; the chrome is redone only
    // when the rows or the rounded prices differ.
    if (lastVisibleRows_ == rows && lastPriceRange_ == range) return;
    lastVisibleRows_ = rows;
    lastPriceRange_ = range;
    applyChrome();
}

// ---- hover, selection and drill ---------------------------------------------------

void VtChartController::selectBar(std::optional<int> row) {
    // A row outside the revealed ones clears the selection; it is not moved to the nearest row.
    if (row && (*row < 0 || *row >= revealedRows())) row.reset();
    selectedRow_.setValue(row);
}

QString VtChartController::drillHintFor(int first, int last, VtPeriod period, int warmupBars) {
    const QString name = period == VtPeriod::month ? QStringLiteral("这一个月") : QStringLiteral("这一周");
    int a = first;
    bool clipped = false;
    // Bars are numbered from #1 after the warm-up, so the span is cut to start there. With 20
    // warm-up bars, a span of 18 to 23 becomes #1–#4 and the text says that the start was cut.
    if (a < warmupBars) {
        a = warmupBars;
        clipped = true;
    }
    const int b = last;
    // The whole span lies in the warm-up, for example 15 to 19 with 20 warm-up bars, so there is
    // no number to show.
    if (b < a) return name + QStringLiteral("在日线上是开局之前的那几根");
    const QString s1 = QStringLiteral("#%1").arg(a - warmupBars + 1);
    const QString s2 = QStringLiteral("#%1").arg(b - warmupBars + 1);
    if (s1 == s2) return name + QStringLiteral("在日线上只有 ") + s1 + QStringLiteral(" 这一根");
    if (clipped)
        return name + QStringLiteral("在日线上是 ") + s1 + QStringLiteral("–") + s2 +
               QStringLiteral(" 这几根（开头几根在开局之前）");
    return name + QStringLiteral("在日线上是 ") + s1 + QStringLiteral("–") + s2 + QStringLiteral(" 这几根");
}

void VtChartController::setDrillSpan(int row) {
    const auto span = source_->spanOfRow(row);
    // A row without a span leaves the earlier drill and its hint as they were.
    if (!span) return;
    drillSpan_ = std::pair<int, int>{span->first, span->last};
    // The wording depends on the source's period, so this has to run while the week or month chart
    // is still showing, before the switch to day.
    drillHint_.setValue(drillHintFor(span->first, span->last, source_->period(),
                                     static_cast<int>(source_->warmup().size())));
    applyMarks();
}

void VtChartController::clearDrill() {
    // Also covers the selection, and avoids redoing the marks when there is nothing to clear.
    if (!drillSpan_ && !drillHint_.value() && !selectedRow_.value()) return;
    drillSpan_.reset();
    drillHint_.setValue(std::nullopt);
    selectedRow_.setValue(std::nullopt);
    applyMarks();
}

std::optional<int> VtChartController::drillRow() const {
    const int R = revealedRows();
    if (R == 0) return std::nullopt;
    // Falls back to the newest row when nothing is selected or the selected row is out of range;
    // an empty chart has no row to drill.
    if (const auto& s = selectedRow_.value(); s && *s >= 0 && *s < R) return s;
    return R - 1;
}

bool VtChartController::hasIntradayAt(int row) const {
    const auto rows = source_->minuteDayRows();
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

std::optional<int> VtChartController::sessionRowOf(int row) const {
    const KlineBar* bar = source_->barAtRow(row);
    if (!bar) return std::nullopt;
    return bar->index;
}

std::optional<VtPaneHit> VtChartController::paneAtPosition(QPointF position) const {
    if (!chart_) return std::nullopt;
    ChartPane* p = chart_->paneAt(position);
    if (!p) return std::nullopt;
    return VtPaneHit{p->graphArea, p->id == vtPaneId(VtPane::price), p->id};
}

std::optional<int> VtChartController::hoverRowAt(QPointF position) const {
    if (!chart_ || !chart_->pointViewport().isValid()) return std::nullopt;
    // Every pane counts here, so the pointer over an indicator pane still names a row;
    // rowAtPosition accepts the price pane alone.
    ChartPane* p = chart_->paneAt(position);
    if (!p) return std::nullopt;
    const double pt = chart_->pointAtX(*p, position.x());
    if (!std::isfinite(pt)) return std::nullopt;
    // A row reaches half a step to either side of its number, so a point of 41.6 belongs to row
    // 42. Slots past the newest bar give no row.
    const long row = std::lround(pt);
    if (row < 0 || row >= revealedRows()) return std::nullopt;
    return static_cast<int>(row);
}

std::optional<int> VtChartController::rowAtPosition(QPointF position) const {
    if (!chart_ || !chart_->pointViewport().isValid()) return std::nullopt;
    ChartPane* price = nullptr;
    for (const auto& p : chart_->panes()) {
        // The price pane is recognised by its candle graph, not by its place or id.
        if (p->graph(vtid::kCandle)) {
            price = p.get();
            break;
        }
    }
    if (!price || !price->shown()) return std::nullopt;
    // The plot area is read next, so any pending layout has to be finished first.
    chart_->ensureLayout();
    const QRectF& a = price->graphArea;
    // The right and bottom edges are outside, so a point on a shared border belongs to one side
    // only.
    if (position.x() < a.left() || position.x() >= a.right() || position.y() < a.top() || position.y() >= a.bottom())
        return std::nullopt;
    const long row = std::lround(chart_->pointAtX(*price, position.x()));
    if (row < 0 || row >= revealedRows()) return std::nullopt;
    return static_cast<int>(row);
}

void VtChartController::setHoverRow(std::optional<int> row) {
    if (row && (*row < 0 || *row >= revealedRows())) row.reset();
    // Moving within one bar notifies nobody. This matters because bump_ feeds dataChanges, and
    // every listener there would run for each pointer move.
    if (row == hoverRow_) return;
    hoverRow_ = row;
    bump_.bump();
}

}  // namespace vt
