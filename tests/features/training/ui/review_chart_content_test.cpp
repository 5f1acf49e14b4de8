// What the review chart shows of a game, framed or not, and the notes under it.

#include "features/training/ui/review_chart_content.h"

#include "features/training/reading.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

// All four prices are equal, so a test needs only the close to work out a move.
KlineBar bar(int index, double close) {
    KlineBar b;
    b.index = index;
    b.open = b.high = b.low = b.close = close;
    return b;
}

// forced is derived from the kind and is true only for "stop"; a fill without a kind compares
// unequal and stays unforced. The comparison reads f.kind because the parameter has been moved
// from by then.
TrainFill fill(int at, const char* side, double price, std::optional<QString> kind = std::nullopt) {
    TrainFill f;
    f.barIndex = at;
    f.side = QString::fromLatin1(side);
    f.qty = 100;
    f.price = price;
    f.kind = std::move(kind);
    f.forced = f.kind == QStringLiteral("stop");
    return f;
}

// Ten played bars closing at 10, 11, …; a buy at 2, a sale at 5, a stop at 8.
SessionView game() {
    SessionView v;
    v.sessionId = QStringLiteral("g1");
    v.status = QStringLiteral("finished");
    // Cursor and total are equal, meaning the game was played to its end. The notes test lowers
    // the cursor to get an early settlement.
    v.cursor = v.totalBars = 10;
    for (int i = 0; i < 10; ++i) v.bars.push_back(bar(i, 10 + i));
    // Warmup bars have negative indices, so they cannot be mistaken for played bars, which start
    // at 0.
    v.warmup = {bar(-2, 9), bar(-1, 9.5)};
    v.fills = {fill(2, "buy", 12), fill(5, "sell", 15), fill(8, "buy", 18)};
    // The helper worked out forced while this fill had no kind, so setting the kind afterwards
    // means setting forced by hand too.
    v.fills[2].kind = QStringLiteral("stop");
    v.fills[2].forced = true;
    return v;
}

// Three bars after the settlement, two rule actions, an up wave and a flat down wave.
SessionReview review() {
    SessionReview r;
    // The tail indices continue at 10, right after the last played bar, and there are as many tail
    // bars as afterQuitBars says, so the tail counts as complete.
    r.tailBars = {bar(10, 20), bar(11, 21), bar(12, 22)};
    r.afterQuitBars = 3;
    r.ruleActions = {{3, QStringLiteral("buy"), 13}, {7, QStringLiteral("sell"), 17}};
    // The move agrees with the bars of game(): bar 1 closes at 11 and bar 6 at 16, and 16 / 11 - 1
    // is 45.45%.
    r.bestWave = ReviewWave{1, 6, 45.45, 3, {}};
    r.worstWave = ReviewWave{6, 6, 0, 0, {}};  // not a stretch: not drawn
    return r;
}

ReviewGap gap(int from, int to, double impact) {
    ReviewGap g;
    g.fromI = from;
    g.toI = to;
    g.impactPct = impact;
    return g;
}

// Reduces bars to their indices, enough to show which ones were kept. Changed prices are covered
// by the test that compares whole contents.
std::vector<int> indices(const std::vector<KlineBar>& bars) {
    std::vector<int> out;
    for (const auto& b : bars) out.push_back(b.index);
    return out;
}

TEST(ReviewChartContent, WhatIsDrawnFramedOrNot) {
    const SessionView v = game();
    const SessionReview r = review();
    const std::vector<VtStrategyMark> levels{{15.5, QStringLiteral("进场线")}};
    // The first flag is true for a buy. The second is true for the stop and for both rule marks,
    // so it does not by itself mean a stop; the label tells them apart. A stop shows 损 instead of
    // the B its side would give.
    const VtFillMark buy{2, 12, true, false, QStringLiteral("B")};
    const VtFillMark sale{5, 15, false, false, QStringLiteral("S")};
    const VtFillMark stop{8, 18, true, true, QStringLiteral("损")};
    const VtFillMark ruleBuy{3, 13, true, true, QStringLiteral("标")};
    const VtFillMark ruleSale{7, 17, false, true, QStringLiteral("标")};
    // The last value is the close at the wave's first bar, 11 at bar 1, where the label is
    // anchored.
    const VtWaveMark best{1, 6, 45.45, 11};
    // The move after the settlement starts at the last played bar, 9 with close 19, not at the
    // first tail bar. It ends at the last tail bar, 12 with close 22, which gives about +15.79%.
    const VtWaveMark after{9, 12, (22.0 / 19 - 1) * 100, 19};

    // Waves come in a fixed order: best, gap, then the move after. The gap's 0 as last value means
    // it has no label. Framing at bar 4 drops the fills at 5 and 8 and ignores both review and
    // gap, although they are passed in. A frame of 99 stops at the ten played bars and does not
    // reach into the tail.
    const struct {
        const char* name;
        const SessionReview* review;
        std::optional<ReviewGap> gap;
        std::optional<int> frame;
        std::vector<int> bars;
        int tail;
        std::vector<VtWaveMark> waves;
        std::vector<VtFillMark> fills;
    } cases[] = {
        {"whole game", &r, gap(2, 4, -1.5), std::nullopt, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 3,
         {best, VtWaveMark{2, 4, -1.5, 0}, after}, {buy, sale, stop, ruleBuy, ruleSale}},
        {"before the review", nullptr, std::nullopt, std::nullopt, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, {}, {buy, sale, stop}},
        {"a gap that is no stretch", nullptr, gap(4, 4, 2), std::nullopt, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, {}, {buy, sale, stop}},
        // Framed: the bars up to the frame bar as the player saw them, their fills, nothing else.
        {"framed", &r, gap(2, 4, -1.5), 4, {0, 1, 2, 3, 4}, 0, {}, {buy}},
        {"framed at the first bar", &r, std::nullopt, 0, {0}, 0, {}, {}},
        {"framed past the end", &r, std::nullopt, 99, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, {}, {buy, sale, stop}},
    };
    for (const auto& c : cases) {
        const ReviewChartContent content = reviewChartContent(v, c.review, c.gap, levels, c.frame);
        EXPECT_EQ(indices(content.bars), c.bars) << c.name;
        EXPECT_EQ(content.tailBars, c.tail) << c.name;
        EXPECT_EQ(content.marks.waves, c.waves) << c.name;
        EXPECT_EQ(content.marks.fills, c.fills) << c.name;
        EXPECT_EQ(content.marks.cost, std::nullopt);
        // Levels and warmup are the same in every case, framed or not; a frame cuts only bars,
        // tail, waves and fills.
        EXPECT_EQ(content.strategyMarks, levels);
        EXPECT_EQ(content.warmup, v.warmup);
        EXPECT_EQ(content.periods, (std::vector<VtPeriod>{VtPeriod::day, VtPeriod::week, VtPeriod::month}));
    }
}

TEST(ReviewChartContent, WavesLabelOnlyInsideThePlayedBarsAndTheMoveAfterNeedsPrices) {
    const SessionView v = game();
    SessionReview r = review();
    r.bestWave = ReviewWave{12, 15, 3, 0, {}};  // starts after the played bars: no label
    r.worstWave.reset();
    r.tailBars.back().close = 0;                // no price to measure the move after
    const auto content = reviewChartContent(v, &r, std::nullopt, {}, std::nullopt);
    // The wave itself is still drawn, with 0 in place of an anchor price. The move from 9 to 12 is
    // missing altogether; computed from a close of 0 it would have read as a fall of 100%.
    EXPECT_EQ(content.marks.waves, (std::vector<VtWaveMark>{{12, 15, 3, 0}}));

    // The periods on offer depend on the view's bar frequency alone, so the copy changes nothing
    // else.
    SessionView minute = v;
    minute.barFreq = QStringLiteral("minute");
    EXPECT_EQ(reviewChartContent(minute, &r, std::nullopt, {}, std::nullopt).periods,
              (std::vector<VtPeriod>{VtPeriod::min1, VtPeriod::min5, VtPeriod::min15, VtPeriod::min30}));
}

TEST(ReviewChartContent, ChangesWhenWhatIsShownChangesNotWhenItsCountsDo) {
    const SessionView v = game();
    const SessionReview r = review();
    const auto shown = reviewChartContent(v, &r, std::nullopt, {}, std::nullopt);
    EXPECT_EQ(reviewChartContent(v, &r, std::nullopt, {}, std::nullopt), shown);  // the same again: no reload

    // As many tail bars, rule actions and levels as before, but other ones: a reload.
    SessionReview otherTail = r;
    // Changes the middle tail bar, so the counts, the indices and the move after, which uses the
    // last close, all stay the same. Only a comparison of the bars themselves can notice it.
    otherTail.tailBars[1].close = 30;
    SessionReview otherRule = r;
    otherRule.ruleActions[0].price = 12.5;
    SessionView otherFills = v;
    otherFills.fills[1].price = 16;
    EXPECT_NE(reviewChartContent(v, &otherTail, std::nullopt, {}, std::nullopt), shown);
    EXPECT_NE(reviewChartContent(v, &otherRule, std::nullopt, {}, std::nullopt), shown);
    EXPECT_NE(reviewChartContent(otherFills, &r, std::nullopt, {}, std::nullopt), shown);
    // These two are compared with each other and not with shown, which has no levels: a difference
    // in count would let the test pass without looking at the price.
    EXPECT_NE(reviewChartContent(v, &r, std::nullopt, {{15, QStringLiteral("b")}}, std::nullopt),
              reviewChartContent(v, &r, std::nullopt, {{16, QStringLiteral("b")}}, std::nullopt));
    // Another gap of the same span that reads the other way is drawn in the other colour.
    EXPECT_NE(reviewChartContent(v, &r, gap(2, 4, 1), {}, std::nullopt), reviewChartContent(v, &r, gap(2, 4, -1), {}, std::nullopt));
}

TEST(ReviewChartNotes, ExplainTheTailAndTheMarks) {
    const SessionView finished = game();
    SessionView settledEarly = finished;
    // Six of ten bars played. This is what separates the two sentences for an empty tail: at the
    // full length there was nothing after, below it the bars are just absent.
    settledEarly.cursor = 6;
    SessionView noFills = finished;
    noFills.fills.clear();
    const SessionReview full = review();
    SessionReview noTail = review();
    noTail.tailBars.clear();
    SessionReview oneAction = noTail;
    oneAction.ruleActions.resize(1);
    SessionReview noRule = noTail;
    noRule.ruleActions.clear();
    SessionReview longerTail = full;
    // Three bars are drawn out of 20, so the note has to give the full number instead of calling
    // the tail complete.
    longerTail.afterQuitBars = 20;

    using N = ReviewChartNotes;
    const QString none = QStringLiteral("这一局没有可比的标准买卖点 —— 这条对照这一局算不出来，也就没有动作点可对。");
    // The notes hold, in order, the tail sentence, the reason for having no tail, whether there
    // are fills to explain, the rule's action count and the sentence for no actions. The first two
    // exclude each other, as do the last two. Without a review everything stays empty, even the
    // fill flag. Framed at bar 1 that flag is false because the first fill is at bar 2.
    const struct {
        const char* name;
        const SessionReview* review;
        const SessionView* view;
        std::optional<int> frame;
        N notes;
    } cases[] = {
        {"no review", nullptr, &finished, std::nullopt, N{}},
        {"tail", &full, &finished, std::nullopt,
         N{QStringLiteral("虚线框住的是结算之后那 3 根（这就是结算之后的全部） —— 它只画在图里，不计入任何成绩。"), std::nullopt, true,
           QStringLiteral("照规则的买卖点 · 这一局动手 2 次"), std::nullopt}},
        {"part of the tail", &longerTail, &noFills, std::nullopt,
         N{QStringLiteral("虚线框住的是结算之后那 3 根（结算之后一共还有 20 根） —— 它只画在图里，不计入任何成绩。"), std::nullopt, false,
           QStringLiteral("照规则的买卖点 · 这一局动手 2 次"), std::nullopt}},
        {"played to the end", &oneAction, &finished, std::nullopt,
         N{std::nullopt, QStringLiteral("这一局打满了全程 —— 结算那一刻就是最后一根，没有「之后」可看。"), true,
           QStringLiteral("照规则的买卖点 · 这一局动手 1 次"), std::nullopt}},
        {"settled early", &noRule, &settledEarly, std::nullopt,
         N{std::nullopt, QStringLiteral("结算之后的那一段没取到 —— 这份复盘里没有它的 K 线。"), true, std::nullopt, none}},
        // Framed: the tail, the rule and its absence are not part of that moment.
        {"framed", &full, &finished, 4, N{std::nullopt, std::nullopt, true, std::nullopt, std::nullopt}},
        {"framed before any fill", &full, &finished, 1, N{}},
    };
    for (const auto& c : cases) EXPECT_EQ(reviewChartNotes(c.review, *c.view, c.frame), c.notes) << c.name;
}

TEST(ReviewChartContent, HeightAndBanner) {
    // The second argument scales only the 18, so 1.5 makes it 27, while 34 and 8 stay fixed. The
    // last argument adds 36. The first term rises with the width, but far more slowly than the
    // width itself.
    EXPECT_EQ(reviewChartHeight(500, 1, false), 260 + 34 + 18 + 8);
    EXPECT_EQ(reviewChartHeight(1000, 1, false), 340 + 34 + 18 + 8);
    EXPECT_EQ(reviewChartHeight(2000, 1.5, true), 420 + 34 + 27 + 8 + 36);
    // Frames count from 0 and the banner counts from 1, so frame 0 is announced as the first bar.
    EXPECT_EQ(hindsightBannerText(0), QStringLiteral("只看到第 1 根 —— 你按下按钮那一刻的画面"));
}

}  // namespace
}  // namespace vt
