// The sentences of the review's trips, gaps, comparison with the usual, cards and page.

#include "features/training/model/session_review.h"
#include "features/training/model/session_view.h"
#include "features/training/ui/review_block_texts.h"
#include "features/training/ui/review_page_texts.h"

#include "features/training/reading.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

// Decodes as UTF-8, so the Chinese literals in the tables below are compared as characters,
// whatever the platform's local encoding.
QString q(const char* s) { return QString::fromUtf8(s); }
// A null pointer becomes nullopt, so a table row can write nullptr for "no sentence". An empty
// literal would still be a present string, which is a different expectation.
std::optional<QString> oq(const char* s) { return s ? std::optional<QString>(q(s)) : std::nullopt; }

// Sets only the two bar indices and the label. Each test fills in the other fields its sentence
// reads, and the rest keep the defaults of ReviewTrip.
ReviewTrip trip(int openI, int closeI, const char* cause = nullptr) {
    ReviewTrip t;
    t.openI = openI;
    t.closeI = closeI;
    t.causeLabel = oq(cause);
    return t;
}

TEST(ReviewTripTexts, PricesTitlesAndSubLines) {
    // Decimals follow the size of the price: three below 10, two from 10, one from 100. The choice
    // is made before rounding, so 99.999 still takes two decimals and reads "100.00", not "100.0".
    // Only the first entry spells out std::pair, because the element type is deduced from it and
    // the later braces convert to it.
    for (const auto& [price, text] : {std::pair{9.876, "9.876"}, {12.3456, "12.35"}, {123.456, "123.5"}, {10.0, "10.00"},
                                      {99.999, "100.00"}, {0.5, "0.500"}}) {
        EXPECT_EQ(reviewPrice(price), q(text)) << price;
    }
    const struct {
        const char* exit;
        const char* word;
    } exits[] = {{"manual", "手动"}, {"stop", "止损"}, {"take", "止盈"}, {"liq", "强平"}, {"forced", "自动"}, {"drift", "drift"}};
    // The last row pins the fallback: an exit code with no translation comes back unchanged
    // instead of as an empty word.
    for (const auto& e : exits) EXPECT_EQ(tripExitWord(q(e.exit)), q(e.word));

    // One trip serves two checks: first without reasons, then with both reasons and a known exit.
    // The prices cross the 10 boundary on purpose, so the title has to format each one separately:
    // 12.35 but 9.876.
    ReviewTrip t = trip(12, 20);
    t.side = QStringLiteral("short");
    t.qty = 300;
    t.openPrice = 12.3456;
    t.closePrice = 9.876;
    t.holdBars = 8;
    t.exit = QStringLiteral("drift");
    EXPECT_EQ(tripSideWord(t.side), q("空"));
    EXPECT_EQ(tripSideWord(QStringLiteral("long")), q("多"));
    EXPECT_EQ(tripTitle(t, QStringLiteral("股")), q("#12 @12.35 → #20 @9.876 · 300 股"));
    // With no reasons set, their parts vanish together with their separators, and the untranslated
    // exit code goes straight into the sentence.
    EXPECT_EQ(tripSubLine(t), q("持 8 根 · drift离场"));
    t.openReason = QStringLiteral("放量突破");
    t.closeReason = QStringLiteral("跌破均线");
    t.exit = QStringLiteral("stop");
    EXPECT_EQ(tripSubLine(t), q("因「放量突破」进 · 因「跌破均线」出 · 持 8 根 · 止损离场"));

    // An open lot has no close, so the last price takes the closing place under the word 结算 and no
    // closing bar is printed. 101.25 is an exact tie at one decimal, and the expected 101.3
    // requires ties to round up; half-to-even would give 101.2.
    ReviewOpenLot lot;
    lot.openI = 30;
    lot.qty = 2;
    lot.openPrice = 101.25;
    lot.lastPrice = 99.5;
    lot.holdBars = 9;
    EXPECT_EQ(openLotTitle(lot, QStringLiteral("手")), q("#30 @101.3 → 结算 @99.50 · 2 手"));
    EXPECT_EQ(openLotSubLine(lot), q("持 9 根 · 未平仓"));
    lot.openReason = QStringLiteral("回踩");
    EXPECT_EQ(openLotSubLine(lot), q("因「回踩」进 · 持 9 根 · 未平仓"));
}

TEST(ReviewTripTexts, EntryNote) {
    // The rows pin which fact decides. A seeded lot ends the question; a missing move gives no
    // note with 0 bars left, or the "only 3 bars" note with 3. Otherwise the move is shown, and
    // the comparison is added only when a base exists. The gap is a plain difference in points:
    // -1.25 - 0.5 = -1.75pp. Zero carries a plus sign.
    const struct {
        std::optional<double> pct, base;
        int bars;
        bool seeded;
        const char* note;
    } cases[] = {
        {3.2, 1.0, 5, true, "这一笔是开局带的仓 —— 进场点不是你挑的"},  // seeded wins over the figures
        {std::nullopt, std::nullopt, 0, false, nullptr},
        {std::nullopt, 0.5, 3, false, "进场后只剩 3 根，判不出进得怎么样"},
        {2.0, std::nullopt, 5, false, "进场后 5 根 +2.00%"},
        {2.0, 0.5, 5, false, "进场后 5 根 +2.00% · 随手买 +0.50% · 比它 +1.50pp"},
        {-1.25, 0.5, 5, false, "进场后 5 根 -1.25% · 随手买 +0.50% · 比它 -1.75pp"},
        {0.0, 0.0, 5, false, "进场后 5 根 +0.00% · 随手买 +0.00% · 比它 +0.00pp"},
    };
    for (const auto& c : cases) {
        EntryJudged j;
        j.entryPct = c.pct;
        j.entryBasePct = c.base;
        j.entryBars = c.bars;
        j.entrySeeded = c.seeded;
        EXPECT_EQ(entryNote(j), oq(c.note)) << (c.note ? c.note : "none");
    }
}

TEST(ReviewTripTexts, ExitNoteUsesTheSignRuleForEveryFigure) {
    // No bars after the exit, or no move measured, means no note, even with a verdict set. A
    // missing verdict gives the "cannot tell" wording with the move in brackets. The best move is
    // added for "early" alone and only when known; the "good" and "flat" rows carry 1.0 and must
    // not show it. An unknown verdict such as "late" falls back to 分不出来.
    const struct {
        int afterBars;
        std::optional<double> after, best;
        const char* verdict;
        const char* note;
    } cases[] = {
        {0, 3.2, 6.5, "early", nullptr},  // nothing after the exit
        {5, std::nullopt, 6.5, "early", nullptr},
        {3, -1.2, std::nullopt, nullptr, "走之后只剩 3 根，判不出来（-1.20%）"},
        {3, 0.0, std::nullopt, nullptr, "走之后只剩 3 根，判不出来（+0.00%）"},
        {5, 3.2, 6.5, "early", "还能拿 · 走之后 5 根 +3.20%，最好 +6.50%"},
        // A best move below zero keeps its own sign: never "+-".
        {5, -0.8, -0.4, "early", "还能拿 · 走之后 5 根 -0.80%，最好 -0.40%"},
        {5, 3.2, std::nullopt, "early", "还能拿 · 走之后 5 根 +3.20%"},
        {5, -4.0, 1.0, "good", "走对了 · 走之后 5 根 -4.00%"},
        {5, 0.5, 1.0, "flat", "差不多 · 走之后 5 根 +0.50%"},
        {5, 0.5, 1.0, "late", "分不出来 · 走之后 5 根 +0.50%"},
    };
    for (const auto& c : cases) {
        // The indices 1 and 2 are fillers: the note counts bars after the exit and names neither
        // end of the trip.
        ReviewTrip t = trip(1, 2);
        t.afterBars = c.afterBars;
        t.afterPct = c.after;
        t.bestPct = c.best;
        t.exitVerdict = oq(c.verdict);
        EXPECT_EQ(exitNote(t), oq(c.note)) << (c.note ? c.note : "none");
    }
}

TEST(ReviewTripTexts, ResultsAndSummaries) {
    EXPECT_EQ(tripPnlText(0), q("+0"));
    // Amounts are rounded to whole units. -1234.5 is an exact tie and must go away from zero, to
    // -1235; half-to-even would give -1234.
    EXPECT_EQ(tripPnlText(-1234.5), q("-1235"));
    EXPECT_EQ(tripPnlPctText(3.2), q("+3.20%"));
    EXPECT_EQ(tripResultText(0, 0), q("+0 · +0.00%"));
    EXPECT_EQ(tripResultText(-50, -1.5), q("-50 · -1.50%"));
    EXPECT_EQ(openLotResultText(12.3456), q("开 @12.35"));

    // With no exit judged there is nothing to sum up, so the result is nullopt, not a sentence
    // about 0 trips. The flag beside the text is true only in the case where some exits came too
    // early.
    EXPECT_EQ(exitSummary(0, 0), std::nullopt);
    EXPECT_EQ(exitSummary(3, 0), (ExitSummary{q("3 笔判得出出场，都没走早"), false}));
    EXPECT_EQ(exitSummary(3, 2), (ExitSummary{q("3 笔判得出出场，其中 2 笔还能拿"), true}));

    ReviewOpenLot labelled;
    labelled.causeLabel = QStringLiteral("A");
    // The total has two meanings. Once any label exists it counts labelled entries only, so five
    // trips with two labels read "2 笔". With no labels at all it counts everything, trips plus
    // open lots: 2 + 1 = 3. Labels are listed by falling count, so one A trip plus the labelled
    // lot puts A 2 ahead of B 1 although B was seen first.
    const struct {
        std::vector<ReviewTrip> trips;
        std::vector<ReviewOpenLot> lots;
        const char* summary;
    } cases[] = {
        {{trip(1, 2, "A"), trip(3, 4, "B"), trip(5, 6, "A")}, {}, "这一局 3 笔：A 2 · B 1"},
        // Only the trips that carry a label are counted.
        {{trip(1, 2), trip(3, 4, "A"), trip(5, 6), trip(7, 8, "B"), trip(9, 10)}, {}, "这一局 2 笔：A 1 · B 1"},
        {{trip(1, 2), trip(3, 4)}, {ReviewOpenLot{}}, "这一局 3 笔"},
        // Equal counts keep the order of first sight; the open lots come after the trips.
        {{trip(1, 2, "B"), trip(3, 4, "A")}, {labelled}, "这一局 3 笔：A 2 · B 1"},
        {{trip(1, 2, "B"), trip(3, 4, "A"), trip(5, 6, "A"), trip(7, 8, "B")}, {}, "这一局 4 笔：B 2 · A 2"},
        {{}, {}, "这一局 0 笔"},
    };
    for (const auto& c : cases) EXPECT_EQ(tripCauseSummary(c.trips, c.lots), q(c.summary));
}

ReviewGap gap(int from, int to, double impact, std::optional<int> repeatCount = std::nullopt) {
    ReviewGap g;
    g.fromI = from;
    g.toI = to;
    // Both ends belong to the gap, so 3 to 9 is 7 bars, not 6.
    g.bars = to - from + 1;
    g.impactPct = impact;
    // The label carries the starting bar, so a test can tell which gap a chosen repeat came from.
    // Without a count the gap has no repeat at all.
    if (repeatCount) g.repeat = ReviewRepeat{QStringLiteral("k"), QStringLiteral("抢跑%1").arg(from), *repeatCount, 6, {}};
    return g;
}

TEST(ReviewGapTexts, RowsRepeatsAndTitles) {
    ReviewGap g = gap(3, 9, 1.254);
    g.youIn = true;
    EXPECT_EQ(gapRangeText(g), q("#3→#9"));
    EXPECT_EQ(gapPresenceText(g), q("你在场、它空仓 · 7 根"));
    EXPECT_EQ(gapImpactText(g), q("比照规则 +1.25pp"));
    // Presence and impact are independent: youIn decides only who held, and the sign comes only
    // from impactPct. Both are flipped here on the same gap, which leaves its 7 bars as they were.
    g.youIn = false;
    g.impactPct = -0.5;
    EXPECT_EQ(gapPresenceText(g), q("它在场、你空仓 · 7 根"));
    EXPECT_EQ(gapImpactText(g), q("比照规则 -0.50pp"));
    EXPECT_EQ(gapListTitle(q("差在这几段"), true), q("差在这几段（点一下在图上标出来）"));
    EXPECT_EQ(gapListTitle(q("差在这几段"), false), q("差在这几段"));

    // The repeat with the highest count wins, and gaps without one are skipped. In the last row
    // the counts are 2, none and 4, so the label from bar 5 is expected.
    const struct {
        std::vector<ReviewGap> gaps;
        std::optional<QString> label;
    } best[] = {
        {{gap(1, 2, -1), gap(3, 4, -1)}, std::nullopt},
        {{gap(1, 2, -1, 3), gap(3, 4, -1, 3)}, q("抢跑1")},  // equal counts: the earlier gap's
        {{gap(1, 2, -1, 2), gap(3, 4, -1), gap(5, 6, -1, 4)}, q("抢跑5")},
    };
    for (const auto& c : best) {
        const auto r = bestRepeat(c.gaps);
        // The label is wrapped in an optional so that both arms of the conditional share a type,
        // and a missing repeat compares equal to nullopt.
        EXPECT_EQ(r ? std::optional(r->label) : std::nullopt, c.label);
    }

    const ReviewRepeat repeat{QStringLiteral("early_entry"), QStringLiteral("抢跑"), 3, 6, {}};
    EXPECT_EQ(repeatText(repeat), q("「抢跑」这类错你最近犯过 3 次（6 局里）"));
    EXPECT_EQ(repeatToggleText(false, 2), q("看这 2 局"));
    EXPECT_EQ(repeatToggleText(true, 2), q("收起"));
    EXPECT_EQ(repeatItemText(ReviewRepeatGame{q("g1"), q("early_entry"), -1.5, 14}), q("第 14 根 · 影响 -1.50pp"));
    // Without a bar number the leading part and its separator are dropped, while a zero impact is
    // still printed, with a plus sign.
    EXPECT_EQ(repeatItemText(ReviewRepeatGame{q("g1"), q("early_entry"), 0, std::nullopt}), q("影响 +0.00pp"));
}

TEST(ReviewUsualTexts, ThinLineValuesAndBeat) {
    // The number still to play is min - n, but never less than 1: 5 - 3 = 2, while 7 games against
    // a minimum of 5 still ask for one more. With no other games the bracketed remark is left out.
    for (const auto& [n, min, text] : {std::tuple{0, 5, "再打 5 局，这里会把这一局放回你平时的习惯里看。"},
                                       {3, 5, "再打 2 局，这里会把这一局放回你平时的习惯里看（另外 3 局还不够）。"},
                                       {7, 5, "再打 1 局，这里会把这一局放回你平时的习惯里看（另外 7 局还不够）。"}}) {
        EXPECT_EQ(vsUsualThinText(n, min), q(text)) << n;
    }
    EXPECT_EQ(vsUsualTitle(8), q("跟你平时比 · 另外 8 局"));
    // Figures keep at most one decimal and lose a trailing zero: 12.34 reads 12.3 and 12.0 reads
    // 12. A percent sign touches its number, whereas a word unit such as 笔 is set off by a space.
    EXPECT_EQ(vsUsualValues(VsUsualItem{q("收益"), q("%"), 12.0, 12.34}), q("12% · 平时 12.3%"));
    EXPECT_EQ(vsUsualValues(VsUsualItem{q("开仓"), q("笔"), 3, 2.5}), q("3 笔 · 平时 2.5 笔"));

    // Both the wins and the number of games are needed for a line. An unknown result for this game
    // is not a reason to drop it; it has its own wording.
    const struct {
        std::optional<bool> self;
        std::optional<int> wins, n;
        const char* line;
    } beats[] = {
        {true, 4, 9, "跑赢：这局跑赢了 · 你平时 4 / 9 局跑赢"},
        {false, 4, 9, "跑赢：这局跑输了 · 你平时 4 / 9 局跑赢"},
        {std::nullopt, 4, 9, "跑赢：这局算不出 · 你平时 4 / 9 局跑赢"},
        {true, std::nullopt, 9, nullptr},
        {true, 4, std::nullopt, nullptr},
    };
    for (const auto& b : beats) {
        ReviewVsUsual vs;
        vs.thisBeat = b.self;
        vs.usualWins = b.wins;
        vs.usualN = b.n;
        EXPECT_EQ(vsUsualBeat(vs), oq(b.line));
    }
}

TEST(ReviewCardTexts, AttributionAfterSettlementAndWaves) {
    // The game length in both labels is inBars + outBars, here 0 + 4. Zero bars held is a valid
    // case and is printed as such.
    SessionReview r;
    r.inBars = 0;
    r.outBars = 4;
    r.afterQuitBars = 20;
    EXPECT_EQ(attributionInLabel(r), q("在场 0 / 4 根，抓到"));
    EXPECT_EQ(attributionOutLabel(r), q("空仓 4 / 4 根，行情走了"));
    // The number of tail bars is compared with afterQuitBars, 20 here. Equal means everything is
    // drawn, fewer names how many are, and none says the stretch is not drawn. The shorter total
    // note makes just one distinction, complete or not, so 12 and 0 give the same text.
    const struct {
        std::size_t tail;
        const char* label;
        const char* total;
    } tails[] = {
        {12, "结算之后还有 20 根（图上只画了最先 12 根），行情走了", "（结算之后一共还有 20 根）"},
        {20, "结算之后还有 20 根（图上那一段就是全部），行情走了", "（这就是结算之后的全部）"},
        {0, "结算之后还有 20 根（图上没画这一段），行情走了", "（结算之后一共还有 20 根）"},
    };
    for (const auto& t : tails) {
        r.tailBars.assign(t.tail, KlineBar{});
        EXPECT_EQ(attributionAfterLabel(r), q(t.label));
        EXPECT_EQ(afterQuitTotalNote(r), q(t.total));
    }
    EXPECT_EQ(attributionValue(0), q("+0.00%"));
    EXPECT_EQ(attributionValue(-3.456), q("-3.46%"));

    // The share divides the bars held by the distance between the ends, 30 - 10 = 20, so 5 bars
    // give 25% and 31 would give 155% without the cap. A wave from 10 to 10 has distance zero and
    // must read 0% rather than divide by it. When the wave brings its own note, that replaces the
    // share.
    const struct {
        ReviewWave wave;
        bool up;
        const char* line;
    } waves[] = {
        {{10, 30, 8.5, 5, {}}, true, "最大一波上涨 #10→#30 +8.50% · 你在场 25%"},
        {{10, 30, -6.0, 0, {}}, false, "最大一波下跌 #10→#30 -6.00% · 你在场 0%"},
        // A share never reads above the whole wave.
        {{10, 30, 8.5, 31, {}}, true, "最大一波上涨 #10→#30 +8.50% · 你在场 100%"},
        {{10, 10, 0, 3, {}}, true, "最大一波上涨 #10→#10 +0.00% · 你在场 0%"},
        {{10, 30, 8.5, 5, q("这一段你拿了一半")}, true, "最大一波上涨 #10→#30 +8.50% · 这一段你拿了一半"},
    };
    for (const auto& w : waves) EXPECT_EQ(waveLineText(w.wave, w.up), q(w.line));
}

TEST(ReviewCardTexts, RecipeAndProfileLines) {
    // A digest is cut to its first eight characters, and a shorter one is shown whole. Missing
    // dates or a missing anchor remove their part of the line together with its separator.
    DataRecipe bare{q("000001.SZ"), {}, {}, q("abcdef0123456789"), std::nullopt};
    EXPECT_EQ(recipeWindowText(bare), q("000001.SZ"));
    EXPECT_EQ(recipeDigestText(bare), q("指纹 abcdef01"));
    DataRecipe full{q("000001.SZ"), q("2020-01-02"), q("2020-06-30"), q("abc"), 1.23456};
    EXPECT_EQ(recipeWindowText(full), q("000001.SZ · 2020-01-02 ~ 2020-06-30"));
    EXPECT_EQ(recipeDigestText(full), q("指纹 abc · 复权锚 1.235"));

    // The arguments are the exits judged and, of those, the ones that were too early. Zero judged
    // exits must not be praised as "none too early", so that case has its own sentence.
    EXPECT_EQ(toProfileLine(0, 0), q("一局看不出习惯 —— 打几局之后画像才说得上话。"));
    EXPECT_EQ(toProfileLine(3, 0), q("这一局判得出的 3 笔出场都没走早。是这一局如此，还是你一向如此？"));
    EXPECT_EQ(toProfileLine(3, 2), q("这一局 3 笔判得出出场，其中 2 笔还能拿。一次是偶然，常态才是习惯。"));
    EXPECT_EQ(backtestLinkLabel(q("早晨之星")), q("回测「早晨之星」→"));
}

TEST(ReviewPageTexts, TitleTimeAndDeadLinks) {
    SessionView g;
    g.modeLabel = QStringLiteral("双盲A股");
    // Also carries a pattern, which proves that a replay is named as a replay first. The goal game
    // below sets custom for the same reason: the goal has to win.
    SessionView replayOfPattern = g;
    replayOfPattern.replayOf = QStringLiteral("g0");
    replayOfPattern.pattern = QStringLiteral("p1");
    SessionView pattern = g;
    pattern.pattern = QStringLiteral("p1");
    SessionView named = pattern;
    named.patternName = QStringLiteral("早晨之星");
    SessionView goal = g;
    goal.goal = QStringLiteral("always_stop");
    goal.custom = true;
    SessionView custom = g;
    custom.custom = true;
    // A null game is allowed and gives the bare page title. A pattern shows its own name when it
    // has one and the general word 形态 otherwise; a game with nothing set ends at 随机.
    const struct {
        const SessionView* game;
        const char* title;
    } titles[] = {{nullptr, "复盘"},
                  {&replayOfPattern, "双盲A股 · 重打"},
                  {&pattern, "双盲A股 · 形态"},
                  {&named, "双盲A股 · 早晨之星"},
                  {&goal, "双盲A股 · 带着任务"},
                  {&custom, "双盲A股 · 指定"},
                  {&g, "双盲A股 · 随机"}};
    for (const auto& t : titles) EXPECT_EQ(reviewPageTitle(t.game), q(t.title));

    // Seconds are padded to two digits, and minutes never roll over into hours: 3600 seconds read
    // 60:00.
    for (const auto& [s, text] : {std::pair{0, "0:00"}, {5, "0:05"}, {59, "0:59"}, {75, "1:15"}, {3599, "59:59"}, {3600, "60:00"}}) {
        EXPECT_EQ(reviewElapsedText(s), q(text)) << s;
    }
    g.cursor = 120;
    g.elapsedSec = 75;
    EXPECT_EQ(reviewInfoText(g), q("120 根 · 1:15"));

    EXPECT_EQ(reviewDeadTexts(ReviewDeadReason::notFound).first, q("404 · 这一局不在了"));
    EXPECT_EQ(reviewDeadTexts(ReviewDeadReason::noId).headline, q("这个地址里没有指明是哪一局。"));
}

TEST(ReviewPageTexts, NextStepAndWhereTheExitsLead) {
    SessionView base;
    base.mode = QStringLiteral("blind_a");
    base.modeLabel = QStringLiteral("双盲A股");
    SessionView pattern = base;
    pattern.pattern = QStringLiteral("morning_star");
    SessionView emptyPattern = base;  // an empty pattern falls through to the goal
    emptyPattern.pattern = QString();
    emptyPattern.goal = QStringLiteral("always_stop");
    // The title changes only the hint. The location keeps the goal's id, since the link has to
    // name the goal and not its wording.
    SessionView titled = emptyPattern;
    titled.goalTitle = QStringLiteral("每笔都挂止损");
    SessionView strategy = base;
    strategy.strategy = SessionStrategy{QStringLiteral("s-7"), QStringLiteral("均线突破")};
    // A strategy with a name but an empty id cannot be linked to, so this game falls back to the
    // same-mode step and its name is not shown.
    SessionView blankStrategy = base;
    blankStrategy.strategy = SessionStrategy{QString(), QStringLiteral("无名")};
    // Every location starts with the mode and ends with new=1, with at most one of pat, goal or
    // strategy between them. sameMode is true only for the fallback rows, where none of the three
    // could be used.
    const struct {
        const SessionView* game;
        const char* location;
        const char* hint;
        const char* label;
        bool sameMode;
    } cases[] = {
        {&pattern, "/training?mode=blind_a&pat=morning_star&new=1", "同一类形态，换一段别的行情 —— 双盲局不会是同一段走势",
         "再练一局同样的形态", false},
        {&emptyPattern, "/training?mode=blind_a&goal=always_stop&new=1", "还是「always_stop」这个任务，换一段行情再练",
         "带同一个任务再来一局", false},
        {&titled, "/training?mode=blind_a&goal=always_stop&new=1", "还是「每笔都挂止损」这个任务，换一段行情再练",
         "带同一个任务再来一局", false},
        {&strategy, "/training?mode=blind_a&strategy=s-7&new=1", "还是「均线突破」这条战法，换一段行情再练", "按同一个战法再练一局",
         false},
        {&blankStrategy, "/training?mode=blind_a&new=1", "还是双盲A股，换一段行情再练", "同品类再来一局", true},
        {&base, "/training?mode=blind_a&new=1", "还是双盲A股，换一段行情再练", "同品类再来一局", true},
    };
    for (const auto& c : cases) {
        const ReviewNextStep step = reviewNextStep(*c.game);
        EXPECT_EQ(reviewNextLocation(step), q(c.location));
        EXPECT_EQ(step.hint, q(c.hint));
        EXPECT_EQ(step.label, q(c.label));
        EXPECT_EQ(step.sameMode, c.sameMode);
    }
    EXPECT_EQ(reviewNewGameLocation(QStringLiteral("etf")), q("/training?mode=etf&new=1"));
    EXPECT_EQ(reviewReplayLocation(QStringLiteral("g-42")), q("/training?session=g-42"));
    // An id that could not stand in a path is not opened.
    EXPECT_EQ(reviewReplayLocation(QStringLiteral("../admin")), std::nullopt);
    // An empty id is refused as well, so no link with a blank session is built.
    EXPECT_EQ(reviewReplayLocation(QString()), std::nullopt);
}

}  // namespace
}  // namespace vt
