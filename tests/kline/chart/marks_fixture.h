#pragma once
// A chart controller with its chart built off screen, over bars whose values the
// tests of marks, drawings and readouts can reckon with.

#include "design/palette.h"
#include "kline/chart/chart_controller.h"
#include "kline/model/kline_bar.h"
#include "kline/view/frame.h"

#include <QSizeF>

#include <cmath>
#include <vector>

namespace vt::test {

inline KlineBar makeBar(int index, double open, double high, double low, double close, double volume = 1000) {
    KlineBar b;
    b.index = index;
    b.open = open;
    b.high = high;
    b.low = low;
    b.close = close;
    b.volume = volume;
    // Weeks of five bars, months of twenty, counted from index 0.
    const int n = ((index % 20) + 20) % 20;
    b.groups = (n % 5 == 0 ? KlineBar::kWeekStart : 0) | (n == 0 ? KlineBar::kMonthStart : 0);
    return b;
}

// A gentle zigzag from 10: every bar 0.2 wide, the close 0.05 above the open on even
// bars and below it on odd ones, drifting up 0.03 a bar.
inline std::vector<KlineBar> zigzagBars(int n, int first = 0) {
    std::vector<KlineBar> bars;
    for (int i = 0; i < n; ++i) {
        const double mid = 10 + 0.03 * i + 0.3 * std::sin(i / 3.0);
        const double o = mid - (i % 2 ? -0.025 : 0.025), c = mid + (i % 2 ? -0.025 : 0.025);
        bars.push_back(makeBar(first + i, o, mid + 0.1, mid - 0.1, c, 1000 + 10 * i));
    }
    return bars;
}

struct BuiltChart {
    VtChartController c;

    explicit BuiltChart(const std::vector<KlineBar>& bars, const std::vector<KlineBar>& warmup = {},
                        QSizeF size = QSizeF(1000, 600), const VtPalette& palette = VtPalette::light()) {
        if (!warmup.empty()) c.setWarmup(warmup);
        c.reset(bars);
        c.setViewHeight(size.height());
        c.buildChart(palette);
        c.onChartBuilt();
        c.applyTheme(palette);
        c.chart()->setSize(size);
        frame::flushPostFrameCallbacks();
    }

    ChartPane& pane(const char* id) const { return *c.chart()->pane(QString::fromLatin1(id)); }
    ChartGraph& candle() const { return *c.candleGraph(); }
    ChartGraph& draw() const { return *pane("p-price").graph(QStringLiteral("draw")); }

    // Ids of the graph's markers, in order.
    static std::vector<QString> ids(const ChartGraph& g) {
        std::vector<QString> out;
        for (const auto& m : g.markers) out.push_back(m->id);
        return out;
    }
    const OverlayMarker* marker(const ChartGraph& g, const char* id) const { return g.marker(QString::fromLatin1(id)); }

    // Screen position of a chart coordinate on the price pane.
    QPointF at(double point, double value) const {
        ChartPane& p = pane("p-price");
        return c.chart()->screenPosition(p, *p.valueViewport(QStringLiteral("price")), ChartCoord::chart(point, value));
    }
};

}  // namespace vt::test
