// Frame costs of the candlestick chart: full frame, hover, reveal, visible-work
// scaling and a cold start, painted with the raster engine into a QImage at 1280 x 800.

#include "design/palette.h"
#include "kline/chart/chart_controller.h"
#include "kline/chart/reveal_source.h"
#include "kline/view/chart_text.h"
#include "kline/view/chart_widget.h"
#include "kline/view/data_source.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

using namespace vt;

namespace {

const QSize kSize(1280, 800);

std::vector<KlineBar> makeBars(int n, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0, 0.018);
    std::vector<KlineBar> bars;
    bars.reserve(static_cast<size_t>(n));
    double close = 12;
    for (int i = 0; i < n; ++i) {
        KlineBar b;
        b.index = i;
        b.open = close;
        close = std::max(0.5, close * (1 + step(rng)));
        b.close = close;
        b.high = std::max(b.open, b.close) * (1 + std::abs(step(rng)) / 3);
        b.low = std::min(b.open, b.close) * (1 - std::abs(step(rng)) / 3);
        b.volume = 2e6 * (1 + std::abs(step(rng)) * 30);
        b.groups = i % 5 == 0 ? KlineBar::kWeekStart : 0;
        bars.push_back(b);
    }
    return bars;
}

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
        c.chart->setSize(QSizeF(kSize));
        show250();
    }
    void show250() {
        const int n = c.revealedRows();
        c.chart->pointViewport().setAutoScaling(false);
        c.chart->pointViewport().setRange({n - 250.5 + 8, n - 0.5 + 8});
    }
    void frame() {
        QPainter p(&img);
        layers.paint(p, *c.chart, QRegion(QRect(QPoint(), kSize)), 1, {}, {}, {});
    }
};

// A cursor readout of the size the chart shows next to the pointer.
class ReadoutStandIn : public ChartOverlay {
public:
    explicit ReadoutStandIn(const VtChartController& c) : c_(c) {}
    QRectF bounds() const override {
        const auto& p = c_.chart->crosshairPosition();
        if (!p) return {};
        return QRectF(p->x() + 12, p->y() + 12, 148, 18 * 16 + 14);
    }
    void paint(QPainter& p) override {
        const QRectF b = bounds();
        chartpaint::drawPanel(p, b, ChartPaint{QColor(242, 244, 247, 240), QColor(0xFFDCE1E8u), 1, {}}, 6);
        const ChartTextStyle label{12, QColor(0xFF66707Eu), 400, false};
        const ChartTextStyle value{12, QColor(0xFF141922u), 600, true};
        const int row = c_.hoverRow.value_or(c_.revealedRows() - 1);
        for (int i = 0; i < 16; ++i) {
            const double y = b.top() + 7 + 18 * i;
            charttext::draw(p, QPointF(b.left() + 8, y), QStringLiteral("开"), label);
            charttext::draw(p, QPointF(b.left() + 30, y), QString::number(c_.source().storedValue(i % 4, row), 'f', 2),
                            value);
        }
    }

private:
    const VtChartController& c_;
};

void BM_FullFrame(benchmark::State& st) {
    Bench b(makeBars(static_cast<int>(st.range(0))));
    for (auto _ : st) {
        b.layers.invalidateBody();
        b.frame();
    }
}
BENCHMARK(BM_FullFrame)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_HoverMove(benchmark::State& st) {
    Bench b(makeBars(4000));
    ReadoutStandIn readout(b.c);
    std::vector<ChartOverlay*> overlays{&readout};
    b.frame();
    ChartPane& price = *b.c.chart->pane(QStringLiteral("p-price"));
    int i = 0;
    QRegion last;
    for (auto _ : st) {
        // The pointer sweeps the price pane a few pixels at a time.
        const QPointF pos(price.graphArea.left() + 100 + (i % 200) * 4.3, price.graphArea.top() + 120 + (i % 50));
        ++i;
        b.c.chart->setCrosshairPosition(pos);
        b.c.setHoverRow(b.c.hoverRowAt(pos));
        b.c.hoverPosition.setValue(pos);
        const QRegion now = ChartLayers::pointerRegion(*b.c.chart, {}, overlays);
        QPainter p(&b.img);
        b.layers.paint(p, *b.c.chart, last + now, 1, {}, {}, overlays);
        last = now;
    }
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
        c->chart->setSize(QSizeF(kSize));
        ChartLayers layers;
        QPainter p(&target());
        layers.paint(p, *c->chart, QRegion(QRect(QPoint(), kSize)), 1, {}, {}, {});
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
