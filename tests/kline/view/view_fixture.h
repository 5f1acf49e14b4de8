/*
 * Builds deterministic chart data and wires it into a complete Chart. BarSource writes whole
 * batches of rows and then notifies, LastRows picks the visible rows, and ViewFixture connects
 * panes, viewports, axes and graphs through string ids and column keys. The order in the fixture
 * matters: rows are filled first, the chart is built and sized next, and the point scale is reset
 * last.
 */
#pragma once
// A generic four-pane chart over synthetic bars, for the view-layer tests.

#include "kline/view/chart_model.h"
#include "kline/view/data_source.h"
#include "kline/view/ticker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>

namespace vt::test {

// The order is a contract: fill and setBars write cells by index 0 to 7, while graphs and
// viewports look columns up by key. Moving a column means changing both writers.
inline std::vector<ChartSeriesProperty> barColumns() {
    return {{"o", "开", 2}, {"h", "高", 2}, {"l", "低", 2}, {"c", "收", 2}, {"v", "量", 0},
            {"ma", "MA5", 2}, {"dif", "DIF", 3}, {"k", "K", 1}};
}

class BarSource : public ChartTable {
public:
    BarSource() : ChartTable(barColumns()) {}
    // n bars of a seeded random walk; the open of bar 0 is 10.
    void fill(int n, unsigned seed = 1) {
        clearRows();
        reserveRows(n);
        std::mt19937 rng(seed);
        std::normal_distribution<double> step(0, 0.02);
        double close = 10;
        double sum5 = 0;
        std::vector<double> closes;
        for (int i = 0; i < n; ++i) {
            const double open = close;
            // Each bar opens at the previous close. The floor of 0.5 keeps the walk above zero.
            close = std::max(0.5, open * (1 + step(rng)));
            // High and low extend the body outwards, so they always enclose it: open 10, close
            // 10.2 and a step of 0.02 give a high of 10.2 * 1.01 = 10.302.
            const double hi = std::max(open, close) * (1 + std::abs(step(rng)) / 2);
            const double lo = std::min(open, close) * (1 - std::abs(step(rng)) / 2);
            closes.push_back(close);
            sum5 += close;
            // Rolling sum of five closes: at i = 5 the close of bar 5 has been added and that of
            // bar 0 leaves, so bars 1 to 5 remain. Column 5 is NaN before i = 4.
            if (i >= 5) sum5 -= closes[static_cast<size_t>(i - 5)];
            double* row = appendRowInPlace(i);
            row[0] = open, row[1] = hi, row[2] = lo, row[3] = close;
            row[4] = 1e6 * (1 + std::abs(step(rng)) * 20);
            row[5] = i >= 4 ? sum5 / 5 : std::nan("");
            row[6] = std::sin(i / 9.0);
            row[7] = 50 + 40 * std::sin(i / 5.0);
        }
        // Called once after the loop, so listeners run by it see the finished table.
        notifyListeners();
    }
    // The given bars as open, high, low, close; volume 1, no indicator values.
    void setBars(const std::vector<std::array<double, 4>>& bars) {
        clearRows();
        reserveRows(static_cast<int>(bars.size()));
        for (std::size_t i = 0; i < bars.size(); ++i) {
            double* row = appendRowInPlace(static_cast<int>(i));
            std::copy(bars[i].begin(), bars[i].end(), row);
            row[4] = 1;
            row[5] = row[6] = row[7] = std::nan("");
        }
        notifyListeners();
    }
    void changed() { notifyListeners(); }
};

// Last 60 rows, or all when fewer.
class LastRows : public PointAutoScale {
public:
    std::optional<ChartRange> getScale(const Chart& chart, const ChartPane&, const PointViewport&) const override {
        const int n = chart.rowCount();
        if (n == 0) return std::nullopt;
        // Row r covers r - 0.5 to r + 0.5. With n = 200 the range is 139.5 to 199.5, rows 140 to
        // 199; with n = 20 the start of -40.5 is raised to -0.5.
        return ChartRange{std::max(-0.5, n - 60.5), n - 0.5};
    }
};

struct ViewFixture {
    // The chart is handed a raw pointer to this source. Members are destroyed in reverse order, so
    // the fixture lets go of the chart first; a copy of the chart pointer should not outlive the
    // fixture.
    std::unique_ptr<BarSource> source = std::make_unique<BarSource>();
    std::shared_ptr<Chart> chart;

    explicit ViewFixture(int bars = 200) {
        source->fill(bars);
        auto price = std::make_shared<ChartPane>("price", 3);
        auto pv = std::make_shared<ValueViewport>("price", 2);
        pv->keys = std::make_shared<std::vector<QString>>(std::vector<QString>{"h", "l"});
        // Each margin is a share of the height plus pixels, and start is the lower end. A 300 px
        // pane keeps 30 px below and 44 px above, leaving 226 px for the data.
        pv->marginStart = {0.1, 0};
        pv->marginEnd = {0, 44};
        price->valueViewports.push_back(pv);
        price->valueAxes.push_back(std::make_shared<ValueAxis>(ValueAxis{"price", nullptr, nullptr, nullptr}));
        CandleTheme candles;
        candles.rising = {QColor(0xC8, 0x35, 0x2E), QColor(0xC8, 0x35, 0x2E), 1, {}};
        candles.falling = {QColor(0x1F, 0x7A, 0x5C), QColor(0x1F, 0x7A, 0x5C), 1, {}};
        price->graphs.push_back(ChartGraph::candle("candle", "price", {"o", "h", "l", "c"}, candles));
        LineTheme ma;
        ma.line = {QColor(), QColor(0x4A, 0x9E, 0xFF), 1.2, {}};
        price->graphs.push_back(ChartGraph::line("ma", "price", "ma", ma));

        auto vol = std::make_shared<ChartPane>("vol", 1);
        // The pane is "vol" but its viewport is "volume"; the axis and the graph must name the
        // viewport.
        auto vv = std::make_shared<ValueViewport>("volume", 0);
        vv->keys = std::make_shared<std::vector<QString>>(std::vector<QString>{"v"});
        // A fixed start pins the bottom at zero and takes no margin there.
        vv->fixedStart = 0;
        vol->valueViewports.push_back(vv);
        vol->valueAxes.push_back(std::make_shared<ValueAxis>(ValueAxis{"volume", nullptr, nullptr, nullptr}));
        vol->graphs.push_back(ChartGraph::bar("vol", "volume", "v"));

        auto macd = std::make_shared<ChartPane>("macd", 1);
        auto mv = std::make_shared<ValueViewport>("macd", 3);
        mv->keys = std::make_shared<std::vector<QString>>(std::vector<QString>{"dif"});
        macd->valueViewports.push_back(mv);
        macd->valueAxes.push_back(std::make_shared<ValueAxis>(ValueAxis{"macd", nullptr, nullptr, nullptr}));
        macd->graphs.push_back(ChartGraph::line("dif", "macd", "dif", ma));

        auto kdj = std::make_shared<ChartPane>("kdj", 1);
        auto kv = std::make_shared<ValueViewport>("kdj", 1);
        kv->keys = std::make_shared<std::vector<QString>>(std::vector<QString>{"k"});
        kdj->valueViewports.push_back(kv);
        kdj->valueAxes.push_back(std::make_shared<ValueAxis>(ValueAxis{"kdj", nullptr, nullptr, nullptr}));
        kdj->graphs.push_back(ChartGraph::line("k", "kdj", "k", ma));
        // Only the bottom pane gets a point axis; the chart has a single point viewport.
        kdj->pointAxis = std::make_shared<PointAxis>();

        ChartSetup setup;
        setup.source = source.get();
        setup.panes = {price, vol, macd, kdj};
        setup.pointViewport = std::make_shared<PointViewport>(std::make_shared<LastRows>());
        setup.theme.pane.fill = QColor(Qt::white);
        setup.theme.axis.label.text = {10, QColor(0x66, 0x70, 0x7E), 400, true};
        setup.theme.axis.label.padding = QMarginsF(2, 2, 2, 2);
        setup.theme.crosshair.line = {QColor(), QColor(0x66, 0x70, 0x7E), 1, {4, 4}};
        setup.theme.crosshair.label.text = {10, QColor(Qt::white), 400, true};
        setup.theme.crosshair.label.background.fill = QColor(0x8C, 0x61, 0x12);
        setup.theme.crosshair.label.padding = QMarginsF(4, 2, 4, 2);
        chart = std::make_shared<Chart>(std::move(setup));
        chart->setSize(QSizeF(1000, 600));
        // LastRows ignores the pane it is given, so the first one serves as well as another.
        chart->resetPointAutoScale(*chart->panes().front());
    }
    // Dereferences without a check: id must be price, vol, macd or kdj.
    ChartPane& pane(const char* id) const { return *chart->pane(QString::fromLatin1(id)); }
};

}  // namespace vt::test
