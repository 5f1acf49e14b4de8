// From the review reply of a 4,000-bar game to the painted review body (goal: <= 16 ms):
// the reply's text read into the review, the body built from it (the game's record has
// come already), laid out at the review sheet's width and painted with the raster engine.

#include "core/json/reader.h"
#include "design/theme.h"
#include "features/training/model/session_review.h"
#include "features/training/model/session_view.h"
#include "core/storage/token_store.h"
#include "features/training/state/review_providers.h"
#include "features/training/state/training_providers.h"
#include "services/storage_providers.h"
#include "features/training/ui/parts/review_sheet.h"
#include "state/state.h"
#include "support/reference.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

namespace {

using vt::json::Json;

// The length of the game. The three curves, the record's bars and the first tail index follow it,
// but `cursor` and `total_bars` in record() are written out as 4000 and have to be changed along
// with it.
constexpr int kBars = 4000;
// The key under which the per-game providers are overridden and with which the body is built. If
// the two differed, the body would miss the overrides. It also equals `session_id` in record().
const QString kId = QStringLiteral("b8f2c1d0");

// A random walk from 1 with steps of about 1 %. The seed is fixed, so every run with the same
// standard library works on the same reply and its figures can be compared.
Json curve(unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0, 0.01);
    Json c = Json::array();
    double x = 1;
    for (int i = 0; i < kBars; ++i) {
        // Six decimals keep each number short in the dumped text, where a full double can take
        // about 17 digits and would make the parse dearer. Only the stored value is rounded; x
        // goes on unrounded, so rounding errors do not add up.
        c.push_back(std::round(x * 1e6) / 1e6);
        x *= 1 + step(rng);
    }
    return c;
}

// What the server sends for a long game: three curves of every bar, forty trips, the
// bars after settlement, gaps, the goal and the comparison with the usual games.
std::string reviewReply() {
    Json r = vt::json::parse(R"({"caught_pct": 12.5, "missed_pct": -3.2, "in_bars": 2400, "out_bars": 1600,
        "avg_exposure": 62.5, "had_short": false, "after_quit_pct": 4.2, "after_quit_bars": 30, "after_quit_side": 0,
        "after_quit_verdict": "early", "exit_window_bars": 5, "exit_judged": 38, "exit_early": 12,
        "gap_total": 9, "gap_hidden_pp": 3.4, "unit": "股",
        "goal": {"title": "每笔都挂止损", "done": true, "detail": "40 笔里 40 笔挂了止损"},
        "lesson": {"key": "gap-early_exit", "text": "这一局差得最多的一段是走早了"},
        "vs_usual": {"n": 12, "min": 5, "items": [{"label": "收益", "unit": "%", "this": 3.2, "usual": 1.1}]},
        "by_rule": {"text": "照规则做这一段：+8.20%"}})");
    r["equity_curve"] = curve(1);
    r["hold_curve"] = curve(2);
    r["rule_curve"] = curve(3);
    Json trips = Json::array();
    // Trip i opens at bar i * 90 and closes 20 bars later, so trips never overlap. The last one
    // runs from 3510 to 3530, inside the 4,000 bars.
    for (int i = 0; i < 40; ++i)
        trips.push_back(Json{{"side", "long"}, {"open_i", i * 90}, {"close_i", i * 90 + 20}, {"qty", 300},
                             {"open_price", 10.5}, {"close_price", 10.9}, {"pnl", 120.0}, {"pnl_pct", 3.8},
                             {"hold_bars", 20}, {"exit", "manual"}, {"after_pct", 1.2}, {"best_pct", 2.5},
                             {"after_bars", 10}, {"exit_verdict", "flat"}, {"entry_pct", 1.1}, {"entry_base_pct", 0.4},
                             {"entry_bars", 5}, {"cause_label", "主动止盈"}});
    r["trips"] = std::move(trips);
    Json tail = Json::array();
    // Tail bars go on counting where the game stops, 4000 to 4029, and their number matches
    // `after_quit_bars` above.
    for (int i = 0; i < 30; ++i)
        tail.push_back(Json{{"i", kBars + i}, {"o", 10.0}, {"h", 10.4}, {"l", 9.8}, {"c", 10.1}, {"v", 12345.0},
                            {"d", "2019-03-04"}});
    r["tail_bars"] = std::move(tail);
    Json gaps = Json::array();
    // Both ends of a gap count, so 0 to 40 is 41 bars. Even gaps have the player in with a
    // negative impact, odd ones out with a positive impact, which gives the body both kinds.
    for (int i = 0; i < 5; ++i)
        gaps.push_back(Json{{"from_i", i * 700}, {"to_i", i * 700 + 40}, {"bars", 41}, {"you_in", i % 2 == 0},
                            {"impact_pct", i % 2 ? 2.5 : -3.1}, {"kind", "early_exit"}, {"ref_i", i * 700}});
    r["gaps"] = std::move(gaps);
    // Returned as text, not as a document, so that the timed loop has to parse it as a real reply
    // would be.
    return r.dump();
}

vt::SessionView record() {
    Json v = vt::json::parse(R"({"session_id": "b8f2c1d0", "mode": "blind_a", "mode_label": "A股盲盒",
        "status": "finished", "cursor": 4000, "total_bars": 4000, "context_bars": 20, "initial_cash": 100000.0,
        "cash": 103200.0, "qty": 0, "avg_cost": 0, "sellable": 0, "equity": 103200.0, "lot_size": 100,
        "warmup_bars": 250, "bar_unit": "天",
        "replay_of": "a1b2c3d4", "note": "等站上均线再买",
        "prev": {"return_pct": 1.5, "open_count": 30, "max_drawdown_pct": -14.2, "played_bars": 3980, "note": "别抢跑"},
        "score": {"return_pct": 3.2, "benchmark_return_pct": 1.1, "rule_return_pct": 8.2, "beat_benchmark": true,
                  "max_drawdown_pct": -12.5, "open_count": 40, "round_trips": 40, "played_bars": 3980,
                  "holding_rate": 60, "holding_days": 2400}})");
    Json bars = Json::array();
    // Every bar has the same prices and date: here the number of bars matters, not their shape.
    for (int i = 0; i < kBars; ++i)
        bars.push_back(Json{{"i", i}, {"o", 10.0}, {"h", 10.4}, {"l", 9.8}, {"c", 10.1}, {"v", 12345.0}, {"d", "2019-03-04"}});
    v["bars"] = std::move(bars);
    return vt::SessionView::fromJson(vt::json::Obj(v));
}

// What the body's cards read besides the game and its review, answered at once.
void stubNeighbours(vt::state::Scope& scope) {
    // Called before the body is built, so that its first reads already find these values.
    scope.overrideWith(vt::tokenStoreProvider, std::make_shared<vt::TokenStore>());
    scope.overrideWith(vt::dataRecipeProvider(kId), vt::DataRecipeView::fromJson(vt::json::parse(
        R"({"data_recipe": {"ts_code": "600519.SH", "window": {"start": "2010-01-04", "end": "2026-05-29"},
            "digest": "9572c853aa01", "adj_anchor": 1.0}, "consistent": true})")));
    scope.overrideWith(vt::strategyBookProvider, vt::StrategyBook{});
    scope.overrideWith(vt::trainPatternsProvider, std::vector<vt::TrainPattern>{});
}

void BM_ReviewReplyToPaintedBody(benchmark::State& st) {
    const std::string text = reviewReply();
    // The text and the game are made once, outside the timing. Each pass hands the same game to a
    // new scope, while the review is parsed afresh and can be moved away.
    const vt::SessionView game = record();
    // One image serves all passes, so its allocation is not timed. Its height is fixed: whatever a
    // taller body paints below 1600 falls outside it.
    QImage img(QSize(958, 1600), QImage::Format_ARGB32_Premultiplied);
    int blocks = 0;
    for (auto _ : st) {
        const Json doc = vt::json::parse(text);
        vt::SessionReview review = vt::SessionReview::fromJson(vt::json::Obj(doc));
        // Held by pointer, like the body, so that both can be destroyed by hand while the clock is
        // stopped.
        auto scope = std::make_unique<vt::state::Scope>();
        scope->overrideWith(vt::reviewProvider(kId), std::move(review));
        scope->overrideWith(vt::reviewSessionProvider(kId), game);
        stubNeighbours(*scope);
        auto body = std::make_unique<vt::ReviewBody>(
            *scope, kId, vt::ReviewBody::Options{QMargins(24, 24, 24, 24), nullptr, false, false});
        // Flushed before the height is asked for, so that work pending in the scope is done before
        // the layout is measured.
        scope->flush();
        // Qt answers -1 when a widget's height does not depend on its width; the image's height
        // then stands in.
        const int h = body->heightForWidth(958);
        body->resize(958, h > 0 ? h : 1600);
        // render() paints a widget that was never shown, so no window is needed here.
        body->render(&img);
        blocks = static_cast<int>(body->blocks().size());
        benchmark::DoNotOptimize(img.bits());
        // Tearing down is not part of the way in.
        st.PauseTiming();
        // The body was given the scope by reference, so it has to go first.
        body.reset();
        scope.reset();
        st.ResumeTiming();
    }
    // A body without blocks would paint very fast and look like a good figure, so the run is
    // reported as an error instead. The count is that of the last pass.
    if (blocks == 0) st.SkipWithError("the review did not show");
    st.counters["blocks"] = blocks;
    // Gives a rate in bytes of reply text per second; the game's record is not counted.
    st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReviewReplyToPaintedBody)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, whose constructor picks the platform plugin. A value set
    // from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Installed before any widget exists, so that the first body is already built under the light
    // theme.
    vt::VtThemeHost::instance().install(vt::VtThemeBuilder::light());
    {
        // Once, so font loading is not billed to the first figure.
        QImage warm(200, 200, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&warm);
        // The text mixes Chinese with digits and signs, so that the fonts for both are loaded.
        p.drawText(10, 20, QStringLiteral("复盘 这一局的过程 +3.20%"));
    }
    benchmark::Initialize(&argc, argv);
    vt::bench::runWithReference();
    benchmark::Shutdown();
    return 0;
}
