/*
 * Checks the wording and number formats of the reveal as plain functions from model data to text.
 * The cases lean on the edges: missing values, too few samples, zero, negative and non-finite
 * figures. `labels` flattens the stat items into strings so that order, value and note are
 * compared together. Several tests keep changing one object, so a later check depends on the
 * fields set before it.
 */
#include "features/training/model/catalog.h"
#include "features/training/model/session_view.h"
#include "features/training/model/train_week.h"
#include "features/training/ui/reveal_texts.h"

#include "features/training/reading.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace vt {
namespace {

// A null `date` leaves the bar undated, which is how the missing-range case is made.
KlineBar bar(const char* date) {
    KlineBar b;
    if (date) b.date = date;
    return b;
}

TEST(RevealTexts, NameAndNotes) {
    SessionView v;
    EXPECT_EQ(revealName(v), QStringLiteral("未知标的"));
    EXPECT_EQ(revealSubLine(v), QString());
    // The code stands in for the name until a display name is known.
    v.tsCode = QStringLiteral("600519.SH");
    EXPECT_EQ(revealName(v), QStringLiteral("600519.SH"));
    EXPECT_EQ(revealSubLine(v), QStringLiteral("600519.SH"));
    v.displayName = QStringLiteral("贵州茅台");
    v.bars = {bar("2019-03-04"), bar("2019-09-27")};
    EXPECT_EQ(revealName(v), QStringLiteral("贵州茅台"));
    EXPECT_EQ(revealSubLine(v), QStringLiteral("600519.SH · 2019-03-04 ~ 2019-09-27"));
    // The range needs the first bar's date. Without it the whole range is dropped, not just one
    // end.
    v.bars = {bar(nullptr), bar("2019-09-27")};
    EXPECT_EQ(revealSubLine(v), QStringLiteral("600519.SH"));

    EXPECT_FALSE(notCountedNote(v));
    v.custom = true;
    EXPECT_EQ(notCountedNote(v), QStringLiteral("指定训练，这一局不计分（不进画像、不进榜）"));
    v.replayOf = QStringLiteral("g0");  // a replayed custom game says only that it is a replay
    EXPECT_EQ(notCountedNote(v), QStringLiteral("重打局，这一局不计分（同一段行情你已经打过一次）"));

    EXPECT_TRUE(noveltyNote(QStringLiteral("unseen")).startsWith(QStringLiteral("新题资格：没见过")));
    EXPECT_TRUE(noveltyNote(QStringLiteral("seen")).startsWith(QStringLiteral("新题资格：见过")));
    // A missing value and an unknown word both read as "cannot say".
    EXPECT_TRUE(noveltyNote(std::nullopt).startsWith(QStringLiteral("新题资格：说不准")));
    EXPECT_TRUE(noveltyNote(QStringLiteral("maybe")).startsWith(QStringLiteral("新题资格：说不准")));
}

TEST(RevealTexts, DailyLines) {
    DailyQuestion q;
    // Two players are below the three a ranking needs, so the rank of 5 is not shown yet.
    q.myRank = 5;
    q.joined = 2;
    // The second argument says whether this game counted. Below three players, true gives the head
    // count, false explains why it did not count, and an empty value gives no line.
    auto t = dailyRankText(q, true);
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->pill);
    EXPECT_EQ(t->text, QStringLiteral("今天已有 2 人打了这道题 —— 排榜要 3 个人"));
    EXPECT_EQ(dailyRankText(q, false)->text, QStringLiteral("这一局没算进今日榜 —— 下过单、或者走到最后一根才算"));
    EXPECT_FALSE(dailyRankText(q, std::nullopt));
    // With three players the rank appears even when it is unknown whether the game counted. "5 /
    // 3" shows that the rank is printed as given, without a check against the number of players.
    q.joined = 3;
    t = dailyRankText(q, std::nullopt);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->pill);
    EXPECT_EQ(t->text, QStringLiteral("今日第 5 / 3"));
    EXPECT_EQ(dailyNudgeText(std::nullopt), QStringLiteral("今天还有一道全网同一题"));
    EXPECT_EQ(dailyNudgeText(0), QStringLiteral("今天还有一道全网同一题"));
    EXPECT_EQ(dailyNudgeText(60), QStringLiteral("今天还有一道全网同一题（60 根）"));
}

TEST(RevealTexts, StandingGoal) {
    EXPECT_EQ(standingGoalLine(std::nullopt), QStringLiteral("接下来每一局都会带上这个任务"));
    // A record of all zeros reads the same as no record.
    EXPECT_EQ(standingGoalLine(StandingGoalRecord{0, 0, 0}), QStringLiteral("接下来每一局都会带上这个任务"));
    EXPECT_EQ(standingGoalLine(StandingGoalRecord{3, 4, 2}), QStringLiteral("最近 4 局做到 3 局"));
    // This record switches from the tally to the streak wording, which {3, 4, 2} did not reach.
    EXPECT_EQ(standingGoalLine(StandingGoalRecord{5, 6, 5}), QStringLiteral("连着做到 5 局了 —— 要不要换一件练？"));
}

// The flag is set apart from the two returns, so a case can make them disagree.
Scorecard score(double r, std::optional<double> b, std::optional<bool> beat) {
    Scorecard s;
    s.returnPct = r;
    s.benchmarkReturnPct = b;
    s.beatBenchmark = beat;
    return s;
}

TEST(RevealTexts, VerdictAgainstHolding) {
    // The tag follows the flag, not the figures: 2 against 3 with the flag true still counts as
    // beating. The sentence takes its gap from the figures, so -2 against -5 is 3.00 points. Gain
    // or loss wording goes by the player's own return, and 0 gets the loss wording. If the
    // benchmark or the flag is missing, there is no comparison.
    const struct {
        Scorecard s;
        const char* headline;
        const char* tag;
        const char* sentence;
    } cases[] = {
        {score(-2, -5, true), "-2.00%", "跑赢一直拿着", "同期买入并持有 -5.00%，你少亏 3.00 个百分点"},
        {score(1, 4, false), "+1.00%", "跑输一直拿着", "同期买入并持有 +4.00%，你少赚 3.00 个百分点"},
        {score(0, 0, false), "+0.00%", "跑输一直拿着", "同期买入并持有 +0.00%，你少亏 0.00 个百分点"},
        {score(2, 3, true), "+2.00%", "跑赢一直拿着", "同期买入并持有 +3.00%，你少赚 1.00 个百分点"},
        {score(5, 3.2, true), "+5.00%", "跑赢一直拿着", "同期买入并持有 +3.20%，你多赚 1.80 个百分点"},
        {score(-6, -1, false), "-6.00%", "跑输一直拿着", "同期买入并持有 -1.00%，你多亏 5.00 个百分点"},
        {score(3, std::nullopt, true), "+3.00%", "无对照", "这一局没有可比的「一直拿着」区间，基准算不出"},
        {score(3, 1, std::nullopt), "+3.00%", "无对照", "这一局没有可比的「一直拿着」区间，基准算不出"},
    };
    for (const auto& c : cases) {
        const VerdictTexts t = verdictTexts(c.s);
        EXPECT_EQ(t.headline, QString::fromUtf8(c.headline));
        EXPECT_EQ(t.tag, QString::fromUtf8(c.tag));
        EXPECT_EQ(t.sentence, QString::fromUtf8(c.sentence)) << c.s.returnPct;
    }
}

// Writes each item as label=value, with "/note" added only when there is a note.
QStringList labels(const std::vector<StatItem>& items) {
    QStringList out;
    for (const auto& i : items) out << i.label + QStringLiteral("=") + i.value + (i.note ? QStringLiteral("/") + *i.note : QString());
    return out;
}

TEST(RevealTexts, ScoreItems) {
    Scorecard s;
    s.returnPct = 1.5;
    s.maxDrawdownPct = -4.2;
    s.openCount = 3;
    s.holdingRate = 40;
    s.holdingDays = 12;
    s.lookDays = 18;
    s.heavyRate = 10;
    s.heavyDays = 3;
    s.totalFee = 31.6;
    // No time item for 0 seconds and no liquidation item, which leaves nine. Without round trips,
    // win rate and profit factor are bare dashes, and the fee of 31.6 is rounded to 32.
    EXPECT_EQ(labels(revealStatItems(s, QStringLiteral("天"), 0)),
              (QStringList{QStringLiteral("最大回撤=-4.20%"), QStringLiteral("开仓次数=3"), QStringLiteral("完整回合=0"),
                           QStringLiteral("回合胜率=—"), QStringLiteral("盈亏比=—"), QStringLiteral("持仓率=40%/12 天"),
                           QStringLiteral("观望天数=18 天"), QStringLiteral("重仓率=10%/3 天"), QStringLiteral("手续费=32/元")}));

    s.benchmarkDrawdownPct = -8;
    s.roundTrips = 4;
    s.winTrips = 3;
    s.profitFactor = 2.5;
    s.feePct = 0.3;
    s.liquidationCount = 1;
    s.busted = true;
    auto items = labels(revealStatItems(s, QStringLiteral("天"), 75));
    // The nine from before, plus the time in front and the liquidation at the end. The time item
    // moves the others up by one index.
    EXPECT_EQ(items.size(), 11);
    EXPECT_EQ(items[0], QStringLiteral("用时=1:15"));
    EXPECT_EQ(items[1], QStringLiteral("最大回撤=-4.20%/一直拿着 -8.00%"));
    // Four round trips are below the five needed for a rate, so the wins are shown as a count.
    EXPECT_EQ(items[4], QStringLiteral("回合胜率=赢 3 / 4/5 个回合起才说得上胜率"));
    EXPECT_EQ(items[5], QStringLiteral("盈亏比=2.50/5 个回合起才说得上"));
    EXPECT_EQ(items[9], QStringLiteral("手续费=32/元 · 占本金 0.30%"));
    EXPECT_EQ(items[10], QStringLiteral("强平=1 次/爆仓"));

    s.roundTrips = 5;
    s.winRate = 60;
    // The bounds are fractions, so 0.231 and 0.882 become 23~88%, while `winRate` is already a
    // percentage.
    s.winRateLo = 0.231;
    s.winRateHi = 0.882;
    s.profitFactor = 12.4;
    // Adding the fee share of 0.30 to the return of 1.50 gives the 1.80% named in the fee note.
    s.feeFlipped = true;
    // With 0 seconds the time item is gone again, so each index is one lower than in the block
    // above.
    items = labels(revealStatItems(s, QStringLiteral("天"), 0));
    EXPECT_EQ(items[3], QStringLiteral("回合胜率=60%/5 个回合 · 23~88%"));
    EXPECT_EQ(items[4], QStringLiteral("盈亏比=12/赚的总额 ÷ 亏的总额"));
    EXPECT_EQ(items[8], QStringLiteral("手续费=32/元 · 不收它本来赚 1.80%"));
    // A factor of -1 stands for having no losses and 0 for having no wins; both get words in place
    // of a number.
    s.profitFactor = -1;
    EXPECT_EQ(labels(revealStatItems(s, QStringLiteral("天"), 0))[4], QStringLiteral("盈亏比=无亏损/赚的总额 ÷ 亏的总额"));
    s.profitFactor = 0;
    EXPECT_EQ(labels(revealStatItems(s, QStringLiteral("天"), 0))[4], QStringLiteral("盈亏比=无盈利/赚的总额 ÷ 亏的总额"));
}

// A figure that is not a finite number shows "—" alone: never "nan", "inf" or "—%".
TEST(RevealTexts, FiguresThatAreNotFiniteShowADash) {
    // Static, so the lambdas in the table can use these with an empty capture list.
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    static constexpr double inf = std::numeric_limits<double>::infinity();
    // Six round trips clear the minimum of five, so the notes about too few trips stay out of the
    // expected strings.
    Scorecard base;
    base.roundTrips = 6;
    base.winTrips = 4;
    base.winRate = 66;
    base.profitFactor = 1.5;
    // Each case spoils its figures on a fresh copy of the base. One bad bound drops the whole
    // win-rate interval, even if the other is finite. A bad own drawdown loses its note, but a bad
    // benchmark drawdown keeps the note with a dash in it.
    const struct {
        std::function<void(Scorecard&)> set;
        const char* label;
        const char* shown;  // label=value/note as the items list writes them
    } cases[] = {
        {[](Scorecard& s) { s.profitFactor = nan; }, "盈亏比", "盈亏比=—/赚的总额 ÷ 亏的总额"},
        {[](Scorecard& s) { s.profitFactor = inf; }, "盈亏比", "盈亏比=—/赚的总额 ÷ 亏的总额"},
        {[](Scorecard& s) { s.profitFactor = -inf; }, "盈亏比", "盈亏比=—/赚的总额 ÷ 亏的总额"},
        {[](Scorecard& s) { s.winRate = nan; }, "回合胜率", "回合胜率=—/6 个回合"},
        {[](Scorecard& s) { s.winRateLo = nan, s.winRateHi = 0.8; }, "回合胜率", "回合胜率=66%/6 个回合"},
        {[](Scorecard& s) { s.maxDrawdownPct = -inf; }, "最大回撤", "最大回撤=—"},
        {[](Scorecard& s) { s.benchmarkDrawdownPct = -inf; }, "最大回撤", "最大回撤=0.00%/一直拿着 —"},
        {[](Scorecard& s) { s.holdingRate = nan; }, "持仓率", "持仓率=—/0 天"},
        {[](Scorecard& s) { s.heavyRate = inf; }, "重仓率", "重仓率=—/0 天"},
        {[](Scorecard& s) { s.totalFee = nan, s.feePct = inf; }, "手续费", "手续费=—/元 · 占本金 —"},
    };
    for (const auto& c : cases) {
        Scorecard s = base;
        c.set(s);
        bool found = false;
        for (const QString& item : labels(revealStatItems(s, QStringLiteral("天"), 0))) {
            // The "=" is part of the match, so a label that merely begins the same way is not
            // taken.
            if (!item.startsWith(QString::fromUtf8(c.label) + QLatin1Char('='))) continue;
            EXPECT_EQ(item, QString::fromUtf8(c.shown));
            found = true;
        }
        // Without this a case would pass when its item is missing from the list.
        EXPECT_TRUE(found) << c.label;
    }
    Scorecard s;
    s.returnPct = nan;
    s.benchmarkReturnPct = inf;
    s.beatBenchmark = false;
    EXPECT_EQ(verdictTexts(s).headline, QStringLiteral("—"));
    EXPECT_EQ(verdictTexts(s).tag, QStringLiteral("无对照"));
    // The headline recovers once the own return is finite, but the infinite benchmark still rules
    // out a comparison.
    s.returnPct = 2;
    EXPECT_EQ(verdictTexts(s).headline, QStringLiteral("+2.00%"));
    EXPECT_EQ(verdictTexts(s).sentence, QStringLiteral("这一局没有可比的「一直拿着」区间，基准算不出"));
}

TEST(RevealTexts, ElapsedFactorAndRows) {
    EXPECT_EQ(formatElapsed(5), QStringLiteral("0:05"));
    EXPECT_EQ(formatElapsed(75), QStringLiteral("1:15"));
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Minutes are padded only when there is an
    // hour, and negative time is shown as zero.
    EXPECT_EQ(formatElapsed(3725), QStringLiteral("1:02:05"));
    EXPECT_EQ(formatElapsed(-3), QStringLiteral("0:00"));
    EXPECT_EQ(formatProfitFactor(2.5), QStringLiteral("2.50"));
    EXPECT_EQ(formatProfitFactor(12.4), QStringLiteral("12"));
    // It uses as few rows as fit the limit and puts the surplus in the first ones: 10 at 4 per row
    // needs three rows, so 4, 3, 3.
    EXPECT_EQ(balancedRows(10, 4), (std::vector<int>{4, 3, 3}));
    EXPECT_EQ(balancedRows(11, 4), (std::vector<int>{4, 4, 3}));
    EXPECT_EQ(balancedRows(9, 4), (std::vector<int>{3, 3, 3}));
    // Four rows are needed here: two in each leaves two over, which go to the first two rows.
    EXPECT_EQ(balancedRows(10, 3), (std::vector<int>{3, 3, 2, 2}));
    EXPECT_TRUE(balancedRows(0, 3).empty());
    EXPECT_EQ(scoreGridPerRow(300, 1), 2);
    EXPECT_EQ(scoreGridPerRow(1000, 1), 4);
    // Even a width too small for the grid gives one column, never zero.
    EXPECT_EQ(scoreGridPerRow(40, 1), 1);
}

}  // namespace
}  // namespace vt
