#pragma once
// The reference workload of the screen benchmark programs: the candlestick chart's full
// frame over 4,000 bars at 1280 x 800 (the chart benchmark's own figure). Each program
// times it before and after its own work and prints every figure also as a multiple of
// it: on a loaded machine the times swell, the ratios far less, so a figure taken under
// load can be read against a goal set for a quiet machine.

#include "design/palette.h"
#include "kline/chart/chart_controller.h"
#include "kline/view/chart_widget.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace vt::bench {

// The machine's load averages over 1, 5 and 15 minutes, as the kernel reports them.
inline std::string loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return "?";
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() >= 3 ? (parts[0] + " " + parts[1] + " " + parts[2]).toStdString() : "?";
}

// A seeded random walk of daily bars, the same for every benchmark that asks for n of them.
inline std::vector<KlineBar> makeBars(int n, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0, 0.018);
    std::vector<KlineBar> bars;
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

namespace detail {

inline double& referenceStore() {
    static double ms = 0;
    return ms;
}

}  // namespace detail

// The median of `frames` full frames of the training chart (price with three overlays,
// MACD and KDJ, 250 bars in view), in ms.
inline double timeReference(int frames = 40) {
    const QSize size(1280, 800);
    VtChartController c(makeBars(4000));
    c.setOverlays({VtOverlay::ma, VtOverlay::ema, VtOverlay::boll});
    c.setSubIndicators({VtSubIndicator::macd, VtSubIndicator::kdj});
    c.buildChart(VtPalette::light());
    c.onChartBuilt();
    c.applyTheme(VtPalette::light());
    c.setViewHeight(size.height());
    c.chart()->setSize(QSizeF(size));
    const int n = c.revealedRows();
    c.chart()->pointViewport().setAutoScaling(false);
    c.chart()->pointViewport().setRange({n - 250.5 + 8, n - 0.5 + 8});
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    ChartLayers layers;
    std::vector<double> ms;
    for (int i = 0; i < frames + 3; ++i) {
        QElapsedTimer t;
        t.start();
        layers.invalidateBody();
        {
            QPainter p(&img);
            layers.paint(p, *c.chart(), QRegion(QRect(QPoint(), size)), 1, {}, {}, {});
        }
        if (i >= 3) ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);  // the first frames warm caches
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The reference in ms: the mean of the timings taken so far in this program.
inline double referenceMs() { return detail::referenceStore(); }

// Times the reference and prints it with the load; call before and after the program's
// own work.
inline void takeReference(const char* when) {
    static int taken = 0;
    const double ms = timeReference();
    detail::referenceStore() = (detail::referenceStore() * taken + ms) / (taken + 1);
    ++taken;
    std::printf("reference (chart full frame, 4k bars) %s: %.2f ms, load %s\n", when, ms, loadAverage().c_str());
}

// "(2.35x ref)", or nothing before the reference is known.
inline std::string ratioText(double ms) {
    if (referenceMs() <= 0) return {};
    char buf[48];
    std::snprintf(buf, sizeof buf, "(%.2fx ref)", ms / referenceMs());
    return buf;
}

// The console table as usual; at the end, each benchmark's median (or its single run)
// again as a multiple of the reference. The reference is timed once more at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            if (!median && !single) continue;
            const double ms = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
            figures_.emplace_back(r.benchmark_name(), ms);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        takeReference("after");
        std::printf("as multiples of the reference (%.2f ms):\n", referenceMs());
        for (const auto& [name, ms] : figures_)
            std::printf("  %-48s %10.3f ms  %s\n", name.c_str(), ms, ratioText(ms).c_str());
        std::fflush(stdout);
    }

private:
    std::vector<std::pair<std::string, double>> figures_;
};

// Runs the benchmarks that were registered, with the reference before and after.
inline void runWithReference() {
    takeReference("before");
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
}

}  // namespace vt::bench
