// The strategy library with 200 strategies, from replies already held by the state
// holders to its first painted frame (1280 x 800, raster, offscreen window): the page,
// its tiles and their record lines built, laid out and painted once.

#include "core/json/reader.h"
#include "features/strategy/model/train_strategy.h"
#include "features/strategy/ui/strategy_page.h"
#include "features/training/state/training_providers.h"

#include "support/page_bench.h"
#include "support/reference.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace vt;

namespace {

const QSize kSize(1280, 800);

// Six built-ins and the player's own, every one with rules, a record and its texts.
StrategyBook book(int count) {
    json::Json items = json::Json::array();
    for (int i = 0; i < count; ++i) {
        const bool builtin = i < 6;
        json::Json s = {
            {"id", (builtin ? "builtin-" : "st_") + std::to_string(i)},
            {"name", "战法 " + std::to_string(i) + (i % 3 ? " 回踩不破" : "")},
            {"memo", i % 4 ? "收盘高过前 20 根最高价进场，跌破前 10 根最低价离场" : ""},
            {"source", builtin ? "builtin" : "user"},
            {"spec", {{"mode", "blind_a"}, {"side", "long"},
                      {"entry", {{"kind", "indicator"}, {"id", "donchian_high_break"}, {"params", {{"n", 20 + i % 3}}}}},
                      {"exit", {{"kind", "rule"}, {"rule", "donchian_low_break"}, {"params", {{"n", 10}}}}},
                      {"risk", {{"stop_pct", 8.0}, {"take_pct", nullptr}, {"max_hold_bars", 40}, {"max_opens", nullptr}}},
                      {"era", {{"year_from", nullptr}, {"year_to", nullptr}}}}},
            {"entry_text", "收盘价高过前 20 根的最高价"},
            {"exit_text", "收盘价低于前 10 根的最低价"},
            {"stats", {{"n", i % 17}, {"win_rate", 0.55}, {"win_rate_lo", 0.31}, {"win_rate_hi", 0.77}, {"excess_pp", 1.25},
                       {"profit_factor", 1.4}, {"hold_bars", 7.5}, {"reliable", i % 17 >= 5}, {"hint", ""},
                       {"wins", i % 9}, {"n_scored", i % 17}}},
        };
        items.push_back(std::move(s));
    }
    const json::Json reply = {{"items", items}, {"strategy_min_n", 5}};
    return StrategyBook::fromJson(json::Obj(reply));
}

// The book held by its state holder, kept between the benchmark's runs.
struct Holders : bench::PageBench {
    explicit Holders(int count) : PageBench(kSize) {
        scope->overrideWith(strategyBookProvider, book(count));
        (void)scope->read(strategyBookProvider);
        show();
    }
};

void BM_LibraryFirstFrame(benchmark::State& state) {
    static std::map<int, std::unique_ptr<Holders>> all;
    auto& kept = all[int(state.range(0))];
    if (!kept) kept = std::make_unique<Holders>(int(state.range(0)));
    kept->firstFrames(state, [](vt::state::Scope* scope) { return new StrategyPage(scope); });
}
// 0: the page around an empty book, for comparison.
BENCHMARK(BM_LibraryFirstFrame)->Arg(200)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    vt::bench::runWithReference();
    benchmark::Shutdown();
    return 0;
}
