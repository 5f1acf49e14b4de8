// The back-test report view with a 5,000-point equity curve: from a report already read
// to its first painted frame (1280 x 800, raster, offscreen window), and one pointer move
// over the equity chart delivered through the window, to the window painted again.

#include "design/theme.h"
#include "features/backtest/model/backtest_report.h"
#include "features/backtest/ui/backtest_result.h"
#include "features/backtest/ui/nav_chart.h"
#include "support/reference.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTest>
#include <QWindow>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace vt;

namespace {

const QSize kSize(1280, 800);

// Counts the paints a widget and its children receive.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* w) : root_(w) { qApp->installEventFilter(this); }
    ~PaintCount() override { qApp->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() && root_->isAncestorOf(static_cast<QWidget*>(o))) ++paints;
        return false;
    }

private:
    QWidget* root_;
};

BacktestReport sample(int points) {
    json::Json nav = json::Json::array(), dates = json::Json::array(), codes = json::Json::array();
    double v = 1;
    for (int i = 0; i < points; ++i) {
        v *= 1 + 0.002 * std::sin(i * 0.37) + 0.0004;
        nav.push_back(v);
        dates.push_back("2010-01-04");
    }
    for (int i = 0; i < 400; ++i) codes.push_back("6000" + std::to_string(100 + i) + ".SH");
    const json::Json summary = {{"n", 812},        {"win_rate", 53.4},  {"median_ret", 0.8},   {"payoff", 1.21},
                                {"expectancy", 1.29}, {"avg_hold", 9.9}, {"max_dd_of_trade", -41.1}, {"avg_mae", 6.8},
                                {"avg_mfe", 8.9},  {"win_mae_p80", 5.6}, {"cost_drag", 0.35},
                                {"exit_mix", {{"hold", 700}, {"stop_loss", 80}, {"take_profit", 20}, {"end", 12}}},
                                {"run_up", 24.2}};
    const json::Json report = {
        {"scope", {{"symbols", 400}, {"symbols_with_signal", 380}, {"signals", 900}, {"trades", 812}, {"first_entry", "2010-04-08"},
                   {"last_entry", "2026-12-10"}, {"survivorship", "样本是本地合成的行情，没有退市股。"}, {"market", "A股"},
                   {"edge_t", 3.1}, {"edge_local_pp", 0.42}, {"edge_local_t", 2.4}, {"universe_note", "从 1222 只候选里按代码哈希取了 400 只"}}},
        {"overall", summary}, {"in_sample", summary}, {"out_of_sample", summary}, {"baseline", summary}, {"baseline_local", summary},
        {"curve", {{"dates", dates}, {"nav", nav}, {"annual_return", 12.3}, {"max_drawdown", -18.4}, {"sharpe", 1.1},
                   {"exposure", 64}, {"skipped", 120}}},
        {"warnings", {"一半以上的信号因为并发上限没做成，资金曲线只代表其中一部分。"}},
        {"run_manifest", {{"schema_version", 1}, {"source_job_id", "0123456789abcdef0123456789abcdef"},
                          {"universe", {{"scanned_codes", codes}, {"scanned_count", 400}, {"traded_count", 380}}},
                          {"data", {{"frozen", false}}}}}};
    return BacktestReport::fromJson(json::Obj(report));
}

struct Host {
    QWidget window;
    BacktestReport report = sample(5000);
    Host() {
        VtThemeHost::instance().install(VtThemeBuilder::light());
        auto* l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        window.resize(kSize);
        window.show();
        QCoreApplication::processEvents();
    }
};

Host& host() {
    static Host h;
    return h;
}

// The view in a scroll area as the pages hold it.
QScrollArea* place(Host& h) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(new BacktestResult(h.report));
    h.window.layout()->addWidget(scroll);
    scroll->show();
    return scroll;
}

void BM_ReportFirstPaint(benchmark::State& state) {
    Host& h = host();
    QImage frame(kSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QScrollArea* view = place(h);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        {
            QPainter p(&frame);
            h.window.render(&p);
        }
        benchmark::DoNotOptimize(frame.constBits());
        state.PauseTiming();
        delete view;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReportFirstPaint)->Unit(benchmark::kMillisecond);

// A pointer move over the equity chart as the window system delivers it: through the
// window to the widget under the pointer, then the window painted with whatever the move
// marked dirty. The equity chart has no readout of its own, so what this times is the
// dispatch and the repaint it leads to; counters tell how many frames were painted.
void BM_ReportHover(benchmark::State& state) {
    Host& h = host();
    QScrollArea* view = place(h);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    auto* chart = view->findChild<NavChart*>();
    view->ensureWidgetVisible(chart);
    QCoreApplication::processEvents();
    QWindow* window = h.window.windowHandle();
    PaintCount painted(&h.window);
    int x = 0;
    for (auto _ : state) {
        const QPoint at = chart->mapTo(&h.window, QPoint(10 + (x++ % 600), NavChart::kHeight / 2));
        QTest::mouseMove(window, at);
        QCoreApplication::sendPostedEvents();
    }
    state.counters["window_paints"] = painted.paints;
    delete view;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_ReportHover)->Unit(benchmark::kMicrosecond);

// The chart alone painted once at its full width: the cost inside a first paint.
void BM_NavChartPaint(benchmark::State& state) {
    auto series = std::make_shared<const NavSeries>(NavSeries{host().report.curve.dates, host().report.curve.nav});
    QImage frame(QSize(1000, NavChart::kHeight), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        NavChart chart(series);
        chart.resize(frame.size());
        QPainter p(&frame);
        chart.render(&p);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_NavChartPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    vt::bench::runWithReference();
    benchmark::Shutdown();
    return 0;
}
