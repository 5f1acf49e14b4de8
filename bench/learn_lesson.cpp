// Lessons: a lesson figure of 250 bars with lines, marks, tags, levels, zones and a
// histogram panel, laid out and painted with the raster engine into a QImage; and a
// lesson reply of 40 blocks read into its model, with and without parsing the text.

#include "design/palette.h"
#include "features/learn/model/learn_lesson.h"
#include "features/learn/ui/learn_chart.h"
#include "features/learn/ui/learn_chart_layout.h"
#include "support/reference.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>

using namespace vt;

namespace {

// Builds synthetic lesson JSON and times two paths over it. The figure path runs from walk through
// fullChart and chartOf into LearnChartLayout::compute and learnPaintChart; the reply path runs
// from lessonText through json::parse into LearnLesson::fromJson. Inputs come from fixed seeds and
// are made before each timing loop, so only the stage under test is billed. main takes both paths
// once before the benchmarks start, with the QApplication already alive for text drawing. kWidth
// is the one width every layout here is computed for, which keeps the figure timings comparable.
constexpr double kWidth = 720;

// A seeded walk as the server sends it: [open, high, low, close, volume].
json::Json walk(int n, unsigned seed) {
    // One generator feeds four draws per bar: close, high, low, volume. Adding or removing a draw
    // changes every later bar, and with them the figure being timed.
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0, 0.018);
    json::Json bars = json::Json::array();
    double close = 12;
    for (int i = 0; i < n; ++i) {
        const double open = close;
        // The floor of 0.5 keeps the price positive however long the walk falls. A step of 0.01
        // from 12 gives a close of 12.12.
        close = std::max(0.5, close * (1 + step(rng)));
        // The absolute value stretches the range outward only, so the high is at least both open
        // and close. With a body top of 12.12 and a draw of 0.018 it is 12.12 * 1.006, stored as
        // 12.19.
        const double high = std::max(open, close) * (1 + std::abs(step(rng)) / 3);
        const double low = std::min(open, close) * (1 - std::abs(step(rng)) / 3);
        // Rounding touches the stored row only; the walk goes on from the unrounded close. The
        // column order matters, because average and fullChart pick high, low and close as columns
        // 1, 2 and 3.
        bars.push_back({std::round(open * 100) / 100, std::round(high * 100) / 100, std::round(low * 100) / 100,
                        std::round(close * 100) / 100, std::round(1e5 * (1 + std::abs(step(rng)) * 30))});
    }
    return bars;
}

// Rolling mean of the closes, kept as a running sum so the cost does not depend on n. n must be
// above zero. For n = 5 the entries 0 to 3 are empty and entry 4 is the mean of bars 0 to 4.
json::Json average(const json::Json& bars, int n) {
    json::Json out = json::Json::array();
    double sum = 0;
    for (std::size_t k = 0; k < bars.size(); ++k) {
        sum += bars[k][3].get<double>();
        // The test comes before the subtraction because k is unsigned and k - n would wrap below
        // zero. At k = 5 with n = 5, bar 0 leaves the sum.
        if (k >= std::size_t(n)) sum -= bars[k - n][3].get<double>();
        // The unfilled start gets an empty value instead of being left out, so entry k belongs to
        // bar k.
        out.push_back(k + 1 >= std::size_t(n) ? json::Json(std::round(sum / n * 100) / 100) : json::Json());
    }
    return out;
}

// A figure with everything on it: three averages, 12 marks, 6 tags, 4 levels, 3 zones,
// and a MACD-like panel with two lines, a histogram and a zero line.
json::Json fullChart(int n, unsigned seed) {
    json::Json bars = walk(n, seed);
    json::Json c = {{"bars", bars}};
    // Pairs that start with a string become an object, so the extra brace level is what makes this
    // an array of three objects.
    c["lines"] = {{{"label", "MA5"}, {"values", average(bars, 5)}},
                  {{"label", "MA10"}, {"values", average(bars, 10)}},
                  {{"label", "MA20"}, {"values", average(bars, 20)}}};
    const char* words[] = {"放量", "突破", "回踩", "金叉", "缩量", "长阴"};
    // Integer division spreads the marks: for n = 250 they sit at bars 10, 29, 48 and so on up to
    // 220. Every third one, from the first, goes below its bar. The first push_back creates the
    // array.
    for (int k = 0; k < 12; ++k)
        c["marks"].push_back({{"i", 10 + k * (n - 20) / 12}, {"text", words[k % 6]}, {"pos", k % 3 ? "above" : "below"}});
    // Odd tags take the high of their bar and even tags the low, matching their text. For n = 250
    // they fall on bars 15, 51, 88, 125, 161 and 198.
    for (int k = 0; k < 6; ++k) {
        const int i = 15 + k * (n - 30) / 6;
        c["tags"].push_back({{"i", i}, {"price", bars[i][k % 2 ? 1 : 2]}, {"text", k % 2 ? "前高" : "前低"}});
    }
    // Prices are taken from the bars, so each level lies within the range the figure shows. The
    // last level has no text, which covers the unlabelled case; its fixed index needs at least 21
    // bars.
    c["levels"] = {{{"price", bars[n / 3][1]}, {"text", "压力位"}},
                   {{"price", bars[n / 2][2]}, {"text", "支撑位"}},
                   {{"price", bars[n - 5][3]}, {"text", "成本"}},
                   {{"price", bars[20][3]}}};
    c["zones"] = {{{"from", 5}, {"to", 40}, {"text", "整理"}},
                  {{"from", n / 2}, {"to", n / 2 + 30}, {"text", "回调"}},
                  {{"from", n - 25}, {"to", n - 1}, {"text", "反弹"}}};
    json::Json dif = json::Json::array(), dea = json::Json::array(), hist = json::Json::array();
    // Both averages start at the first close, so the first bar yields zero for all three series
    // and there is no jump from an arbitrary start.
    double fast = bars[0][3].get<double>(), slow = fast, signal = 0;
    for (const auto& b : bars) {
        const double close = b[3].get<double>();
        // The factors are 2 / (N + 1) for the usual MACD lengths 12, 26 and 9. A close 1.3 above
        // two equal averages lifts fast by 0.2 and slow by about 0.096, so DIF becomes about
        // 0.104.
        fast += (close - fast) * 2 / 13;
        slow += (close - slow) * 2 / 27;
        // Needs fast and slow already updated for this bar, and the histogram below needs the
        // updated signal. Continuing the example, signal becomes about 0.021 and the bar 2 *
        // 0.083, or about 0.166.
        signal += (fast - slow - signal) * 2 / 10;
        dif.push_back(fast - slow);
        dea.push_back(signal);
        hist.push_back(2 * (fast - slow - signal));
    }
    c["sub"] = {{"kind", "macd"}, {"series", {{"DIF", dif}, {"DEA", dea}}}, {"hist", hist}, {"levels", {0}}};
    return c;
}

// The result of tryFrom is dereferenced without a test, so the chart passed in must be one it
// accepts.
LearnChartData chartOf(const json::Json& chart) { return *LearnChartData::tryFrom(json::Value(chart, "chart")); }

// 40 blocks of every kind, two of them figures of 60 bars, and a three-question quiz.
std::string lessonText() {
    json::Json l = {{"key", "macd"}, {"num", 4}, {"title", "MACD：快线、慢线与柱子"}, {"gist", "动能"}, {"minutes", 9},
                    {"stage", {{"key", "ind"}, {"n", 2}, {"title", "指标入门"}}},
                    {"prev", {{"key", "trend"}, {"title", "趋势与均线"}}},
                    {"next", {{"key", "kdj-rsi"}, {"title", "KDJ 与 RSI"}}},
                    {"practice", {{"label", "练一局"}, {"done_when", "完成一局"}, {"action", {{"mode", "blind_a"}}}}},
                    {"progress", {{"read", true}, {"quiz_best", 2}, {"quiz_total", 3},
                                  {"last_attempt", {{"picks", {0, 1, 2}}, {"correct", 2}, {"total", 3}, {"at", "2026-01-01T00:00:00Z"}}}}},
                    {"web_url", nullptr}};
    json::Json blocks = json::Json::array();
    // Ten cases over 40 blocks give each case four turns. main checks the total of 40, so the two
    // numbers have to change together.
    for (int k = 0; k < 40; ++k) {
        switch (k % 10) {
        case 0: blocks.push_back({{"type", "para"}, {"text", "DIF 是快慢两条指数均线的差，DEA 是 DIF 的均线，柱子是两者之差的两倍。"}}); break;
        case 1: blocks.push_back({{"type", "points"}, {"title", "要点"}, {"items", {"零轴上方的金叉更可靠", "背离要等确认", "柱子缩短是动能减弱"}}}); break;
        case 2: blocks.push_back({{"type", "note"}, {"kind", "tip"}, {"title", "小贴士"}, {"text", "先看零轴，再看交叉。"}}); break;
        case 3: blocks.push_back({{"type", "table"}, {"title", "对照"}, {"header", {"情形", "含义", "做法"}},
                                  {"rows", {{"金叉", "转强", "观察"}, {"死叉", "转弱", "减仓"}, {"背离", "衰竭", "等确认"}}}}); break;
        case 4:
            // This case comes up at k = 4, 14, 24 and 34. The first two become figures with seeds
            // 34 and 44, the other two paragraphs.
            if (k < 20) {
                blocks.push_back({{"type", "figure"}, {"caption", "金叉"}, {"chart", fullChart(60, 30u + k)}});
            } else {
                blocks.push_back({{"type", "para"}, {"text", "柱子由绿翻红，说明上涨动能开始压过下跌动能。"}});
            }
            break;
        case 5: blocks.push_back({{"type", "stat"}, {"note", "回测"}, {"rows", {{{"pattern", "first_board"}, {"name", "首板"}, {"side", "entry"},
                                                                                {"edge_pp", 0.42}, {"t", 1.3}, {"n", 812}, {"say", "分不出"}}}}}); break;
        case 6: blocks.push_back({{"type", "link"}, {"text", "看今天的首板"}, {"href", "/quant/"}}); break;
        case 7: blocks.push_back({{"type", "video"}, {"bvid", "BV1xx"}, {"p", 2}, {"parts", 5}, {"start", 95}, {"title", "MACD"},
                                  {"series", "指标"}, {"up", "讲师"}, {"duration", 742}, {"note", ""},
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

void BM_LessonChartLayout(benchmark::State& st) {
    // The same bar count and seed as in the other figure benchmarks, so layout, paint and the two
    // combined can be compared directly.
    const LearnChartData d = chartOf(fullChart(250, 7));
    for (auto _ : st) benchmark::DoNotOptimize(LearnChartLayout::compute(d, 1, kWidth));
}
BENCHMARK(BM_LessonChartLayout)->Unit(benchmark::kMicrosecond);

void BM_LessonChartPaint(benchmark::State& st) {
    const LearnChartData d = chartOf(fullChart(250, 7));
    // Computed once, before the loop, so the times below hold painting alone. The image then takes
    // its size from this layout.
    const LearnChartLayout l = LearnChartLayout::compute(d, 1, kWidth);
    QImage img(l.size.toSize(), QImage::Format_ARGB32_Premultiplied);
    const VtPalette& pal = VtPalette::light();
    for (auto _ : st) {
        // The widget's background is not the figure's to paint.
        st.PauseTiming();
        // Also wipes the previous iteration's figure; otherwise blended edges would build up over
        // repeated paints.
        img.fill(pal.surface);
        st.ResumeTiming();
        // Lives for one iteration, so it has finished with the image before the next fill. Its
        // setup and teardown are part of the measured time.
        QPainter p(&img);
        learnPaintChart(p, d, l, pal);
    }
}
BENCHMARK(BM_LessonChartPaint)->Unit(benchmark::kMicrosecond);

// What a resize costs: a new layout, then the paint.
void BM_LessonChartLayoutAndPaint(benchmark::State& st) {
    const LearnChartData d = chartOf(fullChart(250, 7));
    const VtPalette& pal = VtPalette::dark();
    // No layout exists yet at this point, so the height is a fixed 400; whatever a layout places
    // lower is clipped.
    QImage img(QSize(int(kWidth), 400), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : st) {
        st.PauseTiming();
        img.fill(pal.surface);
        st.ResumeTiming();
        const LearnChartLayout l = LearnChartLayout::compute(d, 1, kWidth);
        QPainter p(&img);
        learnPaintChart(p, d, l, pal);
    }
}
BENCHMARK(BM_LessonChartLayoutAndPaint)->Unit(benchmark::kMicrosecond);

// The document is parsed before the loop, so this is the cost of building the model. Subtracting
// it from BM_LessonReplyParseAndRead gives roughly the cost of parsing.
void BM_LessonReplyRead(benchmark::State& st) {
    const json::Json doc = json::parse(lessonText());
    for (auto _ : st) benchmark::DoNotOptimize(LearnLesson::fromJson(json::Obj(doc)));
}
BENCHMARK(BM_LessonReplyRead)->Unit(benchmark::kMicrosecond);

void BM_LessonReplyParseAndRead(benchmark::State& st) {
    const std::string text = lessonText();
    // Counts UTF-8 bytes, not characters: a Chinese character adds three.
    st.counters["bytes"] = double(text.size());
    for (auto _ : st) {
        // Made and destroyed within the iteration, so freeing the parsed tree is billed too.
        const json::Json doc = json::parse(text);
        benchmark::DoNotOptimize(LearnLesson::fromJson(json::Obj(doc)));
    }
}
BENCHMARK(BM_LessonReplyParseAndRead)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the QApplication, which chooses its platform plugin while being
    // constructed. A value already set is kept, so the run can still be pointed at a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    {
        // Once, so font loading is not billed to the first figure.
        const LearnChartData d = chartOf(fullChart(250, 7));
        const LearnChartLayout l = LearnChartLayout::compute(d, 1, kWidth);
        QImage img(l.size.toSize(), QImage::Format_ARGB32_Premultiplied);
        img.fill(VtPalette::light().surface);
        QPainter p(&img);
        learnPaintChart(p, d, l, VtPalette::light());
        p.end();
        const json::Json doc = json::parse(lessonText());
        const auto lesson = LearnLesson::fromJson(json::Obj(doc));
        // A reader that dropped blocks would look faster than it is, so the run aborts before any
        // timing is reported.
        if (lesson.blocks.size() != 40) qFatal("the bench lesson lost blocks: %d", int(lesson.blocks.size()));
    }
    // Comes after the QApplication has taken its own arguments out of argc and argv, and before
    // anything is run.
    benchmark::Initialize(&argc, argv);
    vt::bench::runWithReference();
    benchmark::Shutdown();
    return 0;
}
