// Frame costs of the candlestick chart: full frame, hover, reveal, visible-work
// scaling and a cold start, painted with the raster engine into a QImage.

#include "kline/chart/chart_theme.h"
#include "kline/view/chart_text.h"
#include "kline/view/chart_widget.h"
#include "kline/view/data_source.h"
#include "kline/view/frame.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

using namespace vt;

namespace {

const QSize kSize(1280, 800);

// Columns the way the chart lays them out: prices, volume split by trend, candle
// groups per trend, and the indicator lines.
std::vector<ChartSeriesProperty> columns() {
    std::vector<ChartSeriesProperty> c;
    for (const char* k : {"o", "h", "l", "c", "v", "vu", "vd", "vf", "cuo", "cuh", "cul", "cuc", "cdo", "cdh", "cdl",
                          "cdc", "ma5", "ma10", "ma20", "ma60", "bu", "bm", "bl", "mdif", "mdea", "mhu", "mhd", "k",
                          "d", "j", "r6", "r12", "wr", "atr", "cci"})
        c.push_back({k, k, 2});
    return c;
}

struct Bar {
    double o, h, l, c, v;
};

std::vector<Bar> makeBars(int n, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0, 0.018);
    std::vector<Bar> bars;
    bars.reserve(static_cast<size_t>(n));
    double close = 12;
    for (int i = 0; i < n; ++i) {
        const double open = close;
        close = std::max(0.5, open * (1 + step(rng)));
        bars.push_back({open, std::max(open, close) * (1 + std::abs(step(rng)) / 3),
                        std::min(open, close) * (1 - std::abs(step(rng)) / 3), close,
                        2e6 * (1 + std::abs(step(rng)) * 30)});
    }
    return bars;
}

// Candle groups show only the rows of their trend, as the chart's own source does.
class BenchSource : public ChartTable {
public:
    BenchSource() : ChartTable(columns()) {}
    double seriesValue(int column, int row) const override {
        if (column >= 8 && column < 16) {
            const double* r = rowValues(row);
            if (row < 0 || row >= rowCount()) return kNaN;
            const bool up = r[3] >= r[0];
            if ((column < 12) != up) return kNaN;
        }
        return ChartTable::seriesValue(column, row);
    }
    // Recomputes every indicator over all bars, like a full rebuild.
    void reset(const std::vector<Bar>& bars) {
        clearRows();
        reserveRows(static_cast<int>(bars.size()));
        const size_t n = bars.size();
        std::vector<double> ma[4], ema12(n), ema26(n), dea(n), k(n), d(n), bm(n), sd(n);
        const int periods[4] = {5, 10, 20, 60};
        for (int m = 0; m < 4; ++m) {
            ma[m].assign(n, NAN);
            double sum = 0;
            for (size_t i = 0; i < n; ++i) {
                sum += bars[i].c;
                if (i >= static_cast<size_t>(periods[m])) sum -= bars[i - static_cast<size_t>(periods[m])].c;
                if (i + 1 >= static_cast<size_t>(periods[m])) ma[m][i] = sum / periods[m];
            }
        }
        for (size_t i = 0; i < n; ++i) {
            double s2 = 0;
            if (i >= 19) {
                for (size_t j = i - 19; j <= i; ++j) s2 += (bars[j].c - ma[2][i]) * (bars[j].c - ma[2][i]);
            }
            sd[i] = i >= 19 ? std::sqrt(s2 / 20) : NAN;
            ema12[i] = i ? bars[i].c * 2 / 13 + ema12[i - 1] * 11 / 13 : bars[i].c;
            ema26[i] = i ? bars[i].c * 2 / 27 + ema26[i - 1] * 25 / 27 : bars[i].c;
            const double dif = ema12[i] - ema26[i];
            dea[i] = i ? dif * 0.2 + dea[i - 1] * 0.8 : dif;
            double hi = bars[i].h, lo = bars[i].l;
            for (size_t j = i >= 8 ? i - 8 : 0; j <= i; ++j) hi = std::max(hi, bars[j].h), lo = std::min(lo, bars[j].l);
            const double rsv = hi > lo ? (bars[i].c - lo) / (hi - lo) * 100 : 50;
            k[i] = (i ? k[i - 1] : 50) * 2 / 3 + rsv / 3;
            d[i] = (i ? d[i - 1] : 50) * 2 / 3 + k[i] / 3;
            double* r = appendRowInPlace(static_cast<int>(i));
            const Bar& b = bars[i];
            const bool up = b.c >= b.o;
            r[0] = b.o, r[1] = b.h, r[2] = b.l, r[3] = b.c, r[4] = b.v;
            r[5] = up ? b.v : 0, r[6] = up ? 0 : b.v, r[7] = 0;
            for (int j = 0; j < 4; ++j) r[8 + j] = r[12 + j] = (&b.o)[j == 0 ? 0 : j == 1 ? 1 : j == 2 ? 2 : 3];
            for (int m = 0; m < 4; ++m) r[16 + m] = ma[m][i];
            r[20] = ma[2][i] + 2 * sd[i], r[21] = ma[2][i], r[22] = ma[2][i] - 2 * sd[i];
            r[23] = dif, r[24] = dea[i];
            const double hist = 2 * (dif - dea[i]);
            r[25] = hist > 0 ? hist : 0, r[26] = hist < 0 ? hist : 0;
            r[27] = k[i], r[28] = d[i], r[29] = 3 * k[i] - 2 * d[i];
            r[30] = r[31] = 50 + 30 * std::sin(static_cast<double>(i) / 7);
            r[32] = -50 + 40 * std::cos(static_cast<double>(i) / 9);
            r[33] = b.h - b.l;
            r[34] = 100 * std::sin(static_cast<double>(i) / 11);
        }
        notifyListeners();
    }
};

const QColor kMa[4] = {QColor(0xFF4A9EFFu), QColor(0xFFE0A33Du), QColor(0xFFB07AE8u), QColor(0xFF58C9B9u)};

std::shared_ptr<ValueViewport> viewport(const char* id, int precision, std::vector<QString> keys) {
    auto v = std::make_shared<ValueViewport>(id, precision);
    v->keys = std::make_shared<std::vector<QString>>(std::move(keys));
    return v;
}

// The price pane, volume, MACD and KDJ (plus RSI, WR and CCI for five indicator panes).
struct BenchChart {
    BenchSource source;
    VtLabelRects rects;
    std::shared_ptr<Chart> chart;
    ChartLayers layers;

    BenchChart(const std::vector<Bar>& bars, bool fivePanes = false) {
        const VtPalette& p = VtPalette::light();
        const double s = 1;
        auto render = std::make_shared<VtRecordingValueAxisRender>(rects);
        auto axis = [&](const char* vp, std::shared_ptr<const ValueTicker> t, ValueFormatter f = nullptr) {
            return std::make_shared<ValueAxis>(ValueAxis{vp, std::move(t), std::move(f), render});
        };
        PaneList panes;
        auto price = std::make_shared<ChartPane>("p-price", 3);
        auto pv = viewport("price", 2, {"h", "l", "ma5", "ma10", "ma20", "ma60", "bu", "bl"});
        pv->marginStart = {0.1, 0};
        pv->marginEnd = {0, 44};
        price->valueViewports.push_back(pv);
        price->valueAxes.push_back(axis("price", std::make_shared<StandardValueTicker>(60)));
        auto up = ChartGraph::candle("candle", "price", {"cuo", "cuh", "cul", "cuc"}, candleTheme(p, false, VtBarTrend(0)));
        up->crosshairKeys = {"h", "l"};
        price->graphs.push_back(up);
        price->graphs.push_back(ChartGraph::candle("candle-down", "price", {"cdo", "cdh", "cdl", "cdc"},
                                                   candleTheme(p, false, VtBarTrend(1))));
        const char* mas[4] = {"ma5", "ma10", "ma20", "ma60"};
        for (int i = 0; i < 4; ++i)
            price->graphs.push_back(ChartGraph::line(QString("ma-") + mas[i], "price", mas[i], indicatorLineTheme(p, kMa[i], s)));
        for (const char* k : {"bu", "bm", "bl"})
            price->graphs.push_back(ChartGraph::line(QString("boll-") + k, "price", k,
                                                     indicatorLineTheme(p, QColor(0xFF6FA8A0u), s, k[1] != 'm', 1.0)));
        panes.push_back(price);

        auto sub = [&](const char* id, const char* vp, std::vector<QString> keys, std::vector<double> levels) {
            auto pane = std::make_shared<ChartPane>(id, 1.5);
            pane->valueViewports.push_back(viewport(vp, 1, keys));
            pane->valueAxes.push_back(axis(vp, levels.empty() ? std::shared_ptr<const ValueTicker>(std::make_shared<StandardValueTicker>(26))
                                                              : std::make_shared<VtFixedTicker>(levels),
                                           vtFormatAxisLevel));
            if (!levels.empty())
                pane->graphs.push_back(ChartGraph::referenceGrid(QString(vp) + "-ref", vp, std::make_shared<VtFixedTicker>(levels),
                                                                 referenceGridTheme(p)));
            for (size_t i = 0; i < keys.size(); ++i)
                pane->graphs.push_back(ChartGraph::line(QString(vp) + "-" + keys[i], vp, keys[i], indicatorLineTheme(p, kMa[i % 4], s)));
            return pane;
        };
        auto macd = std::make_shared<ChartPane>("p-macd", 1.5);
        macd->valueViewports.push_back(viewport("macd", 3, {"mdif", "mdea", "mhu", "mhd"}));
        macd->valueAxes.push_back(axis("macd", std::make_shared<VtFixedTicker>(std::vector<double>{0})));
        macd->graphs.push_back(ChartGraph::referenceGrid("macd-zero", "macd", std::make_shared<VtFixedTicker>(std::vector<double>{0}),
                                                         referenceGridTheme(p)));
        macd->graphs.push_back(ChartGraph::bar("macd-hist-up", "macd", "mhu", macdBarTheme(p, true)));
        macd->graphs.push_back(ChartGraph::bar("macd-hist-down", "macd", "mhd", macdBarTheme(p, false)));
        macd->graphs.push_back(ChartGraph::line("macd-dif", "macd", "mdif", indicatorLineTheme(p, kMa[0], s)));
        macd->graphs.push_back(ChartGraph::line("macd-dea", "macd", "mdea", indicatorLineTheme(p, kMa[1], s)));
        panes.push_back(macd);
        panes.push_back(sub("p-kdj", "osc-kdj", {"k", "d", "j"}, {20, 50, 80}));
        if (fivePanes) {
            panes.push_back(sub("p-rsi", "osc-rsi", {"r6", "r12"}, {30, 50, 70}));
            panes.push_back(sub("p-wr", "osc-wr", {"wr"}, {-80, -50, -20}));
            panes.push_back(sub("p-cci", "osc-cci", {"cci"}, {-100, 0, 100}));
        }
        auto vol = std::make_shared<ChartPane>("p-vol", 0.75);
        auto vv = viewport("volume", 0, {"v"});
        vv->fixedStart = 0;
        vol->valueViewports.push_back(vv);
        vol->valueAxes.push_back(axis("volume", std::make_shared<VtEdgeSafeTicker>(10)));
        vol->graphs.push_back(ChartGraph::bar("vol-up", "volume", "vu", volumeBarTheme(p, p.up)));
        vol->graphs.push_back(ChartGraph::bar("vol-down", "volume", "vd", volumeBarTheme(p, p.down)));
        vol->pointAxis = std::make_shared<PointAxis>();
        vol->pointAxis->ticker = std::make_shared<VtEdgePointTicker>(
            [this](int row) { return QStringLiteral("#%1").arg(row + 1); }, 10);
        panes.push_back(vol);

        ChartSetup setup;
        setup.source = &source;
        setup.panes = std::move(panes);
        setup.pointViewport = std::make_shared<PointViewport>(std::make_shared<VtLatestOrFit>());
        setup.theme = buildChartTheme(p, s);
        setup.crosshair = std::make_shared<VtPanelInsetCrosshairRender>(rects);
        setup.prePaint = [this] { rects.clear(); };
        chart = std::make_shared<Chart>(std::move(setup));
        chart->setSize(QSizeF(kSize));
        source.reset(bars);
        // 250 bars visible, ending at the newest.
        const int n = source.rowCount();
        chart->pointViewport().setAutoScaling(false);
        chart->pointViewport().setRange({n - 250.5 + 8, n - 0.5 + 8});
    }
};

// A cursor readout panel of the size the chart shows next to the pointer.
class ReadoutStandIn : public ChartOverlay {
public:
    explicit ReadoutStandIn(const Chart& chart) : chart_(chart) {}
    QRectF bounds() const override {
        const auto& p = chart_.crosshairPosition();
        if (!p) return {};
        return QRectF(p->x() + 12, p->y() + 12, 148, 18 * 16 + 14);
    }
    void paint(QPainter& p) override {
        const QRectF b = bounds();
        chartpaint::drawPanel(p, b, ChartPaint{QColor(242, 244, 247, 240), QColor(0xFFDCE1E8u), 1, {}}, 6);
        const ChartTextStyle label = vtCanvasText(12, QColor(0xFF66707Eu));
        const ChartTextStyle value = vtCanvasText(12, QColor(0xFF141922u), 600, true);
        const int row = chart_.rowCount() - 1;
        for (int i = 0; i < 16; ++i) {
            const double y = b.top() + 7 + 18 * i;
            charttext::draw(p, QPointF(b.left() + 8, y), QStringLiteral("开"), label);
            charttext::draw(p, QPointF(b.left() + 30, y), vtPrice(chart_.dataSource()->seriesValue(i % 8, row)), value);
        }
    }

private:
    const Chart& chart_;
};

void paintAll(BenchChart& c, QImage& img) {
    QPainter p(&img);
    c.layers.paint(p, *c.chart, QRegion(QRect(QPoint(), kSize)), 1, {}, {}, {});
}

void BM_FullFrame(benchmark::State& st) {
    BenchChart c(makeBars(static_cast<int>(st.range(0))));
    QImage img(kSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : st) {
        c.layers.invalidateBody();
        paintAll(c, img);
    }
    st.counters["rows"] = static_cast<double>(st.range(0));
}
BENCHMARK(BM_FullFrame)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_HoverMove(benchmark::State& st) {
    BenchChart c(makeBars(4000));
    QImage img(kSize, QImage::Format_ARGB32_Premultiplied);
    ReadoutStandIn readout(*c.chart);
    std::vector<ChartOverlay*> overlays{&readout};
    paintAll(c, img);
    int i = 0;
    QRegion last;
    for (auto _ : st) {
        // Sweep the pointer across the price pane, one row at a time.
        const QPointF pos(200 + (i++ % 200) * 4.3, 120 + (i % 50));
        c.chart->setCrosshairPosition(pos);
        const QRegion now = ChartLayers::pointerRegion(*c.chart, {}, overlays);
        QPainter p(&img);
        c.layers.paint(p, *c.chart, last + now, 1, {}, {}, overlays);
        last = now;
    }
}
BENCHMARK(BM_HoverMove)->Unit(benchmark::kMicrosecond);

void BM_RevealOneBar(benchmark::State& st) {
    const std::vector<Bar> all = makeBars(4000 + 256);
    std::vector<Bar> shown(all.begin(), all.begin() + 4000);
    BenchChart c(shown);
    c.chart->setSize(QSizeF(kSize));
    c.chart->resetPointAutoScale(*c.chart->panes().front());
    QImage img(kSize, QImage::Format_ARGB32_Premultiplied);
    paintAll(c, img);
    for (auto _ : st) {
        if (shown.size() == all.size()) {
            st.PauseTiming();
            shown.resize(4000);
            c.source.reset(shown);
            st.ResumeTiming();
        }
        shown.push_back(all[shown.size()]);
        c.source.reset(shown);  // every indicator recomputed, as the chart's source does
        c.chart->resetPointAutoScale(*c.chart->panes().front());
        paintAll(c, img);
    }
}
BENCHMARK(BM_RevealOneBar)->Unit(benchmark::kMillisecond);

void BM_ColdStart50k(benchmark::State& st) {
    const std::vector<Bar> bars = makeBars(50000);
    QImage img(kSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : st) {
        BenchChart c(bars, true);
        paintAll(c, img);
        benchmark::DoNotOptimize(img.bits());
    }
}
BENCHMARK(BM_ColdStart50k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    {
        // Once, so font loading is not billed to the first figure.
        BenchChart warm(makeBars(300));
        QImage img(kSize, QImage::Format_ARGB32_Premultiplied);
        paintAll(warm, img);
        img.save(QStringLiteral("chart_view_bench.png"));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
