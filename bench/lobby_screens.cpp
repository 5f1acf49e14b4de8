// The lobby and the history screens on the offscreen platform.
//  - Lobby: from cached catalogue replies (every holder the page reads already holds its
//    value) to the first painted frame. Goal: p95 <= 16 ms.
//  - History: 10,000 games loaded twelve at a time from the local training server, each
//    page at the foot of the list as the player loads it. Goals, flat from 100 to 10,000
//    rows: appending a page p95 <= 4 ms (the reply read and applied, the rows made, laid
//    out and painted; the loopback wait is left out), a scroll frame p95 <= 2 ms, and at
//    most 4 KB held per row.
// Prints p50 / p95 of each, with the load and as multiples of the reference workload.

#include "app/app_scope.h"
#include "app/router/router_provider.h"
#include "app/theme_mode.h"
#include "app_routes.h"
#include "core/net/failure_policy.h"
#include "core/storage/prefs.h"
#include "core/storage/token_store.h"
#include "design/modal.h"
#include "design/pull_refresh.h"
#include "design/theme.h"
#include "features/lobby/model/history_feed.h"
#include "features/lobby/state/history_feed.h"
#include "features/lobby/state/lobby_providers.h"
#include "features/lobby/ui/history_page.h"
#include "features/lobby/ui/lobby_page.h"
#include "features/lobby/ui/mode_grid.h"
#include "features/lobby/ui/record_tile.h"
#include "features/training/data/train_repository.h"
#include "features/training/state/training_holders.h"
#include "features/training/state/training_providers.h"
#include "services/api_config_provider.h"
#include "services/storage_providers.h"
#include "state/state.h"
#include "support/reference.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScrollBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace {

using namespace vt;
using Json = json::Json;

bool spinUntil(const std::function<bool()>& pred, int limitMs = 60'000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 2);
    }
    return true;
}

void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, 0);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto at = static_cast<std::size_t>(std::clamp(p * static_cast<double>(v.size()) - 1, 0.0, static_cast<double>(v.size() - 1)));
    return v[at];
}

void report(const char* what, const std::vector<double>& ms) {
    std::printf("%s over %zu: p50 %.2f ms %s  p95 %.2f ms %s  max %.2f ms\n", what, ms.size(), percentile(ms, 0.5),
                vt::bench::ratioText(percentile(ms, 0.5)).c_str(), percentile(ms, 0.95),
                vt::bench::ratioText(percentile(ms, 0.95)).c_str(), ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()));
}

long residentBytes() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * sysconf(_SC_PAGESIZE) : 0;
}

Json parsed(const char* text) { return json::parse(text); }

template <class T>
T readAs(const char* text) {
    const Json doc = parsed(text);
    return T::fromJson(json::Obj(doc));
}

// ---- the lobby from cached replies ---------------------------------------------------

std::vector<TrainMode> modes() {
    std::vector<TrainMode> out;
    const char* list = R"([
      {"mode":"blind_a","label":"A股盲练","ready":true,"pool_size":4321},
      {"mode":"limit_up","label":"涨停板","ready":true,"event_sampled":true},
      {"mode":"index","label":"宽基指数","ready":true},
      {"mode":"etf","label":"ETF","ready":true},
      {"mode":"cb","label":"可转债","ready":true,"t_plus_one":false},
      {"mode":"futures","label":"期货","ready":true,"allow_short":true,"t_plus_one":false,"max_leverage":5.0},
      {"mode":"hk","label":"港股","ready":true,"t_plus_one":false},
      {"mode":"us","label":"美股","ready":true,"allow_short":true,"t_plus_one":false},
      {"mode":"minute","label":"分钟线","ready":true,"bar_freq":"minute"}])";
    const Json doc = parsed(list);
    for (const Json& m : doc) out.push_back(TrainMode::fromJson(json::Obj(m)));
    return out;
}

ModePools pools() {
    Json facts = Json::object();
    for (const TrainMode& m : modes())
        facts["pools"][m.mode.toStdString()] = Json{{"candidates", 1234}, {"unit", "标的"}, {"first_date", "2010-01-04"},
                                                    {"last_date", "2026-06-30"}, {"updated_at", "2026-06-30T15:30:00Z"}};
    return ModePools::fromFacts(facts);
}

template <class T, class F>
std::vector<T> listOf(const char* text, F read) {
    const Json doc = parsed(text);
    std::vector<T> out;
    for (const Json& j : doc) out.push_back(read(json::Obj(j)));
    return out;
}

struct Cached {
    std::shared_ptr<state::Scope> scope = std::make_shared<state::Scope>();
    QWidget window;
    QVBoxLayout* layout;

    Cached() {
        scope->overrideWith(prefsProvider, std::make_shared<Prefs>(QVariantMap{}));
        scope->overrideWith(tokenStoreProvider, std::make_shared<TokenStore>());
        scope->overrideWith(trainModesProvider, modes());
        scope->overrideWith(modePoolsProvider, pools());
        scope->overrideWith(homeProfileProvider, std::optional<TrainProfile>(readAs<TrainProfile>(R"({"by_mode": [{"mode": "blind_a", "games": 12}]})")));
        scope->overrideWith(suggestionProvider, std::optional<TrainSuggestion>(readAs<TrainSuggestion>(
                                                    R"({"kind": "resume", "title": "接着打完上一局", "reason": "港股还剩 12 根没走完",
                                                        "action": {"session_id": "s1", "mode": "hk"}})")));
        scope->overrideWith(weekProvider, std::optional<TrainWeek>(readAs<TrainWeek>(
                                              R"({"theme": {"id": "gap_up", "name": "跳空高开", "hint": "开盘越过前一根最高价", "pool_size": 835,
                                                  "unit": "信号"}, "mine": {"played": 2}, "last": {"id": "w", "name": "低位长下影"}})")));
        scope->overrideWith(trainPatternsProvider, listOf<TrainPattern>(R"([{"id": "a", "name": "首板", "ready": true, "pool_size": 462},
            {"id": "b", "name": "60 日新高", "ready": true, "pool_size": 4589}, {"id": "c", "name": "放量长阴", "side": "exit", "ready": true}])",
                                                                      TrainPattern::fromJson));
        scope->overrideWith(trainGoalsProvider, listOf<TrainGoal>(R"([{"id": "g1", "title": "每笔都挂止损"}, {"id": "g2", "title": "跑赢一直拿着"}])",
                                                                TrainGoal::fromJson));
        scope->overrideWith(standingGoalProvider, StandingGoalSettings{});
        scope->overrideWith(strategyBookProvider, StrategyBook::empty());
        vtSetAnimationsEnabled(false);
        VtThemeHost::instance().install(VtThemeBuilder::light());
        vtAttachScope(&window, scope.get());
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(1280, 800);
        window.show();
        settle();
    }
};

std::vector<double> g_lobbyMs;
Cached* g_cached = nullptr;

void BM_LobbyFirstFrame(benchmark::State& state) {
    Cached& cached = *g_cached;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto* page = new LobbyPage(cached.scope.get());
        cached.layout->addWidget(page);
        // The holders answer from their cache on the next turn; then one frame is painted.
        spinUntil([&] { return page->grid() != nullptr; });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        cached.window.repaint();
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        g_lobbyMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        delete page;
        settle();
    }
}

// ---- the history, up to 10,000 games ----------------------------------------------------

constexpr int kPage = 12;
// Where the figures are taken: the list holds about this many rows.
constexpr int kSizes[] = {100, 1000, 10000};
constexpr int kGames = 10000;

struct Server {
    QProcess process;
    QString origin;
    QNetworkAccessManager nam;

    bool start() {
        process.setProgram(QStringLiteral(VT_DEVSERVER_BIN));
        process.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"), QStringLiteral("7")});
        process.start();
        if (!process.waitForStarted(10'000)) return false;
        QByteArray line;
        QElapsedTimer t;
        t.start();
        while (!line.contains('\n') && t.elapsed() < 10'000) {
            process.waitForReadyRead(200);
            line += process.readAllStandardOutput();
        }
        const int at = line.indexOf("http://");
        if (at < 0) return false;
        origin = QString::fromUtf8(line.mid(at).trimmed().split('\n').first());
        return true;
    }
    bool post(const QString& path, const QByteArray& body) {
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

// One page of the history as the server sends it, rows `from` onwards.
Json page(int from) {
    Json items = Json::array();
    for (int i = from; i < std::min(kGames, from + kPage); ++i) {
        Json r = parsed(R"({"mode": "blind_a", "mode_label": "A股盲练", "pattern_name": "首板", "status": "finished",
            "total_bars": 120, "cursor": 120, "created_at": "2026-05-01T09:00:00Z", "display_name": "平安银行",
            "ts_code": "000001.SZ", "finished_at": "2026-05-01T09:20:00Z",
            "score": {"return_pct": 3.2, "benchmark_return_pct": 1.1, "beat_benchmark": true, "open_count": 4,
                      "holding_rate": 45.0}, "counted": true, "has_orders": true, "note": "没止损"})");
        r["session_id"] = QStringLiteral("%1").arg(i, 16, 16, QLatin1Char('0')).toStdString();
        if (i % 7 == 0) r["status"] = "active";
        items.push_back(std::move(r));
    }
    return Json{{"success", true}, {"data", {{"items", items}, {"total", kGames}, {"offset", from}}}};
}

// Every history request from now on answers the next page, in order.
bool queuePages(Server& server, int pages) {
    for (int p = 0; p < pages; ++p) {
        const Json fault{{"path", "/api/train/history"}, {"count", 1}, {"status", 200}, {"body", page(p * kPage)}};
        if (!server.post(QStringLiteral("/__dev/faults"), QByteArray::fromStdString(fault.dump()))) return false;
    }
    return true;
}

// The heap in use (what the rows hold, not what the allocator kept back), and the
// resident size.
struct Memory {
    double heap = 0;
    double resident = 0;
};
Memory memoryNow() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    malloc_trim(0);
    return {static_cast<double>(mallinfo2().uordblks), static_cast<double>(residentBytes())};
}

struct History {
    std::shared_ptr<state::Scope> scope = std::make_shared<state::Scope>();
    QWidget window;
    HistoryPage* page = nullptr;

    explicit History(const QString& apiBase) {
        scope->overrideWith(prefsProvider, std::make_shared<Prefs>(QVariantMap{}));
        scope->overrideWith(tokenStoreProvider, std::make_shared<TokenStore>());
        scope->overrideWith(apiConfigProvider, ApiConfig{apiBase});
        scope->setRetry(vtRetryPolicy);
        // The app's own theme, as the app installs it (it styles the scroll bars too).
        VtThemeHost::instance().install(VtThemeBuilder::light());
        vtAttachScope(&window, scope.get());
        auto* l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        page = new HistoryPage(scope.get());
        l->addWidget(page);
        window.resize(1280, 800);
        window.show();
    }
    const HistoryList& list() const { return page->controller()->list(); }
    QScrollBar* bar() const { return page->scroll()->verticalScrollBar(); }
};

// The frames of scrolling `steps` steps of 48 px down from where the list is, then back.
std::vector<double> scrollFrames(History& h, int steps) {
    std::vector<double> ms;
    QScrollBar* bar = h.bar();
    std::vector<int> values;
    for (int i = 0, v = bar->value(); i < steps && v + 48 <= bar->maximum(); ++i) values.push_back(v += 48);
    const int from = bar->value();
    for (int i = static_cast<int>(values.size()) - 2; i >= 0; --i) values.push_back(values[static_cast<std::size_t>(i)]);
    values.push_back(from);
    for (int v : values) {
        QElapsedTimer t;
        t.start();
        bar->setValue(v);
        // The frame as the window paints it: rows made and let go, the list moved, the
        // uncovered strip and the scroll bar painted.
        QCoreApplication::sendPostedEvents(nullptr, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    return ms;
}

struct Figures {
    std::vector<double> append[3];
    std::vector<double> scroll[3];
    Memory memory[3];
    int rows[3] = {0, 0, 0};
    Memory start;
    int startRows = 0;
    // Held per row between the first page and a checkpoint, and between two checkpoints.
    double heapPerRow(int i) const { return (memory[i].heap - start.heap) / (rows[i] - startRows); }
    double residentPerRow(int i) const { return (memory[i].resident - start.resident) / (rows[i] - startRows); }
    double heapSlope(int i) const {
        return i == 0 ? heapPerRow(0) : (memory[i].heap - memory[i - 1].heap) / (rows[i] - rows[i - 1]);
    }
};
std::vector<Figures> g_history;
Server* g_server = nullptr;
QString g_base;

// Pages are loaded as the player loads them at the foot of the list: scrolled to the
// bottom, "加载更多", and the reply applied. Timed: the event-loop turn in which the
// reply is read and applied (the rows made), then laying out and painting the window.
// Near 100, 1,000 and 10,000 rows: the appends around there, a stretch of scrolling,
// and the memory.
void BM_History(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Figures f;
        const int pages = (kGames + kPage - 1) / kPage;
        if (!queuePages(*g_server, pages)) {
            state.SkipWithError("the pages were refused");
            return;
        }
        History h(g_base);
        if (!spinUntil([&] { return !h.list().loading() && h.list().rows().size() == kPage; })) {
            state.SkipWithError("the first page did not come");
            return;
        }
        settle();
        f.start = memoryNow();
        f.startRows = static_cast<int>(h.list().rows().size());
        int at = 0;
        while (static_cast<int>(h.list().rows().size()) < kGames) {
            h.bar()->setValue(h.bar()->maximum());
            settle();
            const std::size_t before = h.list().rows().size();
            h.page->controller()->loadMore();
            double turn = 0;
            QElapsedTimer limit;
            limit.start();
            while (h.list().rows().size() == before || h.list().loadingMore()) {
                if (limit.elapsed() > 60'000) {
                    state.SkipWithError("a page did not come");
                    return;
                }
                QElapsedTimer t;
                t.start();
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                if (h.list().rows().size() != before) turn = static_cast<double>(t.nsecsElapsed()) / 1e6;
            }
            QElapsedTimer t;
            t.start();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            h.window.repaint();
            const double ms = turn + static_cast<double>(t.nsecsElapsed()) / 1e6;
            settle();
            const int rows = static_cast<int>(h.list().rows().size());
            // The pages up to 100 rows, and those of the last fifth before 1,000 and 10,000.
            if (at < 3 && (at == 0 || rows > kSizes[at] * 0.8)) f.append[at].push_back(ms);
            if (at < 3 && rows + kPage > kSizes[at]) {
                // A stretch of scrolling from the middle of the list, and the memory.
                h.bar()->setValue(h.bar()->maximum() / 2);
                settle();
                f.scroll[at] = scrollFrames(h, 400);
                settle();
                f.memory[at] = memoryNow();
                f.rows[at] = rows;
                ++at;
            }
        }
        state.SetIterationTime(percentile(f.append[2], 0.5) / 1000.0);
        for (int i = 0; i < 3; ++i) {
            const std::string n = std::to_string(kSizes[i]);
            state.counters["append_p95_ms_" + n] = percentile(f.append[i], 0.95);
            state.counters["scroll_p95_ms_" + n] = percentile(f.scroll[i], 0.95);
            state.counters["heap_kb_per_row_" + n] = f.heapPerRow(i) / 1024;
        }
        g_history.push_back(std::move(f));
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Server server;
    if (!server.start()) {
        std::fprintf(stderr, "vt-devserver did not start\n");
        return 1;
    }
    g_server = &server;
    g_base = server.origin + QStringLiteral("/vt");
    benchmark::RegisterBenchmark("LobbyFirstFrame/cached", BM_LobbyFirstFrame)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("History/10000rows", BM_History)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    {
        // Gone before the application object is.
        Cached cached;
        g_cached = &cached;
        bench::runWithReference();
        g_cached = nullptr;
    }
    g_server = nullptr;

    report("lobby: cached replies -> first painted frame", g_lobbyMs);
    for (const Figures& f : g_history) {
        for (int i = 0; i < 3; ++i) {
            std::printf("history near %5d rows: append a page p50 %.2f ms  p95 %.2f ms %s (%zu pages)\n", kSizes[i],
                        percentile(f.append[i], 0.5), percentile(f.append[i], 0.95),
                        bench::ratioText(percentile(f.append[i], 0.95)).c_str(), f.append[i].size());
            std::printf("history near %5d rows: scroll frame p50 %.2f ms  p95 %.2f ms %s  max %.2f ms (%zu frames)\n", kSizes[i],
                        percentile(f.scroll[i], 0.5), percentile(f.scroll[i], 0.95),
                        bench::ratioText(percentile(f.scroll[i], 0.95)).c_str(),
                        f.scroll[i].empty() ? 0.0 : *std::max_element(f.scroll[i].begin(), f.scroll[i].end()), f.scroll[i].size());
            std::printf("history at %5d rows: held per row %.2f KB heap, %.2f KB resident since %d rows; %.2f KB heap since the "
                        "size before\n",
                        f.rows[i], f.heapPerRow(i) / 1024, f.residentPerRow(i) / 1024, f.startRows, f.heapSlope(i) / 1024);
        }
    }
    std::printf("load at the end: %s\n", bench::loadAverage().c_str());
    benchmark::Shutdown();
    return 0;
}
