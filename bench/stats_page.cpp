// The statistics page over a report of 500 games already held by the report holder, to
// its first painted frame (1280 x 800, raster, offscreen window): the page, its cards,
// trend rows and chart, matrix, costs, split and skill rows built, laid out and painted
// once.

#include "core/json/reader.h"
#include "features/lobby/api.h"
#include "features/stats/model/train_report.h"
#include "features/stats/ui/stats_page.h"
#include "features/training/model/train_week.h"
#include "features/training/state/report_provider.h"

#include "support/page_bench.h"
#include "support/reference.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

using namespace vt;

namespace {

const QSize kSize(1280, 800);

// Win rates stay between 0.25 and 0.65 and the excess within 3 points either way, all derived from
// the seed, so the report is the same on every run.
json::Json rates(int n, double seed) {
    const double rate = 0.45 + 0.2 * std::sin(seed);
    return {{"excess_pp", std::round(300 * std::cos(seed * 1.7)) / 100}, {"win_rate", rate},
            {"win_rate_lo", std::max(0.0, rate - 0.9 / std::sqrt(double(n)))},
            {"win_rate_hi", std::min(1.0, rate + 0.9 / std::sqrt(double(n)))}};
}

// A report as the server would send it for `games` games spread over two years: weeks and
// months, nine modes by eight patterns, costs, the split, skill rows and notes.
json::Json reportJson(int games) {
    json::Json weekly = json::Json::array(), monthly = json::Json::array();
    const int weeks = 104;
    for (int w = 0; w < weeks; ++w) {
        // The factor runs through 1, 3, 5, 2, 4 and averages 3, hence the 3 in the divisor. With
        // 500 games the weeks get 1, 4, 8, 3 and 6. Integer division drops the rest, so the weeks
        // add up to fewer than `games`.
        const int n = games * (1 + (w * 7) % 5) / (3 * weeks);
        char key[16];
        // Counts 52 weeks to a year: w = 51 is 2025-W52 and w = 52 is 2026-W01.
        std::snprintf(key, sizeof(key), "%d-W%02d", 2025 + w / 52, 1 + w % 52);
        json::Json b = {{"key", key}, {"games", n}};
        // The same 3 as `min_bucket_games` below. Smaller weeks carry only a key and a count, so
        // with 500 games one week in five has no rates.
        if (n >= 3) {
            b.update(rates(n, w));
            b["fees"] = 12.5 * n;
        }
        weekly.push_back(std::move(b));
    }
    for (int m = 0; m < 24; ++m) {
        char key[16];
        std::snprintf(key, sizeof(key), "%d-%02d", 2025 + m / 12, 1 + m % 12);
        // 500 games make 20 a month. Unlike the weeks, months always carry rates and fees, even at
        // 0 games.
        const int n = games / 24;
        json::Json b = {{"key", key}, {"games", n}, {"fees", 50.0 * n}};
        b.update(rates(n, m * 0.7));
        monthly.push_back(std::move(b));
    }
    const char* modes[] = {"A股盲练", "涨停板", "宽基指数", "ETF", "可转债", "期货", "港股", "美股", "分钟线"};
    const char* patterns[] = {"首板", "60 日新高", "均线金叉", "低位长下影", "跳空高开", "放量长阴", "涨停", "不限形态"};
    json::Json cells = json::Json::array(), skill = json::Json::array();
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 8; ++j) {
            // Counts run from 0 to 10 across the grid and do not depend on `games`. Empty pairs
            // are left out, which leaves 65 of the 72 cells, 37 of them with the 5 games that
            // rates need.
            const int n = (i * 8 + j) % 11;
            if (n == 0) continue;
            json::Json c = {{"mode", modes[i]}, {"pattern", patterns[j]}, {"n", n}, {"reliable", n >= 5}};
            if (n >= 5) c.update(rates(n, i + j));
            cells.push_back(std::move(c));
        }
    for (int j = 0; j < 8; ++j) {
        // 3, 12, 21 and so on up to 66, so just the first row falls below the limit of 5 and goes
        // without rates.
        const int n = 3 + j * 9;
        json::Json s = {{"name", patterns[j]}, {"n", n}, {"reliable", n >= 5}};
        if (n >= 5) {
            s.update(rates(n, j));
            s["hold_bars"] = 4.5 + j;
            s["max_drawdown"] = 6.25 + j;
        }
        skill.push_back(std::move(s));
    }
    return {{"games", games},
            {"all_games", games + 12},
            {"min_n", 5},
            {"min_bucket_games", 3},
            {"window", 28},
            {"trend", {{"weekly", weekly}, {"monthly", monthly}}},
            {"matrix", {{"modes", json::Json(std::vector<std::string>(modes, modes + 9))},
                        {"patterns", json::Json(std::vector<std::string>(patterns, patterns + 8))},
                        {"cells", cells}}},
            {"costs", {{"total_fee", 6250.5}, {"fee_pct_avg", 0.125}, {"avg_opens", 2.35},
                       {"slippage_rule", {{"pct", 0.1}, {"note", "成交价按不利方向挪 0.1%，模拟真实成交的损耗。"}}}}},
            {"split", {{"same", {{"games", 40}, {"net", -3}}}, {"self", {{"games", games - 40}, {"net", 17}}}}},
            {"skill", skill},
            {"notes", {"超额 = 自己的收益 − 同一只标的同一段买入持有的收益（pp）。", "胜率区间是 95% 的 Wilson 区间。"}}};
}

// The report and the week held by their state holders, kept between the benchmark's runs.
struct Holders : bench::PageBench {
    // Both values are put in place and read before the window is shown, so that parsing the report
    // stays out of the measured frames.
    explicit Holders(int games) : PageBench(kSize) {
        const json::Json doc = reportJson(games);
        scope->overrideWith(trainReportProvider, TrainReport::fromJson(json::Obj(doc)));
        const json::Json week = {{"week", "2026-W20"}, {"theme", {{"id", "ma_golden_cross"}, {"name", "均线金叉"}, {"hint", "短均线上穿长均线"}}}};
        scope->overrideWith(weekProvider, std::optional<TrainWeek>(TrainWeek::fromJson(json::Obj(week))));
        (void)scope->read(trainReportProvider);
        (void)scope->read(weekProvider);
        show();
    }
};

void BM_StatsFirstFrame(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count. The
    // map keeps one set of holders per argument, so the report is built only on the first call for
    // each.
    static std::map<int, std::unique_ptr<Holders>> all;
    auto& kept = all[int(state.range(0))];
    if (!kept) kept = std::make_unique<Holders>(int(state.range(0)));
    // Passes a way to make a page, not a finished one, since building the page is part of what is
    // measured.
    kept->firstFrames(state, [](vt::state::Scope* scope) { return new StatsPage(scope); });
}
// 0: the empty state, for comparison.
BENCHMARK(BM_StatsFirstFrame)->Arg(500)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication is constructed, as that is when Qt chooses its platform; a value
    // from the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    vt::bench::runWithReference();
    benchmark::Shutdown();
    return 0;
}
