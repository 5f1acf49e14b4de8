// The lobby and the history screens on the offscreen platform.
//  - Lobby: from cached catalogue replies (every holder the page reads already holds its
//    value) to the first painted frame. Goal: <= 16 ms.
//  - History: 1,000 games loaded twelve at a time from the local training server. Goals:
//    a scroll frame <= 4 ms; appending a page of 12 rows <= 8 ms (the screen's part:
//    making the twelve rows, then laying them out and painting; the loopback request is
//    left out); memory that grows in step with the rows held.
// Prints p50 / p95 / max of each.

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
    std::printf("%s over %zu: p50 %.2f ms  p95 %.2f ms  max %.2f ms\n", what, ms.size(), percentile(ms, 0.5), percentile(ms, 0.95),
                ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()));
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

// ---- the history of 1,000 games ---------------------------------------------------------

constexpr int kGames = 1000;
constexpr int kPage = 12;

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
QByteArray page(int from) {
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
    const Json body{{"success", true}, {"data", {{"items", items}, {"total", kGames}, {"offset", from}}}};
    return QByteArray::fromStdString(body.dump());
}

// Every history request from now on answers the next page, in order.
bool queuePages(Server& server, int pages, int first) {
    for (int p = 0; p < pages; ++p) {
        const Json fault{{"path", "/api/train/history"}, {"count", 1}, {"status", 200},
                         {"body", Json::parse(page(first + p * kPage).toStdString())}};
        if (!server.post(QStringLiteral("/__dev/faults"), QByteArray::fromStdString(fault.dump()))) return false;
    }
    return true;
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
};

std::vector<double> g_buildMs, g_paintMs, g_scrollMs;
std::vector<std::pair<int, long>> g_memory;

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    benchmark::RegisterBenchmark("LobbyFirstFrame/cached", BM_LobbyFirstFrame)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);
    {
        // Gone before the application object is.
        Cached cached;
        g_cached = &cached;
        benchmark::RunSpecifiedBenchmarks();
        g_cached = nullptr;
    }
    report("lobby: cached replies -> first painted frame", g_lobbyMs);

    Server server;
    if (!server.start()) {
        std::fprintf(stderr, "vt-devserver did not start\n");
        return 1;
    }
    const int pages = (kGames + kPage - 1) / kPage;
    if (!queuePages(server, pages, 0)) {
        std::fprintf(stderr, "the pages were refused\n");
        return 1;
    }
    const QString base = server.origin + QStringLiteral("/vt");
    {
        History h(base);
        if (!spinUntil([&] { return !h.list().loading() && h.list().rows().size() == kPage; })) {
            std::fprintf(stderr, "the first page did not come\n");
            return 1;
        }
        settle();
        g_memory.emplace_back(static_cast<int>(h.list().rows().size()), residentBytes());
        while (static_cast<int>(h.list().rows().size()) < kGames) {
            const std::size_t before = h.list().rows().size();
            h.page->controller()->loadMore();
            if (!spinUntil([&] { return h.list().rows().size() > before && !h.list().loadingMore(); }, 60'000)) {
                std::fprintf(stderr, "a page did not come (%zu rows)\n", before);
                return 1;
            }
            // The rows are on the list now; what is left is laying them out and painting.
            QElapsedTimer t;
            t.start();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            h.window.repaint();
            g_paintMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
            settle();
            const int rows = static_cast<int>(h.list().rows().size());
            if (rows == 120 || rows == 240 || rows == 480 || rows >= kGames) g_memory.emplace_back(rows, residentBytes());
        }
        // Making a page of rows: the tiles of twelve games, measured for the list's width.
        const int width = h.page->tiles().front()->width();
        for (int round = 0; round < 40; ++round) {
            QElapsedTimer t;
            t.start();
            std::vector<RecordTile*> made;
            for (int i = 0; i < kPage; ++i) {
                auto* tile = new RecordTile(h.list().rows()[static_cast<std::size_t>(round * kPage + i)], [] {}, false,
                                            QDateTime::currentDateTime(), true);
                tile->heightForWidth(width);
                made.push_back(tile);
            }
            g_buildMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
            for (RecordTile* tile : made) delete tile;
        }

        // Scrolling the full list: one frame per step of 48 px, down and back up.
        auto* bar = h.page->scroll()->verticalScrollBar();
        settle();
        const int rounds = qEnvironmentVariableIsSet("VT_BENCH_SCROLL_ROUNDS") ? qEnvironmentVariableIntValue("VT_BENCH_SCROLL_ROUNDS") : 2;
        for (int round = 0; round < rounds; ++round) {
            for (int v = bar->minimum(); v <= bar->maximum(); v += 48) {
                QElapsedTimer t;
                t.start();
                bar->setValue(round % 2 == 0 ? v : bar->maximum() - (v - bar->minimum()));
                // The frame as the window paints it: the list moved, the uncovered strip and
                // the scroll bar painted.
                QCoreApplication::sendPostedEvents(nullptr, 0);
                g_scrollMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);

            }
        }

    }

    report("history: making the twelve rows of a page", g_buildMs);
    report("history: laying out and painting a page appended", g_paintMs);
    std::printf("history: appending a page of 12 rows (both): p50 %.2f ms  p95 %.2f ms\n",
                percentile(g_buildMs, 0.5) + percentile(g_paintMs, 0.5), percentile(g_buildMs, 0.95) + percentile(g_paintMs, 0.95));
    report("history: a scroll frame with 1000 rows", g_scrollMs);
    for (std::size_t i = 1; i < g_memory.size(); ++i) {
        const double per = static_cast<double>(g_memory[i].second - g_memory[0].second) / (g_memory[i].first - g_memory[0].first);
        std::printf("history: memory at %d rows: %.1f MB (%.1f KB per row since %d rows)\n", g_memory[i].first,
                    static_cast<double>(g_memory[i].second) / 1e6, per / 1024, g_memory[0].first);
    }
    benchmark::Shutdown();
    return 0;
}
