#include "kline/chart/chart_controller.h"

#include "kline/chart/reveal_source.h"
#include "kline/view/frame.h"

#include <algorithm>
#include <cmath>

namespace vt {
namespace {

const QString kPrice = QStringLiteral("p-price");
const QString kVol = QStringLiteral("p-vol");

// Panes top to bottom; the sub panes by their indicator.
const std::pair<const char*, VtSubIndicator> kSubPanes[] = {
    {"p-macd", VtSubIndicator::macd}, {"p-kdj", VtSubIndicator::kdj},   {"p-rsi", VtSubIndicator::rsi},
    {"p-atr", VtSubIndicator::atr},   {"p-cci", VtSubIndicator::cci},   {"p-bias", VtSubIndicator::bias},
    {"p-wr", VtSubIndicator::wr},     {"p-extra", VtSubIndicator::extra},
};

// Which chosen sub panes survive when room is short.
const VtSubIndicator kPriority[] = {VtSubIndicator::macd, VtSubIndicator::kdj, VtSubIndicator::rsi,
                                    VtSubIndicator::extra, VtSubIndicator::wr, VtSubIndicator::cci,
                                    VtSubIndicator::bias, VtSubIndicator::atr};

QColor argb(quint32 v) { return QColor::fromRgba(v); }

bool startsWith(const QString& id, const char* prefix) { return id.startsWith(QLatin1String(prefix)); }

}  // namespace

// ---- deferred notifier --------------------------------------------------------

VtBump::~VtBump() { *gone_ = true; }

void VtBump::bump() {
    if (disposed()) return;
    if (frame::inFrame()) {
        // Each call inside a frame schedules its own notification.
        std::shared_ptr<bool> gone = gone_;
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
    dataChanges_ = Listenable::merge({source_.get(), &bump});
    if (!initialBars.empty()) source_->reset(initialBars);
}

VtChartController::~VtChartController() { dispose(); }

void VtChartController::afterFrame(std::function<void()> fn) {
    std::weak_ptr<bool> alive = alive_;
    frame::addPostFrameCallback([alive, fn = std::move(fn)] {
        if (auto a = alive.lock(); a && *a) fn();
    });
}

void VtChartController::dispose() {
    if (!*alive_) return;
    *alive_ = false;
    // Views and readouts may outlive this call; none of them hears from it again.
    hoverPosition.dispose();
    drillHint.dispose();
    bump.dispose();
    unwatchViewPort();
    if (chart) {
        chart->dispose();
        chart.reset();
    }
    source_->dispose();
}

// ---- settings -------------------------------------------------------------------

void VtChartController::applyPrefs(VtCandleStyle candleStyle_, VtChartMode mode_, const std::set<VtOverlay>& overlays_,
                                   const VtIndicatorParams& params, VtPeriod period_, VtPriceAxis priceAxis_,
                                   const std::set<VtSubIndicator>& subs_) {
    setOverlays(overlays_);
    setSubIndicators(subs_);
    setPriceAxis(priceAxis_);
    setCandleStyle(candleStyle_);
    setParams(params);
    setPeriod(period_);
    setChartMode(mode_);
}

void VtChartController::setOverlays(const std::set<VtOverlay>& o) {
    overlays = o;
    applyVisibility();
}

void VtChartController::setSubIndicators(const std::set<VtSubIndicator>& s) {
    subs = s;
    subs.erase(VtSubIndicator::none);
    applyVisibility();
    applyChrome();
}

void VtChartController::setPriceAxis(VtPriceAxis axis) {
    if (axis == priceAxis && mode != VtChartMode::timeshare) return;
    priceAxis = axis;
    if (mode == VtChartMode::timeshare) {
        mode = VtChartMode::candle;
        applyCandleStyle();
    }
    if (chart) chart->repaint(false);
    bump.bump();
}

void VtChartController::setCandleStyle(VtCandleStyle style) {
    if (style == candleStyle && mode != VtChartMode::timeshare) return;
    candleStyle = style;
    if (mode == VtChartMode::timeshare) mode = VtChartMode::candle;
    applyCandleStyle();
    bump.bump();
}

void VtChartController::setChartMode(VtChartMode m) {
    if (m == mode) return;
    mode = m;
    applyCandleStyle();
    applyVisibility();
}

void VtChartController::setParams(const VtIndicatorParams& params) {
    if (params == source_->params()) return;
    source_->setParams(params);
    applyChrome();
}

void VtChartController::setPeriod(VtPeriod p) {
    p = within(p, periods);
    if (p == source_->period()) return;
    if (p != VtPeriod::day) clearDrill();
    selectBar(std::nullopt);
    source_->setPeriod(p);
    remapDrawings();
    applyMarks();
    applyChrome();
    if (chart) rescaleAll(*chart);
    bump.bump();
}

void VtChartController::setPeriods(const std::vector<VtPeriod>& p) {
    if (p.empty()) return;
    periods = p;
    setPeriod(source_->period());
}

void VtChartController::setWarmup(const std::vector<KlineBar>& bars) { source_->setWarmup(bars); }

void VtChartController::setExtraMetric(const std::optional<VtExtraMetric>& metric) {
    if (metric == extraMetric) return;
    extraMetric = metric;
    source_->setExtraMetric(metric);
    applyVisibility();
    applyChrome();
}

void VtChartController::setMinuteDays(const std::vector<bool>& days) {
    if (source_->minuteDays() && *source_->minuteDays() == days) return;
    source_->setMinuteDays(days);
    applyMarks();
}

void VtChartController::setPositionMarks(const VtPositionMarks& marks) {
    if (marks == positionMarks) return;
    positionMarks = marks;
    applyMarks();
    applyChrome();
}

void VtChartController::setStrategyMarks(const std::vector<VtStrategyMark>& marks) {
    if (marks == strategyMarks) return;
    strategyMarks = marks;
    applyMarks();
}

void VtChartController::setTailBars(int n) {
    n = std::max(n, 0);
    if (n == tailBars) return;
    tailBars = n;
    applyChrome();
}

// ---- data -------------------------------------------------------------------------

void VtChartController::reset(const std::vector<KlineBar>& bars, bool keepDrawings) {
    selectBar(std::nullopt);
    source_->reset(bars);
    if (keepDrawings) remapDrawings();
    if (!lastFit || lastFit->volume != fit().volume) applyVisibility();
    positionMarks = VtPositionMarks{};
    tailBars = 0;
    strategyMarks.clear();
    clearDrill();
    applyMarks();
    applyChrome();
    if (!keepDrawings) clearRefLines();
    if (!chart) return;
    rescaleAll(*chart, true);
    Chart* captured = chart.get();
    afterFrame([this, captured] {
        if (chart.get() == captured) rescaleAll(*chart);
    });
}

int VtChartController::reveal(const std::vector<KlineBar>& bars) {
    const int added = source_->appendBars(bars);
    if (added <= 0 || !chart) return added;
    if (!lastFit || lastFit->volume != fit().volume) applyVisibility();
    rescaleAll(*chart, true);
    applyChrome();
    return added;
}

void VtChartController::fitAll() {
    fitAllMode = true;
    if (chart) applyFitAll(*chart);
}

void VtChartController::applyTheme(const VtPalette& t) {
    if (!chart) return;
    theme = t;
    chart->setTheme(buildChartTheme(t, uiScale));
    pointTicker_->setFontSize(10 * uiScale);
    volumeValueTicker().setFontSize(10 * uiScale);
    if (ChartPane* price = chart->pane(kPrice)) {
        for (const auto& g : price->graphs) {
            if (!g->id.startsWith(QLatin1String("sar-"))) continue;
            const QColor c = g->id.endsWith(QLatin1String("sru")) ? t.up : t.down;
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
    return std::clamp(static_cast<int>(effectiveSubs().size()) - fit().subs, 0, 99);
}

bool VtChartController::volumeHiddenForRoom() const { return hasVolume() && !fit().volume; }

// ---- formatting -----------------------------------------------------------------

QString VtChartController::formatPrice(double value, int precision) const {
    const double base = source_->axisBase();
    if ((mode != VtChartMode::timeshare && priceAxis == VtPriceAxis::normal) || !(base > 0))
        return QString::number(value, 'f', std::clamp(precision, 0, 12));
    double p = (value / base - 1) * 100;
    if (p == 0) p = 0;  // no "-0.0%"
    return (p >= 0 ? QStringLiteral("+") : QString()) + QString::number(p, 'f', 1) + QStringLiteral("%");
}

double vtChartUiScale(double w) {
    if (w <= 1440) return 1;
    if (w >= 2560) return 1.22;
    const double t = (w - 1440) / 1120;
    return 1 + 0.22 * t * t * (3 - 2 * t);
}

// ---- panes ----------------------------------------------------------------------

PointAxis& VtChartController::pointAxis() {
    if (!pointAxis_) {
        pointAxis_ = std::make_shared<PointAxis>();
        const RevealDataSource* src = source_.get();
        // Past the newest bar there is no bar, so no bar number: numbering those slots
        // by position would skip ahead by the warm-up's length.
        auto label = [src](int row) {
            return row >= 0 && row < src->rowCount() ? src->pointLabelAt(row) : QString();
        };
        pointTicker_ = std::make_shared<VtEdgePointTicker>(label, 10 * uiScale);
        pointAxis_->ticker = pointTicker_;
        pointAxis_->label = label;
        pointAxis_->height = 24;
    }
    return *pointAxis_;
}

VtEdgeSafeTicker& VtChartController::volumeValueTicker() {
    if (!volumeValueTicker_) volumeValueTicker_ = std::make_shared<VtEdgeSafeTicker>(10 * uiScale, 26);
    return *volumeValueTicker_;
}

std::shared_ptr<VtRecordingValueAxisRender> VtChartController::axisRender() {
    if (!axisRender_) axisRender_ = std::make_shared<VtRecordingValueAxisRender>(labelRects);
    return axisRender_;
}

std::shared_ptr<ChartPane> VtChartController::linePanel(const VtPalette& t, const QString& id,
                                                        std::vector<double> levels,
                                                        std::vector<std::pair<QString, QColor>> lines,
                                                        const QString& name, int precision,
                                                        std::optional<double> fixedStart,
                                                        std::optional<double> fixedEnd, ValueFormatter formatter) {
    auto pane = std::make_shared<ChartPane>(id, 0);
    const QString vpId = QStringLiteral("osc-") + name;
    auto vp = std::make_shared<ValueViewport>(vpId, precision);
    auto keys = std::make_shared<std::vector<QString>>();
    for (const auto& l : lines) keys->push_back(l.first);
    vp->keys = keys;
    vp->fixedStart = fixedStart;
    vp->fixedEnd = fixedEnd;
    pane->valueViewports.push_back(vp);
    std::shared_ptr<const ValueTicker> ticker;
    if (levels.empty()) ticker = std::make_shared<StandardValueTicker>(26);
    else ticker = std::make_shared<VtFixedTicker>(levels);
    pane->valueAxes.push_back(std::make_shared<ValueAxis>(
        ValueAxis{vpId, ticker, formatter ? formatter : ValueFormatter(vtFormatAxisLevel), axisRender()}));
    if (!levels.empty())
        pane->graphs.push_back(ChartGraph::referenceGrid(name + QStringLiteral("-ref"), vpId,
                                                         std::make_shared<VtFixedTicker>(levels), referenceGridTheme(t)));
    for (const auto& l : lines)
        pane->graphs.push_back(
            ChartGraph::line(name + QStringLiteral("-") + l.first, vpId, l.first, indicatorLineTheme(t, l.second, uiScale)));
    return pane;
}

std::shared_ptr<Chart> VtChartController::buildChart(const VtPalette& t) {
    theme = t;
    const double s = uiScale;
    PaneList panes;

    auto price = std::make_shared<ChartPane>(kPrice, 3);
    auto pvp = std::make_shared<ValueViewport>(QStringLiteral("price"), 2);
    pvp->keys = priceScaleKeys;
    pvp->marginStart = {0.1, 0};
    pvp->marginEnd = {0, 44};
    price->valueViewports.push_back(pvp);
    price->valueAxes.push_back(std::make_shared<ValueAxis>(
        ValueAxis{QStringLiteral("price"), std::make_shared<StandardValueTicker>(60),
                  [this](double v, int precision) { return formatPrice(v, precision); }, axisRender()}));
    const QString vp = QStringLiteral("price");
    auto candle = ChartGraph::candle(QStringLiteral("candle"), vp, {"cuo", "cuh", "cul", "cuc"},
                                     candleTheme(t, false, VtBarTrend::up));
    candle->crosshairKeys = {QStringLiteral("h"), QStringLiteral("l")};
    price->graphs.push_back(candle);
    price->graphs.push_back(ChartGraph::candle(QStringLiteral("candle-down"), vp, {"cdo", "cdh", "cdl", "cdc"},
                                               candleTheme(t, false, VtBarTrend::down)));
    price->graphs.push_back(ChartGraph::candle(QStringLiteral("candle-flat"), vp, {"cfo", "cfh", "cfl", "cfc"},
                                               candleTheme(t, false, VtBarTrend::flat)));
    auto lineGraph = [&](const QString& id, const char* key, QColor c, bool shown, bool dashed = false,
                         double width = 1.2) {
        auto g = ChartGraph::line(id, vp, QString::fromLatin1(key), indicatorLineTheme(t, c, s, dashed, width));
        g->visible = shown;
        price->graphs.push_back(g);
    };
    const std::pair<const char*, quint32> ma[] = {{"ma5", 0xFF4A9EFF}, {"ma10", 0xFFE0A33D}, {"ma20", 0xFFB07AE8}};
    for (const auto& [k, c] : ma) lineGraph(QStringLiteral("ma-") + k, k, argb(c), true);
    for (const char* k : {"bu", "bm", "bl"})
        lineGraph(QStringLiteral("boll-") + k, k, argb(0xFF6FA8A0), false, k[1] != 'm', 1.0);
    const std::pair<const char*, quint32> ema[] = {{"e5", 0xFF58C9B9}, {"e10", 0xFFF2A65A}, {"e20", 0xFFD96BA0}};
    for (const auto& [k, c] : ema) lineGraph(QStringLiteral("ema-") + k, k, argb(c), false);
    lineGraph(QStringLiteral("close-line"), "c", t.text, false, false, 1.4);
    lineGraph(QStringLiteral("avg-line"), "avg", argb(0xFF5BB8D4), false);
    lineGraph(QStringLiteral("bm-line"), "bench", argb(0xFF8A93A6), false, false, 1.0);
    for (const char* k : {"sru", "srd"}) {
        const QColor c = k[2] == 'u' ? t.up : t.down;
        auto g = ChartGraph::line(QStringLiteral("sar-") + k, vp, QString::fromLatin1(k),
                                  LineTheme{ChartPaint{}, 1.8, ChartPaint{c, c, 0.5, {}}});
        g->crosshairKeys.clear();
        g->visible = false;
        price->graphs.push_back(g);
    }
    price->graphs.push_back(ChartGraph::referenceGrid(QStringLiteral("draw"), vp,
                                                      std::make_shared<VtFixedTicker>(std::vector<double>{})));
    panes.push_back(price);

    auto macd = std::make_shared<ChartPane>(QStringLiteral("p-macd"), 0);
    auto mvp = std::make_shared<ValueViewport>(QStringLiteral("macd"), 3);
    mvp->keys = std::make_shared<std::vector<QString>>(std::vector<QString>{"mdif", "mdea", "mhu", "mhd"});
    macd->valueViewports.push_back(mvp);
    macd->valueAxes.push_back(std::make_shared<ValueAxis>(
        ValueAxis{QStringLiteral("macd"), std::make_shared<VtFixedTicker>(std::vector<double>{0}), nullptr, axisRender()}));
    macd->graphs.push_back(ChartGraph::referenceGrid(QStringLiteral("macd-zero"), QStringLiteral("macd"),
                                                     std::make_shared<VtFixedTicker>(std::vector<double>{0}),
                                                     referenceGridTheme(t)));
    macd->graphs.push_back(ChartGraph::bar(QStringLiteral("macd-hist-up"), QStringLiteral("macd"), QStringLiteral("mhu"),
                                           macdBarTheme(t, true)));
    macd->graphs.push_back(ChartGraph::bar(QStringLiteral("macd-hist-down"), QStringLiteral("macd"),
                                           QStringLiteral("mhd"), macdBarTheme(t, false)));
    macd->graphs.push_back(ChartGraph::line(QStringLiteral("macd-dif"), QStringLiteral("macd"), QStringLiteral("mdif"),
                                            indicatorLineTheme(t, argb(0xFF4A9EFF), s)));
    macd->graphs.push_back(ChartGraph::line(QStringLiteral("macd-dea"), QStringLiteral("macd"), QStringLiteral("mdea"),
                                            indicatorLineTheme(t, argb(0xFFE0A33D), s)));
    panes.push_back(macd);

    const QColor c1 = argb(0xFF4A9EFF), c2 = argb(0xFFE0A33D), c3 = argb(0xFFB07AE8);
    panes.push_back(linePanel(t, "p-kdj", {20, 50, 80}, {{"k", c1}, {"d", c2}, {"j", c3}}, "kdj"));
    panes.push_back(linePanel(t, "p-rsi", {30, 50, 70}, {{"r6", c1}, {"r12", c2}}, "rsi", 1, 0.0, 100.0));
    panes.push_back(linePanel(t, "p-atr", {}, {{"atr", argb(0xFF7FB0E0)}}, "atr", 3));
    panes.push_back(linePanel(t, "p-cci", {-100, 0, 100}, {{"cci", argb(0xFFC9A227)}}, "cci"));
    panes.push_back(linePanel(t, "p-bias", {0}, {{"b6", c1}, {"b12", c2}, {"b24", c3}}, "bias", 2));
    panes.push_back(linePanel(t, "p-wr", {-80, -50, -20}, {{"wr", c3}}, "wr", 1, -100.0, 0.0));
    panes.push_back(linePanel(t, "p-extra", {}, {{"ex", argb(0xFF56B7C4)}}, "extra", 2, {}, {},
                              [this](double v, int) { return vtFormatAxisLevel(v, extraMetric ? extraMetric->precision : 2); }));

    auto vol = std::make_shared<ChartPane>(kVol, 1);
    auto vvp = std::make_shared<ValueViewport>(QStringLiteral("volume"), 0);
    vvp->keys = std::make_shared<std::vector<QString>>(std::vector<QString>{"v"});
    vvp->fixedStart = 0;
    vol->valueViewports.push_back(vvp);
    volumeValueTicker();
    vol->valueAxes.push_back(std::make_shared<ValueAxis>(
        ValueAxis{QStringLiteral("volume"), volumeValueTicker_, [](double v, int) { return vtVolumeText(v); }, axisRender()}));
    vol->graphs.push_back(ChartGraph::bar(QStringLiteral("vol-up"), QStringLiteral("volume"), QStringLiteral("vu"),
                                          volumeBarTheme(t, t.up)));
    vol->graphs.push_back(ChartGraph::bar(QStringLiteral("vol-down"), QStringLiteral("volume"), QStringLiteral("vd"),
                                          volumeBarTheme(t, t.down)));
    vol->graphs.push_back(ChartGraph::bar(QStringLiteral("vol-flat"), QStringLiteral("volume"), QStringLiteral("vf"),
                                          volumeBarTheme(t, t.textMuted)));
    panes.push_back(vol);

    pointAxis();
    ChartSetup setup;
    setup.crosshair = std::make_shared<VtPanelInsetCrosshairRender>(labelRects);
    setup.source = source_.get();
    setup.panes = std::move(panes);
    setup.pointViewport = std::make_shared<PointViewport>(std::make_shared<VtLatestOrFit>());
    setup.theme = buildChartTheme(t, s);
    setup.prePaint = [this] { labelRects.clear(); };
    setup.noDataText = QStringLiteral("暂无数据");
    unwatchViewPort();
    chart = std::make_shared<Chart>(std::move(setup));
    watchViewPort(*chart);
    applyVisibility();
    applyMarks();
    applyChrome();
    applyCandleStyle();
    return chart;
}

void VtChartController::onChartBuilt() {
    if (!chart || !fitAllMode) return;
    Chart* captured = chart.get();
    afterFrame([this, captured] {
        if (chart.get() == captured && fitAllMode) applyFitAll(*chart);
    });
}

std::vector<VtSubIndicator> VtChartController::orderedSubs() const {
    std::vector<VtSubIndicator> out;
    for (VtSubIndicator s : kPriority)
        if (subs.count(s)) out.push_back(s);
    return out;
}

std::vector<VtSubIndicator> VtChartController::effectiveSubs() const {
    auto out = orderedSubs();
    if (!extraMetric) std::erase(out, VtSubIndicator::extra);
    return out;
}

VtPaneFit VtChartController::fit() const {
    const int S = static_cast<int>(effectiveSubs().size());
    const bool V = hasVolume();
    if (!viewHeight || !std::isfinite(*viewHeight) || !(*viewHeight > 0)) return {S, V};
    const double H = *viewHeight;
    for (int n = S; n >= 0; --n) {
        for (bool choice : {true, false}) {
            if (choice && !V) continue;
            const double w = !choice ? 0 : n == 0 ? 1 : 0.75;
            const double T = 3 + 1.5 * n + w;
            if (n >= 1 && H * 1.5 / T - 24 < 56) continue;
            if (choice && w * H / T - 24 < 20) continue;
            return {n, choice};
        }
    }
    return {0, false};
}

void VtChartController::applyVisibility() {
    if (!chart) return;
    auto& keys = *priceScaleKeys;
    keys.assign({QStringLiteral("h"), QStringLiteral("l")});
    if (overlays.count(VtOverlay::ma)) keys.insert(keys.end(), {"ma5", "ma10", "ma20"});
    if (overlays.count(VtOverlay::ema)) keys.insert(keys.end(), {"e5", "e10", "e20"});
    if (overlays.count(VtOverlay::boll)) keys.insert(keys.end(), {"bu", "bl"});
    if (overlays.count(VtOverlay::sar)) keys.insert(keys.end(), {"sru", "srd"});
    if (overlays.count(VtOverlay::benchmark)) keys.push_back(QStringLiteral("bench"));
    if (mode == VtChartMode::timeshare) keys.push_back(QStringLiteral("avg"));
    if (ChartPane* price = chart->pane(kPrice)) {
        for (const auto& g : price->graphs) {
            if (startsWith(g->id, "ma-")) g->visible = overlays.count(VtOverlay::ma);
            else if (startsWith(g->id, "ema-")) g->visible = overlays.count(VtOverlay::ema);
            else if (startsWith(g->id, "boll-")) g->visible = overlays.count(VtOverlay::boll);
            else if (startsWith(g->id, "sar-")) g->visible = overlays.count(VtOverlay::sar);
            else if (startsWith(g->id, "bm-")) g->visible = overlays.count(VtOverlay::benchmark);
        }
    }
    const VtPaneFit f = fit();
    const auto eff = effectiveSubs();
    const std::set<VtSubIndicator> shown(eff.begin(), eff.begin() + std::min<size_t>(eff.size(), f.subs));
    for (const auto& [id, sub] : kSubPanes) {
        if (ChartPane* p = chart->pane(QString::fromLatin1(id))) p->heightWeight = shown.count(sub) ? 1.5 : 0;
    }
    lastFit = f;
    if (ChartPane* vol = chart->pane(kVol)) vol->heightWeight = !f.volume ? 0 : f.subs == 0 ? 1 : 0.75;
    applyPointAxis(*chart);
    chart->repaint(true);
    bump.bump();
    rescaleVisiblePanels(*chart);
    Chart* captured = chart.get();
    afterFrame([this, captured] {
        if (chart.get() == captured) rescaleVisiblePanels(*chart);
    });
}

void VtChartController::applyPointAxis(Chart& c) {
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
    if (!chart || !theme) return;
    const VtCandleStyle effective = mode == VtChartMode::timeshare ? VtCandleStyle::line : candleStyle;
    if (ChartPane* price = chart->pane(kPrice)) {
        const bool hollow = effective == VtCandleStyle::hollow;
        const std::pair<const char*, VtBarTrend> candles[] = {
            {"candle", VtBarTrend::up}, {"candle-down", VtBarTrend::down}, {"candle-flat", VtBarTrend::flat}};
        for (const auto& [id, trend] : candles) {
            if (ChartGraph* g = price->graph(QString::fromLatin1(id))) {
                g->visible = effective != VtCandleStyle::line;
                g->candleTheme = candleTheme(*theme, hollow, trend);
            }
        }
        if (ChartGraph* g = price->graph(QStringLiteral("close-line"))) g->visible = effective == VtCandleStyle::line;
        if (ChartGraph* g = price->graph(QStringLiteral("avg-line"))) g->visible = mode == VtChartMode::timeshare;
    }
    chart->repaint(false);
}

void VtChartController::rescaleAll(Chart& c, bool follow) {
    if (fitAllMode) {
        applyFitAll(c);
        return;
    }
    if (c.pointViewport().isAutoScaling() || follow) {
        for (const auto& p : c.panes()) {
            if (p->shown()) {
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
    if (n <= 1) return;
    c.pointViewport().setAutoScaling(false);
    c.pointViewport().setRange({w - 0.5, w + n - 0.5});
    rescaleVisiblePanels(c);
}

void VtChartController::setViewHeight(double height) {
    if (!std::isfinite(height) || !(height > 0) || (viewHeight && *viewHeight == height)) return;
    viewHeight = height;
    if (!chart) return;
    if ((lastFit && fit() == *lastFit) || refitScheduled) return;
    refitScheduled = true;
    afterFrame([this] {
        refitScheduled = false;
        applyVisibility();
    });
}

std::pair<int, int> VtChartController::visibleRows(const Chart& c) const {
    const int L = revealedRows() - 1;
    const PointViewport& pv = c.pointViewport();
    if (pv.isValid()) {
        const int first = std::max(static_cast<int>(std::ceil(pv.range()->start)), 0);
        const int last = std::min(static_cast<int>(std::floor(pv.range()->end)), L);
        if (first <= last) return {first, last};
    }
    return {0, L};
}

int VtChartController::tailStartRow() const {
    if (tailBars < 1) return revealedRows();
    const int k = revealedCount() - tailBars;
    if (k <= 0) return 0;
    return source_->viewRowOfBarIndex(k);
}

ChartGraph* VtChartController::candleGraph() const {
    if (!chart) return nullptr;
    ChartPane* p = chart->panes().empty() ? nullptr : chart->panes().front().get();
    return p ? p->graph(QStringLiteral("candle")) : nullptr;
}

void VtChartController::watchViewPort(Chart& c) {
    Chart* captured = &c;
    viewportListeners_.emplace_back(&c.pointViewport(),
                                    c.pointViewport().addListener([this, captured] { onViewPortChanged(captured); }));
    if (ChartPane* p = c.pane(kPrice)) {
        if (ValueViewport* v = p->valueViewport(QStringLiteral("price")))
            viewportListeners_.emplace_back(v, v->addListener([this, captured] { onViewPortChanged(captured); }));
    }
}

void VtChartController::unwatchViewPort() {
    for (auto& [vp, id] : viewportListeners_) vp->removeListener(id);
    viewportListeners_.clear();
}

void VtChartController::onViewPortChanged(Chart* c) {
    if (!chart || chart.get() != c) return;
    const auto rows = visibleRows(*c);
    std::optional<std::pair<qint64, qint64>> range;
    if (ChartPane* p = c->pane(kPrice)) {
        if (ValueViewport* v = p->valueViewport(QStringLiteral("price")); v && v->isValid())
            range = std::pair<qint64, qint64>{std::llround(v->range()->start * 100), std::llround(v->range()->end * 100)};
    }
    if (lastVisibleRows == rows && lastPriceRange == range) return;
    lastVisibleRows = rows;
    lastPriceRange = range;
    applyChrome();
}

// ---- hover, selection and drill ---------------------------------------------------

void VtChartController::selectBar(std::optional<int> row) {
    if (row && (*row < 0 || *row >= revealedRows())) row.reset();
    selectedRow.setValue(row);
}

QString VtChartController::drillHintFor(int first, int last, VtPeriod period, int warmupBars) {
    const QString name = period == VtPeriod::month ? QStringLiteral("这一个月") : QStringLiteral("这一周");
    int a = first;
    bool clipped = false;
    if (a < warmupBars) {
        a = warmupBars;
        clipped = true;
    }
    const int b = last;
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
    if (!span) return;
    drillSpan = std::pair<int, int>{span->first, span->last};
    drillHint.setValue(drillHintFor(span->first, span->last, source_->period(),
                                    static_cast<int>(source_->warmup().size())));
    applyMarks();
}

void VtChartController::clearDrill() {
    if (!drillSpan && !drillHint.value() && !selectedRow.value()) return;
    drillSpan.reset();
    drillHint.setValue(std::nullopt);
    selectedRow.setValue(std::nullopt);
    applyMarks();
}

std::optional<int> VtChartController::drillRow() const {
    const int R = revealedRows();
    if (R == 0) return std::nullopt;
    if (const auto& s = selectedRow.value(); s && *s >= 0 && *s < R) return s;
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
    if (!chart) return std::nullopt;
    ChartPane* p = chart->paneAt(position);
    if (!p) return std::nullopt;
    return VtPaneHit{p->graphArea, p->id == kPrice, p->id};
}

std::optional<int> VtChartController::hoverRowAt(QPointF position) const {
    if (!chart || !chart->pointViewport().isValid()) return std::nullopt;
    ChartPane* p = chart->paneAt(position);
    if (!p) return std::nullopt;
    const double pt = chart->pointAtX(*p, position.x());
    if (!std::isfinite(pt)) return std::nullopt;
    const long row = std::lround(pt);
    if (row < 0 || row >= revealedRows()) return std::nullopt;
    return static_cast<int>(row);
}

std::optional<int> VtChartController::rowAtPosition(QPointF position) const {
    if (!chart || !chart->pointViewport().isValid()) return std::nullopt;
    ChartPane* price = nullptr;
    for (const auto& p : chart->panes()) {
        if (p->graph(QStringLiteral("candle"))) {
            price = p.get();
            break;
        }
    }
    if (!price || !price->shown()) return std::nullopt;
    chart->ensureLayout();
    const QRectF& a = price->graphArea;
    if (position.x() < a.left() || position.x() >= a.right() || position.y() < a.top() || position.y() >= a.bottom())
        return std::nullopt;
    const long row = std::lround(chart->pointAtX(*price, position.x()));
    if (row < 0 || row >= revealedRows()) return std::nullopt;
    return static_cast<int>(row);
}

void VtChartController::setHoverRow(std::optional<int> row) {
    if (row && (*row < 0 || *row >= revealedRows())) row.reset();
    if (row == hoverRow) return;
    hoverRow = row;
    bump.bump();
}

}  // namespace vt
