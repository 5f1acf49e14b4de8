// Speed of the chart engine: every indicator over a history, one bar revealed, and week and
// month merging. Each runs at 4,000 bars (about sixteen years of trading days) and at
// 40,000 to show that cost grows with the bars and no faster.

#include "kline/chart/reveal_source.h"
#include "kline/engine/indicators.h"
#include "kline/engine/period_agg.h"

#include <QDate>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Trading days from 2008 on, with week and month flags from the calendar.
std::vector<vt::KlineBar> history(std::size_t n, std::uint64_t seed = 7) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> move(0, 0.02);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<vt::KlineBar> bars;
    bars.reserve(n);
    double price = 12;
    QDate day(2008, 1, 2), previous;
    while (bars.size() < n) {
        if (day.dayOfWeek() <= 5) {
            vt::KlineBar b;
            b.index = static_cast<int>(bars.size());
            b.open = price;
            price *= 1 + move(rng);
            b.close = price;
            b.high = std::max(b.open, b.close) * (1 + u(rng) * 0.02);
            b.low = std::min(b.open, b.close) * (1 - u(rng) * 0.02);
            b.volume = 1e6 * (0.5 + u(rng));
            b.amount = b.volume * price;
            b.benchmark = 1 + 0.1 * u(rng);
            b.date = day.toString(Qt::ISODate).toStdString();
            if (!previous.isValid() || day.weekNumber() != previous.weekNumber()) b.groups |= vt::KlineBar::kWeekStart;
            if (!previous.isValid() || day.month() != previous.month()) b.groups |= vt::KlineBar::kMonthStart;
            bars.push_back(std::move(b));
            previous = day;
        }
        day = day.addDays(1);
    }
    return bars;
}

struct Columns {
    vt::Series high, low, close, volume;
};

Columns columnsOf(const std::vector<vt::KlineBar>& bars) {
    Columns c;
    for (const auto& b : bars) {
        c.high.push_back(b.high);
        c.low.push_back(b.low);
        c.close.push_back(b.close);
        c.volume.push_back(b.volume);
    }
    return c;
}

// Every indicator the chart offers, default periods, from scratch.
void IndicatorsFull(benchmark::State& state) {
    const auto c = columnsOf(history(static_cast<std::size_t>(state.range(0))));
    vt::IndicatorSet set;
    for (auto _ : state) {
        set.compute(c.high, c.low, c.close, c.volume, 0);
        benchmark::DoNotOptimize(set.out().avg.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(IndicatorsFull)->Arg(4000)->Arg(40000)->Unit(benchmark::kMicrosecond);

// One bar revealed on a chart of range(0) bars (rows and every series brought up to date),
// as a game step does. The chart is reset outside the clock every 256 steps.
void RevealOneBar(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto period = static_cast<vt::VtPeriod>(state.range(1));
    constexpr std::size_t kSteps = 256;
    const auto bars = history(n + kSteps);
    const std::vector<vt::KlineBar> start(bars.begin(), bars.begin() + static_cast<std::ptrdiff_t>(n));
    vt::RevealDataSource source;
    source.setPeriod(period);
    int notified = 0;
    source.addListener([&notified] { ++notified; });
    for (auto _ : state) {
        state.PauseTiming();
        source.reset(start);
        state.ResumeTiming();
        for (std::size_t k = 0; k < kSteps; ++k) source.appendBars(std::span(bars).subspan(n + k, 1));
    }
    benchmark::DoNotOptimize(notified);
    state.counters["per_bar"] = benchmark::Counter(static_cast<double>(state.iterations() * kSteps),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(vt::vtName(period).toStdString());
}
BENCHMARK(RevealOneBar)
    ->Args({4000, static_cast<int>(vt::VtPeriod::day)})
    ->Args({40000, static_cast<int>(vt::VtPeriod::day)})
    ->Args({4000, static_cast<int>(vt::VtPeriod::week)})
    ->Args({4000, static_cast<int>(vt::VtPeriod::month)})
    ->Unit(benchmark::kMicrosecond);

// Week and month merging of a daily history.
void WeekAndMonth(benchmark::State& state) {
    const auto bars = history(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto weeks = vt::aggregate(bars, vt::VtPeriod::week, true);
        auto months = vt::aggregate(bars, vt::VtPeriod::month, true);
        benchmark::DoNotOptimize(weeks.bars.data());
        benchmark::DoNotOptimize(months.bars.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(WeekAndMonth)->Arg(4000)->Arg(40000)->Unit(benchmark::kMicrosecond);

// A full rebuild of the chart data (what a new game or a period switch costs).
void RebuildChart(benchmark::State& state) {
    const auto bars = history(static_cast<std::size_t>(state.range(0)));
    vt::RevealDataSource source;
    for (auto _ : state) {
        source.reset(bars);
        benchmark::DoNotOptimize(source.rowCount());
    }
}
BENCHMARK(RebuildChart)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
