// The chart tools of the training screen, in an offscreen window at 1280 x 800:
//  - turning a sub-chart pane on or off from the indicator bar at 4,000 bars, from the
//    chip's click to the repainted chart (goal: <= 8 ms);
//  - opening the minute panel from a reply of 240 minute bars to its first paint
//    (goal: <= 8 ms);
//  - applying the settings dialog: the preference writes and chart rebuilds it costs
//    (goal: one save of the settings, that is one write per stored key, and one chart
//    rebuild), counted per apply.

#include "core/platform/channels.h"
#include "core/storage/prefs.h"
#include "features/training/state/indicator_prefs.h"
#include "features/training/ui/parts/indicator_bar.h"
#include "features/training/ui/parts/intraday_panel.h"
#include "features/training/ui/training_body.h"
#include "kline/chart/candle_chart.h"
#include "kline/chart/chart_controller.h"
#include "kline/view/chart_widget.h"
#include "services/storage_providers.h"
#include "state/state.h"
#include "support/reference.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

using namespace vt;
using vt::bench::makeBars;

namespace {

const QSize kSize(1280, 800);

void click(QAbstractButton* b) {
    const QPointF at = QRectF(b->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, b->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, b->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(b, &press);
    QApplication::sendEvent(b, &release);
}

// The chart column: the chart over the indicator bar, the sub chips open. A chip's
// click toggles the pane on the chart, as the body's wiring does through the
// preferences; the iteration ends when the chart view has painted.
void BM_TogglePane4000(benchmark::State& st) {
    VtChartController c(makeBars(4000));
    c.setOverlays({VtOverlay::ma});
    c.setSubIndicators({VtSubIndicator::macd});
    QWidget window;
    window.resize(kSize);
    VtCandleChart chart(c, &window);
    chart.setGeometry(0, 0, kSize.width(), kSize.height() - 120);
    IndicatorBar bar(&window);
    bar.setGeometry(0, kSize.height() - 120, kSize.width(), 120);
    std::vector<VtSubIndicator> subs{VtSubIndicator::macd};
    const auto inputs = [&] {
        IndicatorBarInputs in;
        in.availableHeight = kSize.height();
        in.overlays = {VtOverlay::ma};
        in.subs = subs;
        return in;
    };
    bar.onSub = [&](VtSubIndicator s) {
        const auto it = std::find(subs.begin(), subs.end(), s);
        if (it != subs.end()) subs.erase(it);
        else subs.push_back(s);
        c.setSubIndicators({subs.begin(), subs.end()});
        bar.setInputs(inputs());
    };
    bar.setInputs(inputs());
    window.show();
    QCoreApplication::processEvents();
    click(bar.findChild<QAbstractButton*>(QStringLiteral("bar-group-sub")));
    QCoreApplication::processEvents();
    auto* chip = bar.findChild<QAbstractButton*>(QStringLiteral("bar-chip-kdj"));
    if (!chip) {
        st.SkipWithError("no kdj chip");
        return;
    }
    ChartWidget& view = *chart.chartView();
    for (auto _ : st) {
        click(chip);
        QCoreApplication::sendPostedEvents();
        view.repaint();
    }
    st.counters["panes"] = static_cast<double>(c.effectiveSubs().size());
}
BENCHMARK(BM_TogglePane4000)->Unit(benchmark::kMillisecond);

IntradayView minuteReply(int n) {
    IntradayView v;
    v.available = true;
    v.scaleLabel = QStringLiteral("1 分钟");
    v.prevClose = 10;
    double close = 10;
    std::mt19937 rng(3);
    std::normal_distribution<double> step(0, 0.002);
    for (int i = 0; i < n; ++i) {
        const double open = close;
        close *= 1 + step(rng);
        v.bars.push_back({QStringLiteral("%1:%2").arg(9 + i / 60).arg(i % 60, 2, 10, QLatin1Char('0')), open,
                          std::max(open, close) + 0.01, std::min(open, close) - 0.01, close, 1000.0 + i, close});
    }
    v.ticks = {{0, QStringLiteral("09:30")}, {120, QStringLiteral("11:30/13:00")}, {239, QStringLiteral("15:00")}};
    return v;
}

// A reply of 240 minute bars to the panel's first paint, over a chart column.
void BM_OpenIntraday240(benchmark::State& st) {
    const IntradayView reply = minuteReply(240);
    QWidget window;
    window.resize(kSize);
    window.show();
    QCoreApplication::processEvents();
    for (auto _ : st) {
        auto* panel = new IntradayPanel(reply, [] {}, &window);
        panel->setGeometry(12, 12, 900, 700);
        panel->show();
        panel->repaint();
        st.PauseTiming();
        delete panel;
        st.ResumeTiming();
    }
}
BENCHMARK(BM_OpenIntraday240)->Unit(benchmark::kMillisecond);

// The preference store in memory, counting what is written.
class CountingPrefs final : public platform::Channel {
public:
    QString name() const override { return QString::fromLatin1(platform::kPrefsChannel); }
    QCoro::Task<QVariant> invoke(QString method, QVariant args) override {
        const QVariantMap map = args.toMap();
        if (method == QLatin1String("getAll")) co_return QVariantMap();
        if (method == QLatin1String("set")) ++writes;
        co_return QVariant();
    }
    int writes = 0;
};

// The body's wiring: each published preference pushes the settings to the chart.
// Argument 1: the seven single setters one after another, for comparison.
void BM_ApplySettings(benchmark::State& st) {
    const bool oneByOne = st.range(0) == 1;
    platform::Registry registry;
    auto counting = std::make_unique<CountingPrefs>();
    CountingPrefs& prefsChannel = *counting;
    registry.add(std::move(counting));
    platform::Host host;
    host.registry = &registry;
    platform::setHost(&host);
    {
        state::Scope scope;
        scope.overrideWith(prefsProvider, std::make_shared<Prefs>(QVariantMap{}));
        VtChartController chart(makeBars(4000));
        int rebuilds = 0;
        const auto watch = scope.watch(indicatorPrefsProvider, [&] {
            ++rebuilds;
            pushPrefsToChart(scope, chart, {VtPeriod::day, VtPeriod::week, VtPeriod::month});
        });
        auto& prefs = scope.notifier(indicatorPrefsProvider);
        int applies = 0;
        for (auto _ : st) {
            ChartSettings s = prefs.chartSettings();
            s.axis = applies % 2 ? VtPriceAxis::percent : VtPriceAxis::normal;
            s.style = applies % 2 ? VtCandleStyle::hollow : VtCandleStyle::solid;
            s.subs = applies % 2 ? VtSubSet{VtSubIndicator::macd, VtSubIndicator::kdj} : VtSubSet{VtSubIndicator::rsi};
            s.mode = VtChartMode::timeshare;
            if (oneByOne) {
                for (auto* t : {&prefs}) {
                    auto a = t->setPriceAxis(s.axis);
                    QCoreApplication::processEvents();
                    auto b = t->setCandleStyle(s.style);
                    QCoreApplication::processEvents();
                    auto c = t->setParams(s.params);
                    QCoreApplication::processEvents();
                    auto d = t->setOverlays(s.overlays);
                    QCoreApplication::processEvents();
                    auto e = t->setSubs(s.subs);
                    QCoreApplication::processEvents();
                    auto f = t->setShowStrategyLevels(s.stratLevels);
                    QCoreApplication::processEvents();
                    auto g = t->setChartMode(s.mode);
                    QCoreApplication::processEvents();
                }
            } else {
                auto task = prefs.applySettings(s);
                QCoreApplication::processEvents();
            }
            ++applies;
        }
        st.counters["rebuildsPerApply"] = benchmark::Counter(rebuilds, benchmark::Counter::kAvgIterations);
        st.counters["keyWritesPerApply"] = benchmark::Counter(prefsChannel.writes, benchmark::Counter::kAvgIterations);
    }
    platform::setHost(nullptr);
}
BENCHMARK(BM_ApplySettings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    vt::bench::runWithReference();
    benchmark::Shutdown();
    return 0;
}
