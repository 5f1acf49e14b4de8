// The small line chart with 5,000 points: one paint with the raster engine into a
// QImage of the review's curve size (goal: <= 1 ms), and moving the pointer line over
// the chart in an offscreen window, as the window repaints it (goal: <= 0.3 ms).

#include "design/mini_line_chart.h"
#include "design/palette.h"
#include "support/reference.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

using namespace vt;

namespace {

const QSize kSize(880, 240);
constexpr int kPoints = 5000;

std::vector<double> walk(unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0, 0.012);
    std::vector<double> v;
    v.reserve(kPoints);
    double x = 1;
    for (int i = 0; i < kPoints; ++i) {
        v.push_back(x);
        x *= 1 + step(rng);
    }
    return v;
}

// The review's three lines: holding, the rule (dashed) and the player's on top.
std::vector<MiniSeries> threeLines() {
    const VtPalette& p = VtPalette::light();
    return {MiniSeries(walk(1), p.textMuted, 1.2), MiniSeries(walk(2), p.textSubtle, 1.2, 3.0),
            MiniSeries(walk(3), p.accent, 2)};
}

void BM_PaintOneLine(benchmark::State& st) {
    QImage img(kSize, QImage::Format_ARGB32_Premultiplied);
    const std::vector<MiniSeries> series{MiniSeries(walk(3), VtPalette::light().accent, 2)};
    for (auto _ : st) {
        img.fill(Qt::white);
        QPainter p(&img);
        MiniLineChart::paint(p, QSizeF(kSize), series, 1, VtPalette::light().textSubtle);
        p.end();
        benchmark::DoNotOptimize(img.bits());
    }
}
BENCHMARK(BM_PaintOneLine)->Unit(benchmark::kMicrosecond);

void BM_PaintThreeLines(benchmark::State& st) {
    QImage img(kSize, QImage::Format_ARGB32_Premultiplied);
    const std::vector<MiniSeries> series = threeLines();
    for (auto _ : st) {
        img.fill(Qt::white);
        QPainter p(&img);
        MiniLineChart::paint(p, QSizeF(kSize), series, 1, VtPalette::light().textSubtle);
        p.end();
        benchmark::DoNotOptimize(img.bits());
    }
}
BENCHMARK(BM_PaintThreeLines)->Unit(benchmark::kMicrosecond);

// The pointer line moves to another point and the window repaints what changed.
void BM_PointLineMove(benchmark::State& st) {
    QWidget window;
    window.resize(kSize);
    window.setAutoFillBackground(true);
    auto* chart = new MiniLineChart(threeLines(), 1, VtPalette::light().textSubtle, kSize.height(), &window);
    chart->setGeometry(QRect(QPoint(), kSize));
    auto* line = new MiniPointLine(chart);
    line->setColor(VtPalette::light().textSubtle);
    line->setGeometry(chart->rect());
    window.show();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    const int before = chart->paintCount();
    int i = 0;
    for (auto _ : st) {
        line->setPoint((i * 37) % kPoints, kPoints);
        ++i;
        QCoreApplication::sendPostedEvents();
    }
    st.counters["chartPaints"] = benchmark::Counter(chart->paintCount() - before, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PointLineMove)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    vt::bench::runWithReference();
    benchmark::Shutdown();
    return 0;
}
