// The review page of a 4,000-bar game.
//   BM_OpenReviewPage: from the replies of the game and its review to the first painted
//   frame of the page and its chart (goal: <= 30 ms): both texts read, the page built in a
//   1280 x 900 window, laid out and painted with the raster engine.
//   BM_TapTripOrGap: from a click on a trip or a gap row, delivered through the window,
//   to the repainted window (goal: <= 8 ms): the row's highlight, the chart loaded again
//   and the window painted.

#include "core/json/reader.h"
#include "core/storage/prefs.h"
#include "core/storage/token_store.h"
#include "design/theme.h"
#include "features/learn/api.h"
#include "features/training/model/session_review.h"
#include "features/training/model/session_view.h"
#include "kline/model/kline_bar_list.h"
#include "features/training/state/review_providers.h"
#include "features/training/state/training_holders.h"
#include "features/training/state/training_providers.h"
#include "features/training/ui/parts/review_chart.h"
#include "features/training/ui/parts/review_gaps.h"
#include "features/training/ui/parts/review_sheet.h"
#include "features/training/ui/parts/review_trips.h"
#include "features/training/ui/review_page.h"
#include "kline/chart/candle_chart.h"
#include "services/storage_providers.h"
#include "state/state.h"
#include "support/reference.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QTest>
#include <QWindow>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

namespace {

using vt::json::Json;

constexpr int kBars = 4000;
const QString kId = QStringLiteral("b8f2c1d0");

Json barJson(int i, double c) {
    return Json{{"i", i}, {"o", c}, {"h", c * 1.01}, {"l", c * 0.99}, {"c", c}, {"v", 12345.0 + i}, {"d", "2019-03-04"}};
}

// A random walk of closes, the same on every run.
std::vector<double> closes(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0, 0.015);
    std::vector<double> out;
    double x = 10;
    for (int i = 0; i < n; ++i) {
        out.push_back(std::round(x * 100) / 100);
        x *= 1 + step(rng);
    }
    return out;
}

// The game as the server sends it: 4,000 played bars, 250 warm-up bars, 40 round trips.
std::string gameReply() {
    Json v = vt::json::parse(R"({"session_id": "b8f2c1d0", "mode": "blind_a", "mode_label": "A股盲盒",
        "status": "finished", "cursor": 4000, "total_bars": 4000, "context_bars": 20, "initial_cash": 100000.0,
        "cash": 103200.0, "qty": 0, "avg_cost": 0, "sellable": 0, "equity": 103200.0, "lot_size": 100,
        "warmup_bars": 250, "bar_unit": "天", "elapsed_sec": 1835, "note": "等站上均线再买", "note_max": 60,
        "strategy": {"id": "builtin-new-high", "name": "新高突破"},
        "score": {"return_pct": 3.2, "benchmark_return_pct": 1.1, "rule_return_pct": 8.2, "beat_benchmark": true,
                  "max_drawdown_pct": -12.5, "open_count": 40, "round_trips": 40, "played_bars": 3980,
                  "holding_rate": 60, "holding_days": 2400}})");
    const auto c = closes(kBars + 250, 11);
    Json warmup = Json::array();
    for (int i = 0; i < 250; ++i) warmup.push_back(barJson(i - 250, c[std::size_t(i)]));
    Json bars = Json::array();
    for (int i = 0; i < kBars; ++i) bars.push_back(barJson(i, c[std::size_t(i + 250)]));
    Json fills = Json::array();
    for (int t = 0; t < 40; ++t) {
        fills.push_back(Json{{"bar_index", t * 90 + 30}, {"side", "buy"}, {"qty", 300}, {"price", c[std::size_t(t * 90 + 280)]}});
        fills.push_back(Json{{"bar_index", t * 90 + 50}, {"side", "sell"}, {"qty", 300}, {"price", c[std::size_t(t * 90 + 300)]}});
    }
    v["warmup"] = std::move(warmup);
    v["bars"] = std::move(bars);
    v["fills"] = std::move(fills);
    return Json{{"success", true}, {"data", std::move(v)}}.dump();
}

Json curve(unsigned seed) {
    Json out = Json::array();
    for (double x : closes(kBars, seed)) out.push_back(x / 10);
    return out;
}

// Its review: three curves of every bar, the 40 trips, 30 bars after the settlement, the
// rule's actions, five gaps with a repeat, waves and the comparison with the usual games.
std::string reviewReply() {
    Json r = vt::json::parse(R"({"caught_pct": 12.5, "missed_pct": -3.2, "in_bars": 2400, "out_bars": 1600,
        "avg_exposure": 62.5, "had_short": false, "after_quit_pct": 4.2, "after_quit_bars": 30, "after_quit_side": 0,
        "after_quit_verdict": "early", "exit_window_bars": 5, "exit_judged": 38, "exit_early": 12,
        "best_wave": {"from_i": 120, "to_i": 400, "pct": 38.5, "held_bars": 120},
        "worst_wave": {"from_i": 1900, "to_i": 2300, "pct": -31.2, "held_bars": 40},
        "gap_total": 9, "gap_hidden_pp": 3.4, "unit": "股",
        "vs_usual": {"n": 12, "min": 5, "items": [{"label": "收益", "unit": "%", "this": 3.2, "usual": 1.1}],
                     "beat": {"this": true, "usual_wins": 5, "usual_n": 12}},
        "by_rule": {"text": "照规则做这一段：+8.20%"}})");
    r["equity_curve"] = curve(1);
    r["hold_curve"] = curve(2);
    r["rule_curve"] = curve(3);
    const auto c = closes(kBars + 250, 11);
    Json trips = Json::array();
    for (int t = 0; t < 40; ++t)
        trips.push_back(Json{{"side", "long"}, {"open_i", t * 90 + 30}, {"close_i", t * 90 + 50}, {"qty", 300},
                             {"open_price", 10.5}, {"close_price", 10.9}, {"pnl", 120.0}, {"pnl_pct", 3.8},
                             {"hold_bars", 20}, {"exit", "manual"}, {"after_pct", 1.2}, {"best_pct", 2.5},
                             {"after_bars", 10}, {"exit_verdict", "flat"}, {"entry_pct", 1.1}, {"entry_base_pct", 0.4},
                             {"entry_bars", 5}, {"cause_label", "主动止盈"}, {"why", "你自己下的单"}});
    r["trips"] = std::move(trips);
    Json tail = Json::array();
    for (int i = 0; i < 30; ++i) tail.push_back(barJson(kBars + i, c.back() * (1 + 0.002 * i)));
    r["tail_bars"] = std::move(tail);
    Json actions = Json::array();
    for (int k = 0; k < 60; ++k) actions.push_back(Json{{"i", k * 66 + 10}, {"action", k % 2 ? "sell" : "buy"}, {"price", 10.2}});
    r["rule_actions"] = std::move(actions);
    Json gaps = Json::array();
    for (int i = 0; i < 5; ++i)
        gaps.push_back(Json{{"from_i", i * 700 + 5}, {"to_i", i * 700 + 45}, {"bars", 41}, {"you_in", i % 2 == 0},
                            {"impact_pct", i % 2 ? 2.5 : -3.1}, {"kind", "early_exit"}, {"ref_i", i * 700 + 5},
                            {"repeat", {{"kind", "early_exit"}, {"label", "走早了"}, {"count", 3}, {"of", 6},
                                        {"games", {{{"session_id", "a1"}, {"kind", "early_exit"}, {"impact_pct", -1.2}}}}}}});
    r["gaps"] = std::move(gaps);
    return r.dump();
}

// The page's neighbours (account, strategies, patterns, lessons, the data recipe), answered at once.
void stubNeighbours(vt::state::Scope& scope) {
    scope.overrideWith(vt::tokenStoreProvider, std::make_shared<vt::TokenStore>());
    scope.overrideWith(vt::prefsProvider, std::make_shared<vt::Prefs>());
    scope.overrideWith(vt::dataRecipeProvider(kId), vt::DataRecipeView::fromJson(vt::json::parse(
        R"({"data_recipe": {"ts_code": "600519.SH", "window": {"start": "2010-01-04", "end": "2026-05-29"},
            "digest": "9572c853aa01", "adj_anchor": 1.0}, "consistent": true})")));
    scope.overrideWith(vt::strategyBookProvider, vt::StrategyBook{});
    scope.overrideWith(vt::trainPatternsProvider, std::vector<vt::TrainPattern>{});
    scope.overrideWith(vt::learnLinksProvider, vt::LearnLinks{});
}

struct Window {
    QWidget top;
    QVBoxLayout* layout;
    Window() {
        top.resize(1280, 900);
        layout = new QVBoxLayout(&top);
        layout->setContentsMargins(0, 0, 0, 0);
    }
};

// The page on the replies, in the window and laid out.
std::unique_ptr<vt::ReviewPage> openPage(vt::state::Scope& scope, Window& w, const std::string& game, const std::string& review) {
    // The game's bars go from the text straight into bars, as the repository reads them.
    auto lists = vt::SessionView::barLists();
    Json body = vt::json::parseTaking(game, lists, "data", vt::json::OnInvalid::discard);
    const Json g = std::move(body["data"]);
    const Json r = vt::json::parse(review);
    scope.overrideWith(vt::reviewSessionProvider(kId), vt::SessionView::fromJson(vt::json::Obj(g), &lists));
    scope.overrideWith(vt::reviewProvider(kId), vt::SessionReview::fromJson(vt::json::Obj(r)));
    stubNeighbours(scope);
    // Inside the window from the start, as the router's shell places a page before it shows.
    auto page = std::make_unique<vt::ReviewPage>(kId, std::nullopt, &scope, &w.top);
    w.layout->addWidget(page.get());
    scope.flush();
    w.layout->activate();
    return page;
}

void BM_OpenReviewPage(benchmark::State& st) {
    const std::string game = gameReply();
    const std::string review = reviewReply();
    QImage img(QSize(1280, 900), QImage::Format_ARGB32_Premultiplied);
    int blocks = 0;
    for (auto _ : st) {
        Window w;
        auto scope = std::make_unique<vt::state::Scope>();
        auto page = openPage(*scope, w, game, review);
        w.top.render(&img);
        blocks = page->body() ? static_cast<int>(page->body()->blocks().size()) : 0;
        benchmark::DoNotOptimize(img.bits());
        st.PauseTiming();
        page.reset();
        scope.reset();
        st.ResumeTiming();
    }
    if (blocks < 10) st.SkipWithError("the review did not show");
    st.counters["blocks"] = blocks;
}
BENCHMARK(BM_OpenReviewPage)->Unit(benchmark::kMillisecond);

// Counts the paints that reach a widget.
class PaintSeen : public QObject {
public:
    explicit PaintSeen(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Arg 0: a trip row (its open bar frames the chart); arg 1: a gap row (one more dashed
// span). A click as the window system delivers it, to the row in view, then the window
// painted again: the row's highlight and the chart loaded anew. Each tap alternates
// between picking and clearing, as the rows toggle.
void BM_TapTripOrGap(benchmark::State& st) {
    const bool gap = st.range(0) == 1;
    Window w;
    auto scope = std::make_unique<vt::state::Scope>();
    auto page = openPage(*scope, w, gameReply(), reviewReply());
    w.top.show();
    QCoreApplication::processEvents();
    auto* chart = page->findChild<vt::ReviewChart*>();
    const vt::SessionReview review = *scope->read(vt::reviewProvider(kId)).value;
    const QString key = gap ? QStringLiteral("gap-row-2") : QStringLiteral("trip-%1").arg(review.trips[20].openI);
    auto* row = page->findChild<QWidget*>(key);
    if (!chart || !row) {
        st.SkipWithError("no chart or no row");
        return;
    }
    for (QWidget* p = row->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            area->ensureWidgetVisible(row);
            break;
        }
    QCoreApplication::processEvents();
    PaintSeen rowPaints(row), chartPaints(chart->chartView());
    const int before = chart->loads();
    QWindow* window = w.top.windowHandle();
    for (auto _ : st) {
        const QPoint at = row->mapTo(&w.top, row->rect().center());
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        // What the click set in motion: the holders told, the chart loaded, the window
        // painted.
        for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
    }
    st.counters["loads"] = chart->loads() - before;
    st.counters["row_paints"] = rowPaints.paints;
    st.counters["chart_paints"] = chartPaints.paints;
    page.reset();
    scope.reset();
}
BENCHMARK(BM_TapTripOrGap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vt::VtThemeHost::instance().install(vt::VtThemeBuilder::light());
    {
        // Once, so font loading is not billed to the first figure.
        QImage warm(200, 200, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&warm);
        p.drawText(10, 20, QStringLiteral("复盘 这一局的过程 +3.20%"));
    }
    benchmark::Initialize(&argc, argv);
    vt::bench::runWithReference();
    benchmark::Shutdown();
    return 0;
}
