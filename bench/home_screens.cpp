// The home page on the offscreen platform at 1280×800.
//  - From cached replies (every holder the page reads already holds its value) to the
//    first painted frame, for a signed-in player with a verdict, three charts, the board
//    and achievements. Goal: <= 16 ms.
//  - Achievements with 40 series: the card with its shelf, and the sheet (the series that
//    can be on screen; the rest follow a turn later), each from the loaded book to the
//    first painted frame. Goal: <= 16 ms.
//    VT_BENCH_SERIES=N sets the number of series of the sheet.
// Prints p50 / p95 / max of each.

#include "app/app_scope.h"
#include "core/storage/prefs.h"
#include "core/storage/token_store.h"
#include "design/modal.h"
#include "design/sheet.h"
#include "design/theme.h"
#include "features/home/state/home_providers.h"
#include "features/home/ui/achievement_views.h"
#include "features/home/ui/home_page.h"
#include "features/learn/api.h"
#include "features/lobby/api.h"
#include "features/training/state/training_providers.h"
#include "services/auth_controller.h"
#include "services/storage_providers.h"
#include "state/state.h"
#include "support/reference.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

using namespace vt;
using Json = json::Json;

// Runs the event loop in slices of about 1 ms until pred holds. The condition is tested before
// each slice, so one that already holds returns true without handling an event. False means that
// more than limitMs went by.
bool spinUntil(const std::function<bool()>& pred, int limitMs = 10'000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Handling one event can post others, so a single pass may leave work behind. Five rounds let such
// chains run out between measurements, keeping that work from being billed to the next sample.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, 0);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Takes the vector by value because it sorts it, and the caller's samples keep their order. An
// empty vector gives 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // The rank p * n is turned into a zero-based index, cut down to a whole number and held inside
    // the vector. With 60 samples p50 is index 29 and p95 index 56; with 30 samples p95 is 27.5,
    // so index 27. A single sample gives -0.5 for p50, which the clamp lifts to 0.
    const auto at = static_cast<std::size_t>(std::clamp(p * static_cast<double>(v.size()) - 1, 0.0, static_cast<double>(v.size() - 1)));
    return v[at];
}

void report(const char* what, const std::vector<double>& ms) {
    // With no samples, as after a benchmark that was skipped or filtered out, the line still
    // prints with zeros. The maximum needs its own check, since max_element on an empty range
    // returns end, which must not be dereferenced.
    std::printf("%s over %zu: p50 %.2f ms %s  p95 %.2f ms %s  max %.2f ms\n", what, ms.size(), percentile(ms, 0.5),
                vt::bench::ratioText(percentile(ms, 0.5)).c_str(), percentile(ms, 0.95),
                vt::bench::ratioText(percentile(ms, 0.95)).c_str(), ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()));
}

template <class T>
T readAs(const std::string& text) {
    // The document is a named local so that it outlives the Obj made from it while fromJson reads.
    const Json doc = json::parse(text);
    return T::fromJson(json::Obj(doc));
}

// Reads a JSON array element by element through the given reader, keeping the order of the text.
template <class T, class F>
std::vector<T> listOf(const char* text, F read) {
    const Json doc = json::parse(text);
    std::vector<T> out;
    for (const Json& j : doc) out.push_back(read(json::Obj(j)));
    return out;
}

std::vector<TrainMode> modes() {
    return listOf<TrainMode>(R"([
      {"mode":"blind_a","label":"A股盲练","ready":true,"pool_size":4321},
      {"mode":"limit_up","label":"涨停板","ready":true,"event_sampled":true},
      {"mode":"index","label":"宽基指数","ready":true}, {"mode":"etf","label":"ETF","ready":true},
      {"mode":"cb","label":"可转债","ready":true,"t_plus_one":false},
      {"mode":"futures","label":"期货","ready":true,"allow_short":true,"t_plus_one":false,"max_leverage":5.0},
      {"mode":"hk","label":"港股","ready":true,"t_plus_one":false},
      {"mode":"us","label":"美股","ready":true,"allow_short":true,"t_plus_one":false},
      {"mode":"minute","label":"分钟线","ready":true,"bar_freq":"minute"}])",
                             TrainMode::fromJson);
}

std::vector<SessionRecord> recent() {
    std::vector<SessionRecord> out;
    for (int i = 0; i < 12; ++i) {
        Json r = json::parse(R"({"mode": "blind_a", "mode_label": "A股盲练", "status": "finished", "total_bars": 120, "cursor": 120,
            "created_at": "2026-05-01T09:00:00Z", "display_name": "平安银行", "finished_at": "2026-05-01T09:20:00Z",
            "score": {"return_pct": 3.2, "benchmark_return_pct": 1.1, "beat_benchmark": true, "open_count": 4}, "counted": true})");
        r["session_id"] = "s" + std::to_string(i);
        // Gives a mix of losses and gains with no two neighbours alike: rounds 0 to 3 return -2.5,
        // 0.1, 2.7 and -2.2. The rounds with i % 3 == 0 are the negative ones, and the next line
        // marks just those as not beating the benchmark.
        r["score"]["return_pct"] = (i % 3 - 1) * 2.5 + i * 0.1;
        r["score"]["beat_benchmark"] = i % 3 != 0;
        out.push_back(SessionRecord::fromJson(json::Obj(r)));
    }
    return out;
}

// A book of `series` series of four nodes each, about a third earned.
AchievementBook book(int series) {
    Json list = Json::array();
    const char* icons[] = {"flag", "fire", "trophy", "shield", "trending_up", "chat", "timer", "hourglass", "waves", "balance"};
    for (int s = 0; s < series; ++s) {
        Json nodes = Json::array();
        for (int n = 0; n < 4; ++n) {
            Json node{{"node", "n" + std::to_string(n)}, {"title", "第 " + std::to_string(n + 1) + " 步"}, {"done", n}, {"need", 4}};
            // Series 0 has nodes 0 and 3 earned, series 1 node 2 and series 2 node 1, then the
            // pattern repeats. That makes 12 of 36 nodes for 9 series and 54 of 160 for 40. The
            // done count is n in either case and doesn't depend on this.
            if ((s + n) % 3 == 0) {
                node["session_id"] = "s" + std::to_string(s);
                node["earned_at"] = "2026-06-01 10:00:00";
            }
            nodes.push_back(std::move(node));
        }
        // Keys count from 0 and titles from 1. The key matters beyond this function: the sheet
        // benchmark looks for the widget "series-k0" to prove that the first series was built. The
        // ten icons repeat from the eleventh series on.
        list.push_back(Json{{"key", "k" + std::to_string(s)}, {"title", "系列 " + std::to_string(s + 1)}, {"icon", icons[s % 10]},
                            {"desc", "把一局一局打完，节点由易到难"}, {"nodes", nodes}, {"action", {{"mode", "blind_a"}}}});
    }
    // The book is written out as text and parsed again, so it passes through the same reader as
    // the literal replies.
    return readAs<AchievementBook>(Json{{"series", list}}.dump());
}

// The signed-in state and window that the home and sheet benchmarks share. The scope is declared
// before the window, so it is destroyed after it: the window and the widgets still in it hold no
// pointer to a dead scope while they go.
struct Cached {
    std::shared_ptr<state::Scope> scope = std::make_shared<state::Scope>();
    QWidget window;
    QVBoxLayout* layout;

    Cached() {
        // The overrides come before the window is attached to the scope and before the sign-in, so
        // whatever reads a provider from then on finds these values.
        scope->overrideWith(prefsProvider, std::make_shared<Prefs>(QVariantMap{}));
        scope->overrideWith(tokenStoreProvider, std::make_shared<TokenStore>());
        scope->overrideWith(trainModesProvider, modes());
        scope->overrideWith(modePoolsProvider, ModePools{});
        scope->overrideWith(homeProfileProvider, std::optional<TrainProfile>(readAs<TrainProfile>(R"({"games": 14, "enough": true,
            "trend": [1, 0, 1, 2, 1, 2, 3, 2, 3, 4, 3, 4, 5, 4],
            "overall": {"avg_excess_pct": 1.234, "excess_t": 2.5, "excess_games": 14},
            "by_mode": [{"mode": "blind_a", "mode_label": "A股盲练", "games": 9, "avg_excess_pct": 1.7, "excess_t": 2.5},
                        {"mode": "etf", "mode_label": "ETF", "games": 5, "avg_excess_pct": -0.8, "excess_t": -0.7}],
            "by_reason": [{"reason": "突破前高", "trips": 12, "win_rate": 0.58, "win_rate_lo": 0.3, "win_rate_hi": 0.82},
                          {"reason": "回踩均线", "trips": 7, "win_rate": 0.43, "win_rate_lo": 0.15, "win_rate_hi": 0.75}]})")));
        scope->overrideWith(historyProvider, recent());
        scope->overrideWith(suggestionProvider, std::optional<TrainSuggestion>(readAs<TrainSuggestion>(
                                                    R"({"kind": "daily", "title": "今天的每日一题", "reason": "每天一道",
                                                        "action": {"mode": "blind_a", "daily": true}})")));
        scope->overrideWith(activePointerProvider, std::optional<ActivePointer>(readAs<ActivePointer>(
                                                       R"({"session_id": "a1", "mode": "hk", "mode_label": "港股", "cursor": 30, "total_bars": 120})")));
        scope->overrideWith(dailyQuestionProvider, std::optional<DailyQuestion>(readAs<DailyQuestion>(
                                                       R"({"mode": "blind_a", "mode_label": "A股盲练", "played": true, "session_id": "d1",
                                                           "my_rank": 2, "joined": 9, "board": [{"rank": 1, "nickname": "复盘的老周", "excess_pct": 4.2},
                                                           {"rank": 2, "nickname": "我", "excess_pct": 2.1, "is_me": true},
                                                           {"rank": 3, "nickname": "K线小白", "excess_pct": -0.3}],
                                                           "streak": {"days": 4, "played_today": true}})")));
        scope->overrideWith(tierProvider, readAs<TierStatus>(R"({"tier": {"label": "黄金", "level": 2}, "window": {"n": 14, "net": 4},
            "tiers": [{"label": "青铜", "level": 0}, {"label": "白银", "level": 1}, {"label": "黄金", "level": 2}]})"));
        // Nine series for the home page. The two achievement benchmarks build larger books of
        // their own and don't read this one.
        scope->overrideWith(achievementsProvider, book(9));
        scope->overrideWith(leaderboardProvider, readAs<Leaderboard>(R"({"rows": [
            {"rank": 1, "name": "复盘的老周", "games": 9, "net_wins": 5}, {"rank": 2, "name": "K线小白", "games": 8, "net_wins": 3},
            {"rank": 3, "name": "我", "games": 14, "net_wins": 2, "me": true}, {"rank": 4, "name": "半仓先生", "games": 7, "net_wins": 0},
            {"rank": 5, "name": "止损就跑", "games": 6, "net_wins": -1}], "total": 12, "me": {"rank": 3, "games": 14, "net_wins": 2}})"));
        scope->overrideWith(learnCourseProvider, readAs<LearnCourse>(R"({"stages": [{"key": "s1", "n": 1, "title": "认识市场",
            "lessons": [{"key": "l1", "title": "K线是什么", "ready": true}]}], "next": "l1", "done": 0, "total": 11})"));
        // Switched off before a page or sheet exists, so that a timed frame isn't caught part-way
        // through a transition.
        vtSetAnimationsEnabled(false);
        VtThemeHost::instance().install(VtThemeBuilder::light());
        vtAttachScope(&window, scope.get());
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(1280, 800);
        window.show();
        settle();
        // Signing in is a coroutine, and waitFor runs the event loop until it has finished. The
        // settle after it lets reactions to the new state run here, outside the first measurement.
        QCoro::waitFor(scope->notifier(authControllerProvider).signIn(QStringLiteral("bench-token"), std::nullopt, std::nullopt));
        settle();
    }
};

// Not owned. It is set in main just for the time the benchmarks run, and they use it without a
// check.
Cached* g_cached = nullptr;
// One sample in milliseconds per successful iteration, kept here because the percentiles are
// worked out after the run. Another call of the same benchmark adds to its vector.
std::vector<double> g_homeMs, g_stripMs, g_sheetMs;

// Times a new page from its construction to the end of a repaint. Only the span between t.start()
// and the reading of ms is reported, so the checks and the clean-up in the loop cost nothing in
// the figure.
void BM_HomeFirstFrame(benchmark::State& state) {
    Cached& cached = *g_cached;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // As the router and the shell do it: the page is made bare, put in its place, and
        // builds itself from the window's scope when it first shows.
        auto* page = new HomePage;
        cached.layout->addWidget(page);
        page->show();
        // The holders answer from their cache on the next turn; then one frame is painted.
        spinUntil([&] { return page->findChild<QWidget*>(QStringLiteral("home-verdict-card")) != nullptr; });
        // Pending layout requests are delivered first so that the frame is painted with its final
        // geometry. repaint() then paints before it returns, where update() would only schedule
        // it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        cached.window.repaint();
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        // Looked up after the clock has been read, so the search isn't timed. A page without the
        // shelf would give a figure for less work, so the run is skipped and no sample is stored.
        if (!page->findChild<QWidget*>(QStringLiteral("home-achievements-shelf"))) {
            state.SkipWithError("the home showed no achievements");
            break;
        }
        g_homeMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        // Deleting the page also takes it out of the layout, so the next one has the window to
        // itself.
        delete page;
        settle();
    }
}

void BM_AchievementStrip40(benchmark::State& state) {
    Cached& cached = *g_cached;
    const AchievementBook big = book(40);
    auto host = std::make_unique<QWidget>();
    auto* hl = new QVBoxLayout(host.get());
    hl->setContentsMargins(16, 16, 16, 16);
    // The 32 pixels are the left and right margins of 16, which leaves the card a width of 336.
    host->resize(336 + 32, 800);
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration gets a new scope, declared before the strip that is built on it. The
        // strip is deleted at the end of the body, while the scope is still there.
        state::Scope scope;
        scope.overrideWith(achievementsProvider, big);
        scope.overrideWith(dailyQuestionProvider, std::optional<DailyQuestion>{});
        scope.overrideWith(historyProvider, std::vector<SessionRecord>{});
        // Reads the book once before the clock starts, so the strip finds a value that is already
        // held and its first computation isn't timed.
        scope.read(achievementsProvider);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        // The strip is the only new widget in an iteration. The host is reused, so the first
        // sample alone includes showing it for the first time.
        auto* strip = new AchievementStrip(scope, host.get());
        hl->addWidget(strip);
        host->show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        host->repaint();
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        if (!strip->findChild<QWidget*>(QStringLiteral("home-achievements-shelf"))) {
            state.SkipWithError("the card showed no shelf");
            break;
        }
        g_stripMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        delete strip;
        settle();
    }
    (void)cached;
}

void BM_AchievementSheet40(benchmark::State& state) {
    Cached& cached = *g_cached;
    // The variable reads as 0 when it is unset or not a number, and 0 selects 40 series. The
    // benchmark's name and its printed line say 40 whatever the value.
    const AchievementBook big = book(qEnvironmentVariableIntValue("VT_BENCH_SERIES") ? qEnvironmentVariableIntValue("VT_BENCH_SERIES") : 40);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        showAchievementSheet(&cached.window, big);
        auto* stack = VtModalStack::find(&cached.window);
        // Waits for a visible sheet on top of the stack, as the content check below reads from
        // that top entry.
        spinUntil([&] { return stack && stack->top() && stack->top()->isVisible(); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        cached.window.repaint();
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        // The first series is enough as proof, since the later ones may be added after this frame.
        if (!stack->top()->findChild<QWidget*>(QStringLiteral("series-k0"))) {
            state.SkipWithError("the sheet showed no series");
            break;
        }
        g_sheetMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        // The stack must be empty before the next round. Otherwise the wait for a visible top
        // could be met by the sheet that is still closing, and the clock would stop too early.
        stack->top()->close();
        settle();
        spinUntil([&] { return stack->isEmpty(); });
        settle();
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Has to happen before QApplication is constructed, which is when Qt picks its platform. A
    // value already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // A fixed count keeps the library from choosing one through trial runs, whose samples would
    // land in the same vectors. With manual time, the figure is what SetIterationTime was given in
    // each iteration.
    benchmark::RegisterBenchmark("HomeFirstFrame/cached", BM_HomeFirstFrame)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AchievementStrip/40series", BM_AchievementStrip40)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AchievementSheet/40series", BM_AchievementSheet40)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
    {
        // Gone before the application object is.
        Cached cached;
        g_cached = &cached;
        vt::bench::runWithReference();
        // Cleared while the object still exists, so the pointer never refers to a destroyed one.
        g_cached = nullptr;
    }
    // The samples are plain numbers in globals, so they can be printed after the window and scope
    // are gone.
    report("home: cached replies -> first painted frame (1280x800)", g_homeMs);
    report("achievements card, 40 series -> first painted frame", g_stripMs);
    report("achievements sheet, 40 series -> first painted frame", g_sheetMs);
    return 0;
}
