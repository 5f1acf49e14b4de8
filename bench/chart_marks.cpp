// Frame costs of a chart that carries a position: cost and bracket lines, 20 fills,
// waves, a strategy level and 5 drawings, painted with the raster engine into a
// QImage; re-setting equal marks, changing marks, and the readouts of one row.

#include "design/palette.h"
#include "kline/chart/chart_controller.h"
#include "kline/view/chart_widget.h"
#include "support/reference.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

using namespace vt;
using vt::bench::makeBars;

namespace {

const QSize kSize(1280, 800);

// A position opened among the newest bars: cost, brackets, 20 fills, two waves.
VtPositionMarks position(const std::vector<KlineBar>& bars, double shift = 0) {
    const int n = static_cast<int>(bars.size());
    VtPositionMarks m;
    m.cost = bars[static_cast<size_t>(n - 30)].close + shift;
    m.takeProfit = *m.cost * 1.08;
    m.stopLoss = *m.cost * 0.95;
    for (int k = 0; k < 20; ++k) {
        const int i = n - 120 + 6 * k;
        const bool buy = k % 2 == 0;
        const KlineBar& b = bars[static_cast<size_t>(i)];
        m.fills.push_back({i, buy ? b.low : b.high, buy, false, buy ? QStringLiteral("买") : QStringLiteral("卖")});
    }
    m.waves = {{n - 120, n - 80, 6.5, bars[static_cast<size_t>(n - 120)].low},
               {n - 80, n - 40, -4.1, bars[static_cast<size_t>(n - 80)].high}};
    return m;
}

struct MarkedChart {
    VtChartController c;
    ChartLayers layers;
    std::vector<KlineBar> bars;
    quint64 painted = 0;

    explicit MarkedChart(int n) : c(makeBars(n)), bars(makeBars(n)) {
        c.setOverlays({VtOverlay::ma, VtOverlay::boll});
        c.setSubIndicators({VtSubIndicator::macd, VtSubIndicator::kdj});
        c.setViewHeight(kSize.height());
        c.buildChart(VtPalette::light());
        c.onChartBuilt();
        c.applyTheme(VtPalette::light());
        c.chart()->setSize(QSizeF(kSize));
        c.setPositionMarks(position(bars));
        c.setStrategyMarks({{bars.back().close * 1.03, QStringLiteral("突破位")}});
        // Five drawings: three lines, a trend line and a retracement.
        for (int k = 0; k < 3; ++k) c.addRefLine(bars.back().close * (0.96 + 0.03 * k));
        c.addTrendLine();
        c.addFib();
    }
    // Like the chart view: the body is painted again after the chart asked for it.
    void paint(QImage& img) {
        if (c.chart()->revision() != painted) layers.invalidateBody();
        painted = c.chart()->revision();
        QPainter p(&img);
        layers.paint(p, *c.chart(), QRegion(QRect(QPoint(), kSize)), 1, {}, {}, {});
    }
};

void BM_FrameWithPosition(benchmark::State& st) {
    MarkedChart m(static_cast<int>(st.range(0)));
    QImage img(kSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : st) {
        m.layers.invalidateBody();
        m.paint(img);
    }
    st.counters["markers"] = static_cast<double>(m.c.candleGraph()->markers.size() + m.c.refLineCount());
}
BENCHMARK(BM_FrameWithPosition)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The session controller re-sends the same marks after every step.
void BM_EqualMarksAgain(benchmark::State& st) {
    MarkedChart m(4000);
    const VtPositionMarks same = position(m.bars);
    const std::vector<VtStrategyMark> levels = m.c.settings().strategyMarks;
    for (auto _ : st) {
        m.c.setPositionMarks(same);
        m.c.setStrategyMarks(levels);
    }
}
BENCHMARK(BM_EqualMarksAgain)->Unit(benchmark::kNanosecond);

// A bracket moved: marks and chrome rebuilt, then the frame painted.
void BM_MarkChangeFrame(benchmark::State& st) {
    MarkedChart m(4000);
    QImage img(kSize, QImage::Format_ARGB32_Premultiplied);
    const VtPositionMarks a = position(m.bars), b = position(m.bars, 0.05);
    bool flip = false;
    for (auto _ : st) {
        m.c.setPositionMarks((flip = !flip) ? b : a);
        m.paint(img);
    }
}
BENCHMARK(BM_MarkChangeFrame)->Unit(benchmark::kMillisecond);

// Everything the readout panels ask of the controller when the pointer crosses a row.
void BM_ReadoutsOfOneRow(benchmark::State& st) {
    MarkedChart m(4000);
    const VtPalette& pal = VtPalette::light();
    int row = 0;
    for (auto _ : st) {
        m.c.setHoverRow(3000 + (row++ % 500));
        benchmark::DoNotOptimize(m.c.readout());
        benchmark::DoNotOptimize(m.c.legendEntries(pal));
        benchmark::DoNotOptimize(m.c.paneReadoutRows(vtPaneId(VtPane::macd), pal));
        benchmark::DoNotOptimize(m.c.paneReadoutRows(vtPaneId(VtPane::volume), pal));
    }
}
BENCHMARK(BM_ReadoutsOfOneRow)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    {
        // Once, so font loading is not billed to the first figure.
        MarkedChart warm(300);
        QImage img(kSize, QImage::Format_ARGB32_Premultiplied);
        warm.paint(img);
        img.save(QStringLiteral("chart_marks_bench.png"));
    }
    benchmark::Initialize(&argc, argv);
    vt::bench::runWithReference();
    benchmark::Shutdown();
    return 0;
}
