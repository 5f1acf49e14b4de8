// Frame costs of the candlestick chart: full frame, hover, reveal, visible-work
// scaling and a cold start, painted with the raster engine into a QImage at 1280 x 800
// (hover: the real chart view in an offscreen window of that size).

#include "design/palette.h"
#include "kline/chart/candle_chart.h"
#include "kline/chart/chart_controller.h"
#include "kline/chart/reveal_source.h"
#include "kline/chart/vt_cursor_readout_panel.h"
#include "kline/view/chart_widget.h"
#include "kline/view/data_source.h"
#include "support/reference.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

using namespace vt;
using vt::bench::makeBars;

namespace {

const QSize kSize(1280, 800);

// The training chart: price with moving averages and Bollinger bands, MACD, KDJ
// and volume (or five indicator panes), 250 bars in view ending at the newest.
// The window's backing store: it exists before the chart does.
QImage& target() {
    static QImage img(kSize, QImage::Format_ARGB32_Premultiplied);
    return img;
}

struct Bench {
    VtChartController c;
    ChartLayers layers;
    QImage& img = target();

    Bench(const std::vector<KlineBar>& bars, bool fivePanes = false) : c(bars) {
        c.setOverlays({VtOverlay::ma, VtOverlay::ema, VtOverlay::boll});
        if (fivePanes)
            c.setSubIndicators({VtSubIndicator::macd, VtSubIndicator::kdj, VtSubIndicator::rsi, VtSubIndicator::wr,
                                VtSubIndicator::cci});
        else
            c.setSubIndicators({VtSubIndicator::macd, VtSubIndicator::kdj});
        c.buildChart(VtPalette::light());
        c.onChartBuilt();
        c.applyTheme(VtPalette::light());
        c.setViewHeight(kSize.height());
        c.chart()->setSize(QSizeF(kSize));
        show250();
    }
    void show250() {
        const int n = c.revealedRows();
        c.chart()->pointViewport().setAutoScaling(false);
        c.chart()->pointViewport().setRange({n - 250.5 + 8, n - 0.5 + 8});
    }
    void frame() {
        QPainter p(&img);
        layers.paint(p, *c.chart(), QRegion(QRect(QPoint(), kSize)), 1, {}, {}, {});
    }
};

void BM_FullFrame(benchmark::State& st) {
    Bench b(makeBars(static_cast<int>(st.range(0))));
    for (auto _ : st) {
        b.layers.invalidateBody();
        b.frame();
    }
}
BENCHMARK(BM_FullFrame)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);

// Counts the paints a widget receives.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* w) { w->installEventFilter(this); }
    int n = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++n;
        return false;
    }
};

// One pointer move over the price pane of the real chart view, as the app takes it:
// the mouse event (hovered row, pointer position, crosshair, cursor readout placed
// and refilled when the row changes), then the window's repaint of what changed
// (the chart's dirty region and the readout widget). Goal: <= 0.5 ms per move.
void BM_HoverMove(benchmark::State& st) {
    VtChartController c(makeBars(4000));
    c.setOverlays({VtOverlay::ma, VtOverlay::ema, VtOverlay::boll});
    c.setSubIndicators({VtSubIndicator::macd, VtSubIndicator::kdj});
    VtCandleChart view(c);
    view.resize(kSize);
    view.show();
    QCoreApplication::processEvents();
    const int n = c.revealedRows();
    c.chart()->pointViewport().setAutoScaling(false);
    c.chart()->pointViewport().setRange({n - 250.5 + 8, n - 0.5 + 8});
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    auto* readout = view.findChild<VtCursorReadout*>();
    if (!readout) {
        st.SkipWithError("no cursor readout");
        return;
    }
    ChartWidget& target = *view.chartView();
    PaintCount chartPaints(&target), readoutPaints(readout);
    const QRectF area = c.chart()->pane(vtPaneId(VtPane::price))->graphArea;
    int i = 0;
    for (auto _ : st) {
        // The pointer sweeps the price pane a few pixels at a time, crossing a row
        // on most moves.
        const QPointF pos(area.left() + 100 + (i % 200) * 4.3, area.top() + 120 + (i % 50));
        ++i;
        QMouseEvent move(QEvent::MouseMove, pos, target.mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &move);
        // The window's update request: paints the dirty widgets now.
        QCoreApplication::sendPostedEvents();
    }
    if (!readout->isVisible()) st.SkipWithError("the cursor readout is not shown");
    st.counters["chartPaints"] = benchmark::Counter(chartPaints.n, benchmark::Counter::kAvgIterations);
    st.counters["readoutPaints"] = benchmark::Counter(readoutPaints.n, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HoverMove)->Unit(benchmark::kMicrosecond);

void BM_RevealOneBar(benchmark::State& st) {
    const std::vector<KlineBar> all = makeBars(4000 + 512);
    const std::vector<KlineBar> start(all.begin(), all.begin() + 4000);
    auto b = std::make_unique<Bench>(start);
    b->c.reset(start);  // following the newest bar, as in a game
    b->frame();
    size_t next = 4000;
    for (auto _ : st) {
        if (next == all.size()) {
            st.PauseTiming();
            b = std::make_unique<Bench>(start);
            b->c.reset(start);
            b->frame();
            next = 4000;
            st.ResumeTiming();
        }
        b->c.reveal({all[next++]});
        b->frame();
    }
}
BENCHMARK(BM_RevealOneBar)->Unit(benchmark::kMillisecond);

void BM_ColdStart50k(benchmark::State& st) {
    const std::vector<KlineBar> bars = makeBars(50000);
    for (auto _ : st) {
        auto b = std::make_unique<Bench>(bars, true);
        b->frame();
        benchmark::DoNotOptimize(b->img.bits());
        // Tearing down is not part of the start.
        st.PauseTiming();
        b.reset();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_ColdStart50k)->Unit(benchmark::kMillisecond);

// The chart's own share of the cold start: the source already holds the 50,000
// bars and their indicators; building the panes and the first frame is timed.
void BM_ColdStart50kChartOnly(benchmark::State& st) {
    const std::vector<KlineBar> bars = makeBars(50000);
    for (auto _ : st) {
        st.PauseTiming();
        auto c = std::make_unique<VtChartController>(bars);
        st.ResumeTiming();
        c->setOverlays({VtOverlay::ma, VtOverlay::ema, VtOverlay::boll});
        c->setSubIndicators({VtSubIndicator::macd, VtSubIndicator::kdj, VtSubIndicator::rsi, VtSubIndicator::wr,
                             VtSubIndicator::cci});
        c->buildChart(VtPalette::light());
        c->onChartBuilt();
        c->applyTheme(VtPalette::light());
        c->setViewHeight(kSize.height());
        c->chart()->setSize(QSizeF(kSize));
        ChartLayers layers;
        QPainter p(&target());
        layers.paint(p, *c->chart(), QRegion(QRect(QPoint(), kSize)), 1, {}, {}, {});
        p.end();
        st.PauseTiming();
        c.reset();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_ColdStart50kChartOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    {
        // Once, so font loading is not billed to the first figure.
        Bench warm(makeBars(300));
        warm.frame();
    }
    benchmark::Initialize(&argc, argv);
    vt::bench::runWithReference();
    benchmark::Shutdown();
    return 0;
}
