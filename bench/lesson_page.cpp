// A lesson page at 1280 x 800 (goals: first painted page <= 20 ms, a scrolled frame
// <= 4 ms): a lesson reply of 40 blocks, three of them figures of 60 bars, read into its
// model, built into the lesson body with its stage rail, laid out and painted with the
// raster engine; then the body scrolled by 40 px and painted again.

#include "app/app_scope.h"
#include "core/json/reader.h"
#include "design/theme.h"
#include "features/learn/model/learn_course.h"
#include "features/learn/model/learn_lesson.h"
#include "features/learn/state/learn_providers.h"
#include "features/learn/ui/lesson_page.h"
#include "state/state.h"
#include "support/reference.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

using namespace vt;

namespace {

using json::Json;

// Times a lesson page from JSON text to pixels, and the repaint that follows a scroll. lessonReply
// writes the text, LearnLesson::fromJson turns it into the model, and a LessonBody shows it inside
// a Window, which holds the state scope and the host widget. No event loop runs here, so settle
// has to be called after each change and before render, or pending layouts would be missed. main
// installs the theme and paints one whole page before the benchmarks start. kWindow sizes both the
// host and the images it is rendered into.
constexpr QSize kWindow(1280, 800);

// Random walk from a price of 12. Each row holds open, high, low, close and volume, and average
// and figure address them by position. The seed makes the bars repeatable from run to run.
Json walk(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0, 0.018);
    Json bars = Json::array();
    double close = 12;
    for (int i = 0; i < n; ++i) {
        const double open = close;
        // Each bar opens where the last one closed, and the floor of 0.5 keeps the price from
        // reaching zero.
        close = std::max(0.5, close * (1 + step(rng)));
        // The spread is added outside the body only. Opening at 12 and closing at 11.76 with a
        // draw of 0.009 gives a high of 12 * 1.003, stored as 12.04.
        const double high = std::max(open, close) * (1 + std::abs(step(rng)) / 3);
        const double low = std::min(open, close) * (1 - std::abs(step(rng)) / 3);
        // Rounding keeps the order of low, body and high, since equal or larger values never round
        // to smaller ones. Volume starts at 100,000 and grows with the size of the draw: 0.01
        // gives 130,000.
        bars.push_back({std::round(open * 100) / 100, std::round(high * 100) / 100, std::round(low * 100) / 100,
                        std::round(close * 100) / 100, std::round(1e5 * (1 + std::abs(step(rng)) * 30))});
    }
    return bars;
}

// Mean of the last n closes for each bar, with n above zero. Over 60 bars, n = 20 leaves 19 empty
// entries and then 41 values.
Json average(const Json& bars, int n) {
    Json out = Json::array();
    double sum = 0;
    for (std::size_t k = 0; k < bars.size(); ++k) {
        sum += bars[k][3].get<double>();
        // Drops the bar that has just left the window, so the sum covers exactly n closes before
        // it is divided. The guard also keeps the unsigned index from wrapping.
        if (k >= std::size_t(n)) sum -= bars[k - n][3].get<double>();
        // Empty entries hold the place of bars without a full window; leaving them out would shift
        // the line to the left.
        out.push_back(k + 1 >= std::size_t(n) ? Json(std::round(sum / n * 100) / 100) : Json());
    }
    return out;
}

// A figure of 60 bars with two averages, marks, a level, a zone and a volume panel.
Json figure(unsigned seed) {
    // The marks, level and zone below use fixed positions up to bar 40, so a shorter walk would
    // put them outside the data.
    Json bars = walk(60, seed);
    Json c = {{"bars", bars}};
    c["lines"] = {{{"label", "MA5"}, {"values", average(bars, 5)}}, {{"label", "MA20"}, {"values", average(bars, 20)}}};
    c["marks"] = {{{"i", 12}, {"text", "放量"}, {"pos", "below"}}, {{"i", 40}, {"text", "突破"}, {"pos", "above"}}};
    c["levels"] = {{{"price", bars[30][1]}, {"text", "压力位"}}};
    c["zones"] = {{{"from", 5}, {"to", 20}, {"text", "整理"}}};
    // Only the kind is given, with no series, as the volumes are already in the last column of the
    // bars.
    c["sub"] = {{"kind", "vol"}};
    return c;
}

// 40 blocks of every kind, three of them figures, and a three-question quiz.
std::string lessonReply() {
    Json l = {{"key", "macd"}, {"num", 4}, {"title", "MACD：快线、慢线与柱子"}, {"gist", "两条均线的差，告诉你动能在变强还是变弱"},
              {"minutes", 9}, {"stage", {{"key", "indicators"}, {"n", 2}, {"title", "指标入门"}}},
              {"prev", {{"key", "trend"}, {"title", "趋势与均线"}}}, {"next", {{"key", "kdj-rsi"}, {"title", "KDJ 与 RSI"}}},
              {"practice", {{"label", "带着 MACD 开一局盲练"}, {"done_when", "完成一局"}, {"action", {{"mode", "blind_a"}}}}},
              {"progress", {{"read", true}, {"quiz_best", 2}, {"quiz_total", 3},
                            {"last_attempt", {{"picks", {0, 1, 2}}, {"correct", 2}, {"total", 3}, {"at", "2026-01-01T00:00:00Z"}}}}},
              {"web_url", nullptr}};
    Json blocks = Json::array();
    int figures = 0;
    // Every tenth block repeats a kind, so all ten cases appear four times and the page is tall
    // enough to scroll. The first benchmark expects exactly 40.
    for (int k = 0; k < 40; ++k) {
        switch (k % 10) {
        case 0: blocks.push_back({{"type", "para"}, {"text", "DIF 是快慢两条指数均线的差，DEA 是 DIF 的均线，柱子是两者之差的两倍。零轴之上是多头的地盘，零轴之下是空头的地盘。"}}); break;
        case 1: blocks.push_back({{"type", "points"}, {"title", "要点"}, {"items", {"零轴上方的金叉更可靠", "背离要等确认", "柱子缩短是动能减弱"}}}); break;
        case 2: blocks.push_back({{"type", "note"}, {"kind", "tip"}, {"title", "先看零轴"}, {"text", "先看零轴，再看交叉。"}}); break;
        case 3: blocks.push_back({{"type", "table"}, {"title", "对照"}, {"header", {"情形", "含义", "做法"}},
                                  {"rows", {{"金叉", "转强", "观察"}, {"死叉", "转弱", "减仓"}, {"背离", "衰竭", "等确认"}}}}); break;
        case 4:
            // Case 4 is reached at k = 4, 14, 24 and 34. The first three make figures with seeds
            // 34, 44 and 54; the fourth falls through to a paragraph.
            if (figures < 3) {
                blocks.push_back({{"type", "figure"}, {"caption", "金叉之后的一段"}, {"chart", figure(30u + k)}});
                ++figures;
            } else {
                blocks.push_back({{"type", "para"}, {"text", "柱子由绿翻红，说明上涨动能开始压过下跌动能。"}});
            }
            break;
        case 5: blocks.push_back({{"type", "stat"}, {"note", "回测"}, {"rows", {{{"pattern", "first_board"}, {"name", "首板"}, {"side", "entry"},
                                                                                {"edge_pp", 0.42}, {"t", 1.3}, {"n", 812}, {"say", "分不出"}}}}}); break;
        case 6: blocks.push_back({{"type", "link"}, {"text", "看今天的首板"}, {"href", "/quant/"}}); break;
        case 7: blocks.push_back({{"type", "video"}, {"bvid", "BV1xx"}, {"p", 2}, {"parts", 5}, {"start", 95}, {"title", "MACD"},
                                  {"series", "指标"}, {"up", "讲师"}, {"duration", 742}, {"note", "从 1:35 开始讲金叉"},
                                  {"page_url", "https://www.bilibili.com/video/BV1xx?p=2"},
                                  {"player_url", "https://player.bilibili.com/player.html?bvid=BV1xx&p=2"}, {"aspect", 1.78}}); break;
        case 8: blocks.push_back({{"type", "note"}, {"kind", "rule"}, {"text", "止损价在下单前定。"}}); break;
        default: blocks.push_back({{"type", "para"}, {"text", "把五根日线合成一根周线，周线上的趋势更干净。"}}); break;
        }
    }
    l["blocks"] = blocks;
    for (int q = 0; q < 3; ++q)
        l["quiz"].push_back({{"q", "哪种金叉更可靠？"}, {"options", {"零轴下方", "零轴上方", "一样"}}, {"answer", 1}, {"why", "趋势偏强。"}});
    return l.dump();
}

// The course the stage rail reads.
LearnCourse course() {
    Json stages = Json::array();
    // Four stages of four lessons make the 16 given as the total below.
    for (int s = 1; s <= 4; ++s) {
        Json lessons = Json::array();
        for (int k = 0; k < 4; ++k) {
            // The first lesson of stage 2 takes the key used in lessonReply, so the course
            // contains the lesson on show. The others are built from their position, such as l1-0,
            // which the course names as next.
            const std::string key = s == 2 && k == 0 ? "macd" : "l" + std::to_string(s) + "-" + std::to_string(k);
            lessons.push_back({{"key", key}, {"num", s * 4 + k}, {"title", "第 " + std::to_string(k + 1) + " 课"}, {"gist", ""},
                               {"ready", true}, {"minutes", 6}, {"has_quiz", true}, {"has_practice", true}});
        }
        // The key of stage 2 also has to match the stage named in lessonReply.
        stages.push_back({{"key", s == 2 ? "indicators" : "s" + std::to_string(s)}, {"n", s}, {"title", "阶段"}, {"lessons", lessons}});
    }
    const Json c = {{"stages", stages}, {"progress", Json::object()}, {"next", "l1-0"}, {"done", 0}, {"total", 16}, {"review_due", 0}};
    return LearnCourse::fromJson(json::Obj(c));
}

// The window the page sits in, with the app's holders.
struct Window {
    // Declared before host and so destroyed after it: the widgets attached to the scope are gone
    // before the scope is.
    state::Scope scope;
    QWidget host;
    // Owned by host, its parent, so it is not deleted here.
    QVBoxLayout* layout;
    Window() {
        // Set before the provider is first read, so the page works from this fixed course.
        scope.overrideWith(learnCourseProvider, course());
        // Lets show() put the widget in its visible state, with layouts active, without a window
        // appearing on screen.
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(kWindow);
        layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        vtAttachScope(&host, &scope);
        host.show();
        (void)scope.read(learnCourseProvider);
        // The first read of the course is settled while the window is built, which happens outside
        // the timed loops.
        scope.flush();
    }
};

// What happens before a frame: pending layouts and holder changes settle.
void settle(state::Scope& scope) {
    // One round can cause work for the next: a flush may request a layout, and a layout may queue
    // a call that changes state again. Three rounds let such chains run out while keeping the cost
    // bounded.
    for (int i = 0; i < 3; ++i) {
        scope.flush();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Delivers queued signal and slot calls. Posted events of other types stay in the queue,
        // deferred deletes among them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
}

void BM_LessonReplyToPaintedPage(benchmark::State& st) {
    const std::string text = lessonReply();
    Window w;
    QImage img(kWindow, QImage::Format_ARGB32_Premultiplied);
    std::size_t blocks = 0;
    for (auto _ : st) {
        // Parsing is inside the clock, as the measured span starts at the reply text and ends with
        // the painted image.
        const Json doc = json::parse(text);
        const LearnLesson lesson = LearnLesson::fromJson(json::Obj(doc));
        auto* body = new LessonBody(lesson, &w.host);
        w.layout->addWidget(body);
        settle(w.scope);
        // Must follow settle; before that the new body may not have its final geometry.
        w.host.render(&img);
        benchmark::DoNotOptimize(img.bits());
        blocks = lesson.blocks.size();
        st.PauseTiming();
        // Removes the body from the host and its layout, so the next iteration again lays out a
        // single page. Teardown is not part of a first paint and stays off the clock.
        delete body;
        // settle does not deliver these events, so objects released with deleteLater would
        // otherwise pile up from one iteration to the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        st.ResumeTiming();
    }
    // Marks the run as failed when the reader lost content, since a shorter page would give a
    // flattering time.
    if (blocks != 40) st.SkipWithError("the lesson lost blocks");
    st.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_LessonReplyToPaintedPage)->Unit(benchmark::kMillisecond);


void BM_LessonScrollFrame(benchmark::State& st) {
    const std::string text = lessonReply();
    Window w;
    const Json doc = json::parse(text);
    // Built once before the loop and kept through it; host is its parent and deletes it when w
    // goes away.
    auto* body = new LessonBody(LearnLesson::fromJson(json::Obj(doc)), &w.host);
    w.layout->addWidget(body);
    settle(w.scope);
    QImage img(kWindow, QImage::Format_ARGB32_Premultiplied);
    // The first full paint happens here, so one-time work is not billed to a scrolled frame.
    w.host.render(&img);
    QScrollBar* bar = body->scrollArea()->verticalScrollBar();
    // A range of 2,000 px allows 50 steps of 40 before the position wraps. On a shorter page the
    // error is raised before the loop, and no iteration runs.
    if (bar->maximum() < 2000) st.SkipWithError("the lesson does not scroll");
    // The scroll maximum is the content height less the viewport, and the page step is the
    // viewport, so the sum is the full height. Content of 6,000 in a viewport of 700 gives 5,300 +
    // 700.
    st.counters["height"] = bar->maximum() + bar->pageStep();
    int value = 0;
    for (auto _ : st) {
        value += 40;
        // The scroll bar clamps at its maximum, so without the wrap later iterations would repaint
        // an unmoved page.
        if (value > bar->maximum()) value = 0;
        bar->setValue(value);
        // Inside the clock, because updates set off by the scroll are part of the frame's cost.
        settle(w.scope);
        // The viewport as a frame paints it after a scroll.
        body->scrollArea()->viewport()->render(&img);
        benchmark::DoNotOptimize(img.bits());
    }
}
BENCHMARK(BM_LessonScrollFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt reads this when the QApplication is constructed, so it cannot be set later. Only an unset
    // or empty variable is replaced.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Done before any page is built, so the warm-up and both benchmarks share one theme.
    VtThemeHost::instance().install(VtThemeBuilder::light());
    {
        // Once, so font loading is not billed to the first page.
        QImage warm(200, 200, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&warm);
        // Mixes Latin letters, digits and Chinese, so fonts that Qt falls back on for missing
        // glyphs are loaded too.
        p.drawText(10, 20, QStringLiteral("MACD：快线、慢线与柱子 +0.42 个百分点"));
        p.setFont(VtTextStyle(14, 700).font());
        p.drawText(10, 40, QStringLiteral("小贴士 · 先看零轴"));
        p.end();
        // And one whole page, so every font the page uses is loaded before the clock runs.
        Window w;
        const Json doc = json::parse(lessonReply());
        auto* body = new LessonBody(LearnLesson::fromJson(json::Obj(doc)), &w.host);
        w.layout->addWidget(body);
        // Takes the same steps in the same order as the first benchmark, so its first iteration
        // repeats work already done once.
        settle(w.scope);
        QImage page(kWindow, QImage::Format_ARGB32_Premultiplied);
        w.host.render(&page);
        // Deleted before w is destroyed at the end of this block, so no warm-up page is left when
        // the benchmarks start.
        delete body;
    }
    benchmark::Initialize(&argc, argv);
    vt::bench::runWithReference();
    benchmark::Shutdown();
    return 0;
}
