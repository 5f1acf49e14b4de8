// From a key press for "next bar" to the repainted chart, on the real training screen
// (offscreen platform) against the local training server on loopback, late in a
// 4,000-bar game where every reply carries the most bars. Prints p50 / p95 / p99.

#include "app/app_root.h"
#include "app/router/router.h"
#include "app/router/router_provider.h"
#include "app_routes.h"
#include "core/net/failure_policy.h"
#include "core/platform/channels.h"
#include "core/storage/prefs.h"
#include "core/storage/token_store.h"
#include "design/modal.h"
#include "features/training/state/session_controller.h"
#include "features/training/ui/training_body.h"
#include "features/training/ui/training_page.h"
#include "kline/chart/candle_chart.h"
#include "kline/chart/chart_controller.h"
#include "kline/view/chart_widget.h"
#include "services/api_config_provider.h"
#include "services/storage_providers.h"
#include "state/state.h"
#include "support/reference.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace vt;

// Has to match total_bars in the shape text that main posts; main compares it with the opened game
// and gives up if they differ.
constexpr int kTotalBars = 4000;
// Used twice: as the fixed iteration count, and to work out how far main must advance the game so
// that enough bars remain.
constexpr int kTimedSteps = 200;

// Runs the event loop until pred holds, and returns false once limitMs has passed. A pred that
// already holds returns at once without handling events. Time is checked between passes, so one
// slow event handler can overrun the limit.
bool spinUntil(const std::function<bool()>& pred, int limitMs = 60'000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Stamps the end of the first paint of a widget that shows what `shows` waits for.
class PaintClock : public QObject {
public:
    // Filters the target's events, so the paint can be timed without changing the widget's class.
    explicit PaintClock(QWidget* target) { target->installEventFilter(this); }
    // Asked after a paint has finished; while it is empty no paint is stamped.
    std::function<bool()> shows;
    // -1 means no matching paint yet. The benchmark sets it back to -1 before each key press.
    qint64 paintedNs = -1;
    QElapsedTimer clock;

protected:
    // Calling event() directly does not pass through the filters again, so this does not recurse.
    // Returning true then stops Qt from delivering the same paint a second time; other events
    // return false and go on as usual.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Paint) return false;
        // Paint now and stamp the end, instead of letting the event continue.
        static_cast<QObject*>(watched)->event(e);
        // Paints that come before the new bar is revealed are skipped, and later ones do not
        // overwrite the first stamp.
        if (paintedNs < 0 && shows && shows()) paintedNs = clock.nsecsElapsed();
        return true;
    }
};

// The preference store in memory, as the tests have it: saving the chart choices then
// succeeds as it does in the app, instead of failing for want of a plug-in.
class MemoryPrefs final : public platform::Channel {
public:
    QString name() const override { return QString::fromLatin1(platform::kPrefsChannel); }
    // The parameters are taken by value because a coroutine keeps its own copies in its frame,
    // where references could dangle. An unknown method throws, which reaches whoever awaits the
    // task.
    QCoro::Task<QVariant> invoke(QString method, QVariant args) override {
        const QVariantMap map = args.toMap();
        if (method == QLatin1String("getAll")) {
            // Keys that were not stored are left out of the answer rather than returned as empty
            // values.
            QVariantMap out;
            for (const QString& key : map.value(QStringLiteral("keys")).toStringList())
                if (values_.contains(key)) out.insert(key, values_.value(key));
            co_return out;
        }
        const QString key = map.value(QStringLiteral("key")).toString();
        if (method == QLatin1String("set")) values_.insert(key, map.value(QStringLiteral("value")));
        else if (method == QLatin1String("remove")) values_.remove(key);
        else throw platform::ChannelError(QStringLiteral("unknown-method"), method);
        co_return QVariant();
    }

private:
    QVariantMap values_;
};

// Installs a host with the in-memory preferences for as long as this object lives. The host and
// the global setting hold plain pointers to its members, so it must outlive the screen; main
// declares it first for that reason.
struct Platform {
    platform::Registry registry;
    platform::Host host;
    Platform() {
        registry.add(std::make_unique<MemoryPrefs>());
        host.registry = &registry;
        platform::setHost(&host);
    }
    ~Platform() { platform::setHost(nullptr); }
};

// Owns the server process, which ends with this object. The origin is empty until start() has
// succeeded.
struct Server {
    QProcess process;
    QString origin;

    bool start() {
        process.setProgram(QStringLiteral(VT_DEVSERVER_BIN));
        // Port 0 leaves the choice of a free port to the system, which is why the origin has to be
        // read from the server's output.
        process.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"), QStringLiteral("7"),
                              QStringLiteral("--history-end"), QStringLiteral("2026-06-30")});
        process.start();
        if (!process.waitForStarted(10'000)) return false;
        QByteArray line;
        QElapsedTimer t;
        t.start();
        // Output may arrive in pieces, so it is gathered until a line break shows up or ten
        // seconds have gone by.
        while (!line.contains('\n') && t.elapsed() < 10'000) {
            process.waitForReadyRead(200);
            line += process.readAllStandardOutput();
        }
        const int at = line.indexOf("http://");
        if (at < 0) return false;
        origin = QString::fromUtf8(line.mid(at).trimmed().split('\n').first());
        return true;
    }
    // Blocks in a local event loop until the reply finishes. An HTTP error status counts as
    // failure too, since Qt reports it through error().
    bool post(const QString& path, const QByteArray& body) {
        QNetworkAccessManager nam;
        QNetworkRequest req(QUrl(origin + path));
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply* reply = nam.post(req, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const bool ok = reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
        return ok;
    }
    ~Server() {
        process.kill();
        process.waitForFinished(5'000);
    }
};

// Members are destroyed in reverse order: the paint clock, then the window with the app root in
// it, then this hold on the scope.
struct Screen {
    std::shared_ptr<state::Scope> scope = std::make_shared<state::Scope>();
    QWidget window;
    std::unique_ptr<PaintClock> paints;

    // The overrides, retry policy and animation switch are set before VtAppRoot is built, so its
    // first reads already find them. The paint clock comes last because the chart view exists only
    // once the training page is open.
    bool open(const QString& apiBase) {
        scope->overrideWith(prefsProvider, std::make_shared<Prefs>(QVariantMap{}));
        scope->overrideWith(tokenStoreProvider, std::make_shared<TokenStore>());
        scope->overrideWith(routeTableProvider, vtAppRouteTable());
        scope->overrideWith(apiConfigProvider, ApiConfig{apiBase});
        scope->setRetry(vtRetryPolicy);
        vtSetAnimationsEnabled(false);
        auto* l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new VtAppRoot(scope, &window));
        window.resize(1280, 800);
        window.show();
        scope->read(routerProvider)->go(QStringLiteral("/training?mode=blind_a&new=1"));
        if (!spinUntil([this] { return body() && game().view && !game().busy; })) return false;
        paints = std::make_unique<PaintClock>(body()->chart()->chartView());
        return true;
    }
    // Null while another page is current. It is looked up on every call, so no pointer to a
    // replaced page is kept.
    TrainingBody* body() {
        auto* page = qobject_cast<TrainingPage*>(scope->read(routerProvider)->currentPage());
        return page ? page->body() : nullptr;
    }
    const SessionUiState& game() { return scope->notifier(sessionControllerProvider).state(); }
    VtChartController& chart() { return *scope->read(chartControllerProvider); }
    // Both events are delivered synchronously to the window, so the key's handlers have run when
    // this returns. The event text is a space whatever the key, which suits Key_Space.
    void press(int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QStringLiteral(" "));
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(&window, &down);
        QApplication::sendEvent(&window, &up);
    }
};

// Handling one event can post others, so a single pass may leave work behind; five rounds let such
// chains run out.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, 0);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// The registered benchmark function receives just its State, so main hands over the screen here
// before the run.
Screen* g_screen = nullptr;
// Keeps the single step times for the percentiles that main prints; the library reports summary
// figures.
std::vector<double> g_samplesMs;

void BM_NextBarToRepaint(benchmark::State& state) {
    Screen& s = *g_screen;
    for (auto _ : state) {
        // Copied as plain numbers before the key press, because the state they come from changes
        // with the step.
        const int cursor = s.game().view->cursor;
        const int rows = s.chart().revealedRows();
        // rows is captured by value, as this function stays installed in the clock after the
        // iteration ends.
        s.paints->shows = [&s, rows] { return s.chart().revealedRows() > rows; };
        s.paints->paintedNs = -1;
        // Started before the key is sent, so key handling and the wait for the new bar both count.
        s.paints->clock.start();
        s.press(Qt::Key_Space);
        const bool ok = spinUntil([&] { return s.paints->paintedNs >= 0; });
        if (!ok) {
            std::fprintf(stderr, "cursor %d (from %d), busy %d, error %s\n", s.game().view->cursor, cursor,
                         int(s.game().busy), qPrintable(s.game().error.value_or(QStringLiteral("none"))));
            state.SkipWithError("the step did not come back");
            return;
        }
        // Nanoseconds to milliseconds, then to the seconds SetIterationTime expects: 8,500,000 ns
        // is 8.5 ms and is passed as 0.0085.
        const double ms = static_cast<double>(s.paints->paintedNs) / 1e6;
        g_samplesMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        // Untimed: the step's answer reaches the whole screen before the next key is judged.
        spinUntil([&] { return !s.game().busy && s.game().view->cursor == cursor + 1; });
        settle();
    }
}

// Picks an existing sample without interpolating, at index p * n - 1: with 200 samples p50 is
// index 99, p95 is 189 and p99 is 197. The clamp keeps tiny sets in range, but v must not be
// empty. It sorts its own copy, so the samples keep their order.
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const auto at = static_cast<std::size_t>(std::clamp(p * static_cast<double>(v.size()) - 1, 0.0, static_cast<double>(v.size() - 1)));
    return v[at];
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, whose constructor loads the platform plug-in. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // Declared before the platform and the screen, so the server is still running while they are
    // torn down.
    Server server;
    if (!server.start()) {
        std::fprintf(stderr, "vt-devserver did not start\n");
        return 1;
    }
    // The synthetic history holds a little over 4,000 days: a short warm-up leaves room for the whole game.
    const QByteArray shape = QByteArrayLiteral(R"({"total_bars": 4000, "warmup_bars": 6, "context_bars": 60})");
    // The shape has to be set before the screen opens, because opening it starts the new game.
    if (!server.post(QStringLiteral("/__dev/game-shape"), shape)) {
        std::fprintf(stderr, "game shape refused\n");
        return 1;
    }

    Platform platform;
    Screen screen;
    if (!screen.open(server.origin + QStringLiteral("/vt"))) {
        std::fprintf(stderr, "the training screen did not open a game\n");
        return 1;
    }
    if (screen.game().view->totalBars != kTotalBars) {
        std::fprintf(stderr, "the game has %d bars, not %d\n", screen.game().view->totalBars, kTotalBars);
        return 1;
    }
    // Late in the game, where each reply carries nearly all 4,000 bars.
    const int lead = kTotalBars - kTimedSteps - 20 - screen.game().view->cursor;
    // The jump ends at bar 3780 (4000 - 200 - 20): from a cursor at 60 the lead is 3,720. The 200
    // timed steps then reach 3980, which leaves 20 bars before the end of the game.
    QMetaObject::invokeMethod(qApp, [&screen, lead] { screen.scope->notifier(sessionControllerProvider).step(lead); });
    if (!spinUntil([&] { return !screen.game().busy && screen.game().view->cursor >= kTotalBars - kTimedSteps - 20; })) {
        std::fprintf(stderr, "could not reach the late part of the game (cursor %d of %d, error %s)\n", screen.game().view->cursor,
                     screen.game().view->totalBars, qPrintable(screen.game().error.value_or(QStringLiteral("none"))));
        return 1;
    }
    // Lets the work left by the long jump finish, so that it does not fall into the first timed
    // step.
    settle();
    g_screen = &screen;

    // The count is fixed because every iteration uses up a bar of the game, so the library must
    // not pick its own. With manual time the figure is the paint stamp, without the settling after
    // it.
    benchmark::RegisterBenchmark("NextBarToRepaint/4000bars", BM_NextBarToRepaint)
        ->Iterations(kTimedSteps)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    vt::bench::runWithReference();
    benchmark::Shutdown();

    // Empty if no step was completed, for instance when a filter on the command line leaves this
    // benchmark out.
    if (!g_samplesMs.empty()) {
        std::printf("next bar -> repainted chart over %zu steps (bars on screen %d): p50 %.2f ms  p95 %.2f ms %s  p99 %.2f ms %s  "
                    "max %.2f ms\n",
                    g_samplesMs.size(), screen.game().view->cursor, percentile(g_samplesMs, 0.50), percentile(g_samplesMs, 0.95),
                    vt::bench::ratioText(percentile(g_samplesMs, 0.95)).c_str(), percentile(g_samplesMs, 0.99),
                    vt::bench::ratioText(percentile(g_samplesMs, 0.99)).c_str(),
                    *std::max_element(g_samplesMs.begin(), g_samplesMs.end()));
    }
    return 0;
}
