// Reading the big training replies: a game with its bars and warm-up, a history page.

#include "core/json/reader.h"
#include "core/json/split_parse.h"
#include "features/lobby/model/history_feed.h"
#include "features/training/model/session_view.h"
#include "kline/model/kline_bar_list.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using vt::json::Json;

// Values come from i by formula, so repeated runs read the same text. The close climbs by 0.013 a
// bar and starts again every 97 bars: i = 100 gives 3 * 0.013, so c = 10.039, with open 9.989,
// high 10.159 and low 9.929. The fixed offsets keep low < open < close < high for any i.
Json bar(int i, bool warmup) {
    const double c = 10 + (i % 97) * 0.013;
    Json b = Json::object();
    // With 4,000 warm-up bars the indices run from -4000 to -1 and end right before the game's bar
    // 0. The 4000 is fixed: a shorter warm-up would still start at -4000 and leave a gap.
    b["i"] = warmup ? i - 4000 : i;
    b["o"] = c - 0.05;
    b["h"] = c + 0.12;
    b["l"] = c - 0.11;
    b["c"] = c;
    b["v"] = 123456 + i;
    b["a"] = 1234567.89 + i;
    // Days run from 10 to 27, so the text keeps its width and stays a valid date; dates repeat
    // every 18 bars and do not rise with i.
    b["d"] = "2016-03-" + std::to_string(10 + i % 18);
    b["x"] = 3012.55 + i * 0.1;
    b["g"] = i % 5 == 0 ? 1 : 0;
    b["e"] = nullptr;
    return b;
}

// Builds a game reply whose header text is fixed: total_bars and warmup_bars say 4000 whatever the
// arguments are, so header and lists agree when a caller passes 4000 for both.
Json game(int bars, int warmup) {
    Json g = vt::json::parse(R"({"session_id": "b8f2c1d0", "mode": "blind_a", "mode_label": "A股盲盒",
        "status": "active", "cursor": 120, "total_bars": 4000, "context_bars": 20, "initial_cash": 100000.0,
        "cash": 52000.5, "qty": 300, "avg_cost": 10.42, "sellable": 300, "equity": 101230.5, "lot_size": 100,
        "warmup_bars": 4000, "fills": [{"bar_index": 3, "side": "buy", "qty": 300, "price": 10.42, "fee": 5}],
        "has_benchmark": true, "hold_return_pct": 1.5, "played_bars": 100, "note_max": 60})");
    // This reference is done with before "warmup" is inserted, so it does not matter whether an
    // insert moves existing members.
    Json& b = g["bars"] = Json::array();
    for (int i = 0; i < bars; ++i) b.push_back(bar(i, false));
    Json& w = g["warmup"] = Json::array();
    for (int i = 0; i < warmup; ++i) w.push_back(bar(i, true));
    return g;
}

// Rows differ in session_id alone, and total says 1000 however many rows are asked for, as for one
// page out of a longer history.
Json historyPage(int rows) {
    Json items = Json::array();
    for (int i = 0; i < rows; ++i) {
        Json r = vt::json::parse(R"({"mode": "blind_a", "mode_label": "A股盲盒", "pattern_name": null,
            "status": "finished", "total_bars": 120, "cursor": 120, "created_at": "2024-05-01T09:00:00Z",
            "display_name": "平安银行", "ts_code": "000001.SZ", "finished_at": "2024-05-01T09:20:00Z",
            "score": {"return_pct": 3.2, "benchmark_return_pct": 1.1, "beat_benchmark": true, "open_count": 4,
                      "holding_rate": 0.45, "max_drawdown_pct": 5.5},
            "counted": true, "daily": false, "custom": false, "has_orders": true, "archived": false,
            "note": "没止损"})");
        r["session_id"] = "s" + std::to_string(i);
        items.push_back(std::move(r));
    }
    Json page = Json::object();
    page["items"] = std::move(items);
    page["total"] = 1000;
    page["offset"] = 0;
    page["modes"] = vt::json::parse(R"([{"mode": "blind_a", "label": "A股盲盒"}, {"mode": "etf", "label": "ETF"}])");
    return page;
}

// Goal: <= 2 ms for 4,000 bars and 4,000 warm-up bars.
void BM_ReadSessionView(benchmark::State& state) {
    // Parsed, as the app gets it, so the document is laid out the way a reply is.
    const Json doc = vt::json::parse(game(4000, 4000).dump());
    // The document is built outside the loop, so an iteration pays for reading the view and for
    // destroying it, not for parsing.
    for (auto _ : state) {
        auto v = vt::SessionView::fromJson(vt::json::Obj(doc));
        benchmark::DoNotOptimize(v);
    }
    // 8000 is the bars of both lists, 4,000 + 4,000, so the rate printed is bars per second.
    state.SetItemsProcessed(state.iterations() * 8000);
}
BENCHMARK(BM_ReadSessionView)->Unit(benchmark::kMillisecond);

// The same reply from its bytes, parsing included, for comparison.
void BM_ParseAndReadSessionView(benchmark::State& state) {
    const std::string text = game(4000, 4000).dump();
    for (auto _ : state) {
        const Json doc = vt::json::parse(text);
        auto v = vt::SessionView::fromJson(vt::json::Obj(doc));
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseAndReadSessionView)->Unit(benchmark::kMillisecond);

// Wraps the game in the envelope with "success" and "data". Both reply benchmarks take their bytes
// from here, so their times can be compared directly.
std::string gameReply(int bars, int warmup) {
    Json reply = Json::object();
    reply["success"] = true;
    reply["data"] = game(bars, warmup);
    return reply.dump();
}

// A game call's reply from its bytes the way the client read it before: one document
// for all of it, "data" copied out of it, then read.
void BM_GameReplyThroughDocument(benchmark::State& state) {
    const std::string text = gameReply(4000, 4000);
    for (auto _ : state) {
        // The last argument turns exceptions off: bad text would give a discarded value. As body
        // is const, taking "data" from it makes a deep copy, and that copy is part of what is
        // timed.
        const Json body = Json::parse(text.begin(), text.end(), nullptr, false);
        const Json data = body["data"];
        auto v = vt::SessionView::fromJson(vt::json::Obj(data));
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_GameReplyThroughDocument)->Unit(benchmark::kMillisecond);

// Goal: <= 2 ms for 4,000 bars and 4,000 warm-up bars, from the bytes to the view.
void BM_GameReplyTakingBars(benchmark::State& state) {
    const std::string text = gameReply(4000, 4000);
    for (auto _ : state) {
        // Made anew in each iteration, so its setup is timed and nothing carries over from the
        // last pass. It has to outlive both calls below: parseTaking gets it first, then fromJson
        // gets its address together with the remaining document.
        auto lists = vt::SessionView::barLists();
        Json body = vt::json::parseTaking(text, lists, "data", vt::json::OnInvalid::discard);
        const Json data = std::move(body["data"]);
        auto v = vt::SessionView::fromJson(vt::json::Obj(data), &lists);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_GameReplyTakingBars)->Unit(benchmark::kMillisecond);

// The bar lists alone, straight from their text.
void BM_ReadBarListText(benchmark::State& state) {
    // 8,000 bars in one list, as many as the game's two lists hold together.
    Json list = Json::array();
    for (int i = 0; i < 8000; ++i) list.push_back(bar(i, false));
    const std::string text = list.dump();
    for (auto _ : state) {
        // Starts empty on each pass, so the cost of growing the vector is included.
        std::vector<vt::KlineBar> bars;
        benchmark::DoNotOptimize(vt::readKlineBarList(text, bars));
        benchmark::DoNotOptimize(bars);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadBarListText)->Unit(benchmark::kMillisecond);

// What a holder that keeps the game pays for a copy, and for telling two apart.
void BM_CopySessionView(benchmark::State& state) {
    const Json doc = vt::json::parse(game(4000, 4000).dump());
    const auto v = vt::SessionView::fromJson(vt::json::Obj(doc));
    for (auto _ : state) {
        // The copy dies at the end of the iteration, so its destruction is timed with it.
        auto copy = v;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopySessionView)->Unit(benchmark::kMicrosecond);

// The two views are equal, so the comparison finds no difference at which it could stop early.
void BM_CompareSessionViews(benchmark::State& state) {
    const Json doc = vt::json::parse(game(4000, 4000).dump());
    const auto a = vt::SessionView::fromJson(vt::json::Obj(doc));
    const auto b = a;
    for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_CompareSessionViews)->Unit(benchmark::kMicrosecond);

// Goal: <= 0.5 ms for a page of 200 rows.
void BM_ReadHistoryPage(benchmark::State& state) {
    const Json doc = vt::json::parse(historyPage(200).dump());
    for (auto _ : state) {
        auto f = vt::HistoryFeed::fromJson(vt::json::Obj(doc));
        benchmark::DoNotOptimize(f);
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_ReadHistoryPage)->Unit(benchmark::kMicrosecond);

// Set against BM_ReadHistoryPage, the extra time is that of parsing the text and freeing the
// document.
void BM_ParseAndReadHistoryPage(benchmark::State& state) {
    const std::string text = historyPage(200).dump();
    for (auto _ : state) {
        const Json doc = vt::json::parse(text);
        auto f = vt::HistoryFeed::fromJson(vt::json::Obj(doc));
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_ParseAndReadHistoryPage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
