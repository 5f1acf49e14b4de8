/*
 * Checks the wording of the review and the choice of its blocks with plain values, without widgets
 * or a server. Curves and an optional score first become one set of figures, and the legend, the
 * verdict and the accessible text are all written from that set, so they agree with each other.
 * The comparison with the previous game works on two small records, one per game, which the
 * helpers here build in the same argument order. The last test feeds the block planner with
 * whatever has loaded so far and compares the whole ordered list. No test depends on another.
 */
#include "features/training/model/session_review.h"
#include "features/training/model/session_view.h"
#include "features/training/ui/review_plan.h"
#include "features/training/ui/review_texts.h"

#include "features/training/reading.h"

#include <gtest/gtest.h>

#include <limits>

namespace vt {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A difference smaller than 0.5 in either direction is a tie, and exactly 0.5 is not. 0.499 would
// print as 0.50 and is still a tie. NaN counts neither as a tie nor as more, so it gets the "少"
// wording with a dash for its number.
TEST(ReviewTexts, EquityClauseTiesBelowHalfAPoint) {
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {0, "你和照规则打平"},
        {0.3, "你和照规则打平"},
        {-0.3, "你和照规则打平"},
        {0.499, "你和照规则打平"},  // the unrounded difference decides
        {0.5, "你比照规则多 0.50 个百分点"},
        {-0.5, "你比照规则少 0.50 个百分点"},
        {12.345, "你比照规则多 12.35 个百分点"},
        {kNaN, "你比照规则少 — 个百分点"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(equityClause(QStringLiteral("你"), QStringLiteral("照规则"), c.x), QString::fromUtf8(c.text)) << c.x;
}

// Sets the three returns, all in percent, and leaves the rest of the scorecard at its defaults. An
// empty optional stands for a figure the score lacks.
Scorecard score(double r, std::optional<double> b, std::optional<double> rule) {
    Scorecard s;
    s.returnPct = r;
    s.benchmarkReturnPct = b;
    s.ruleReturnPct = rule;
    return s;
}

// A curve starts at 1, so its return is the last point minus 1, in percent: 1.05 gives +5.00%. The
// split adds up: 5 - 2 = 3 points over holding, made of 5 - (-1) = 6 over the rule and -1 - 2 = -3
// for the rule against holding.
TEST(ReviewTexts, EquityFiguresVerdictAndAccessibleText) {
    const std::vector<double> eq{1, 1.05}, hold{1, 1.02}, rule{1, 0.99};
    const struct {
        std::vector<double> rule;
        // In the second case the score's 4 replaces the curve's 5, while holding has no score
        // figure and stays at 2. That leaves 2 points over holding: 0.2 against the rule, a tie,
        // and 1.8 for the rule over holding.
        std::optional<Scorecard> score;
        const char* keys;  // you / hold / rule legend texts
        // The verdict uses the same half-point limit: 0 against 0.3 is a tie, while -2 against
        // -2.5 is exactly 0.5 and is spelled out. Without a rule figure the part that splits the
        // difference is left off.
        const char* verdict;
        const char* curveText;
    } cases[] = {
        // No score: every figure from the last point of its curve.
        {rule, std::nullopt, "你 +5.00%|一直拿着 +2.00%|照规则 -1.00%",
         "比「一直拿着」多 3.00 个百分点。拆开：你比照规则多 6.00 个百分点，照规则比「一直拿着」少 3.00 个百分点。",
         "你 +5.00%、一直拿着 +2.00%、照规则 -1.00%。"},
        // The score's figures win where it has them; hold falls back to its curve.
        {rule, score(4, std::nullopt, 3.8), "你 +4.00%|一直拿着 +2.00%|照规则 +3.80%",
         "比「一直拿着」多 2.00 个百分点。拆开：你和照规则打平，照规则比「一直拿着」多 1.80 个百分点。",
         "你 +4.00%、一直拿着 +2.00%、照规则 +3.80%。"},
        // A rule line of another length, or a single point: no rule anywhere.
        {{1, 0.99, 0.98}, score(0, 0.3, 1), "你 +0.00%|一直拿着 +0.30%", "和「一直拿着」打平。", "你 +0.00%、一直拿着 +0.30%。"},
        {{1}, std::nullopt, "你 +5.00%|一直拿着 +2.00%", "比「一直拿着」多 3.00 个百分点。", "你 +5.00%、一直拿着 +2.00%。"},
        {{}, score(-2, -2.5, std::nullopt), "你 -2.00%|一直拿着 -2.50%", "比「一直拿着」多 0.50 个百分点。",
         "你 -2.00%、一直拿着 -2.50%。"},
    };
    for (const auto& c : cases) {
        // A null score pointer means no score. A rule curve that does not match the other two in
        // length removes the rule figure even when the score has one, as in the third case.
        const EquityFigures f = equityFigures(eq, hold, c.rule, c.score ? &*c.score : nullptr);
        QStringList keys{equityKeyText(QStringLiteral("你"), f.you), equityKeyText(QStringLiteral("一直拿着"), f.hold)};
        if (f.rule) keys << equityKeyText(QStringLiteral("照规则"), *f.rule);
        EXPECT_EQ(keys.join(QLatin1Char('|')), QString::fromUtf8(c.keys));
        EXPECT_EQ(equityVerdict(f), QString::fromUtf8(c.verdict));
        EXPECT_EQ(equityCurveText(f), QString::fromUtf8(c.curveText));
    }
    // A last point of 1.0 is a return of 0, written with its plus sign.
    EXPECT_EQ(equityFigures({1, 1}, {1, 1}, {}, nullptr).you, 0);
    EXPECT_EQ(equityKeyText(QStringLiteral("你"), 0), QStringLiteral("你 +0.00%"));
    // A figure that is not a number is written as a dash without a percent sign.
    EXPECT_EQ(equityKeyText(QStringLiteral("你"), kNaN), QStringLiteral("你 —"));
}

// Argument order is return, openings, drawdown, played bars, the same as in the helper for the
// current game, so a table row can be read pair by pair.
TrainPrev prev(std::optional<double> r, std::optional<int> opens, std::optional<double> dd, std::optional<int> bars,
               std::optional<QString> note = std::nullopt) {
    TrainPrev p;
    p.returnPct = r;
    p.openCount = opens;
    p.maxDrawdownPct = dd;
    p.playedBars = bars;
    p.note = std::move(note);
    return p;
}

PrevNow now(std::optional<double> r, std::optional<int> opens, std::optional<double> dd, std::optional<int> bars) {
    return PrevNow{r, opens, dd, bars};
}

// The two flags stand for return and drawdown. They are set when both games have a known and equal
// number of played bars and the two figures are numbers that differ. For the return the higher one
// is better; for the drawdown the smaller size is.
TEST(ReviewTexts, PreviousGameIsJudgedOnlyAtTheSameLength) {
    const struct {
        TrainPrev before;
        PrevNow after;
        PrevBetter better;
        const char* window;
    } cases[] = {
        {prev(1, 2, -12, 80), now(3, 1, -8, 80), {true, true}, "同一段行情"},
        {prev(3, 2, -12, 80), now(1, 1, 8, 80), {false, true}, "同一段行情"},  // 8 and −12 count by size
        {prev(1, 2, -5, 80), now(1, 1, -5, 80), {std::nullopt, std::nullopt}, "同一段行情"},  // equal: not judged
        {prev(1, 2, -12, 120), now(3, 1, -8, 80), {}, "上次打了 120 根、这次 80 根，长度不同"},
        {prev(1, 2, -12, std::nullopt), now(3, 1, -8, 80), {}, "判不出是不是打了同样长"},
        {prev(1, 2, -12, 80), now(std::nullopt, std::nullopt, std::nullopt, std::nullopt), {}, "判不出是不是打了同样长"},
        {prev(kNaN, 2, -12, 80), now(3, 1, kNaN, 80), {}, "同一段行情"},  // not a number: not judged
    };
    // The rows have no names, so the index is printed to tell which one failed.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(prevBetterOf(c.before, c.after), c.better) << i;
        // The note depends on played bars alone. In the last row both lengths are 80, so it still
        // reads as the same stretch although neither figure could be judged.
        EXPECT_EQ(prevWindowNote(c.before, c.after), QString::fromUtf8(c.window)) << i;
    }
}

TEST(ReviewTexts, PreviousGameRows) {
    // Rows only for figures either game has; the missing side reads "—".
    EXPECT_EQ(prevRows(prev(std::nullopt, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("止损")),
                       now(-3.2, 4, std::nullopt, 90)),
              (std::vector<PrevRow>{{QStringLiteral("收益"), QStringLiteral("—"), QStringLiteral("-3.20%"), std::nullopt},
                                    {QStringLiteral("开仓"), QStringLiteral("—"), QStringLiteral("4 次"), std::nullopt}}));
    // The return fell from 3.2 to 0, so its flag is false; the drawdown shrank from 12.5 to 8, so
    // its flag is true. The number of openings is shown without a judgement, since more or fewer
    // is not better in itself.
    EXPECT_EQ(prevRows(prev(3.2, 1, -12.5, 80), now(0, 2, -8, 80)),
              (std::vector<PrevRow>{{QStringLiteral("收益"), QStringLiteral("+3.20%"), QStringLiteral("+0.00%"), false},
                                    {QStringLiteral("开仓"), QStringLiteral("1 次"), QStringLiteral("2 次"), std::nullopt},
                                    {QStringLiteral("最大回撤"), QStringLiteral("-12.50%"), QStringLiteral("-8.00%"), true}}));
    // Played bars get no row of their own: with 80 known on both sides and nothing else, the list
    // is empty.
    EXPECT_TRUE(prevRows(prev(std::nullopt, std::nullopt, std::nullopt, 80), now(std::nullopt, std::nullopt, std::nullopt, 80)).empty());
    EXPECT_EQ(prevTimes(std::nullopt), QStringLiteral("—"));

    // Played bars come from the score only from 1 up.
    Scorecard s;
    s.returnPct = 1;
    s.openCount = 2;
    s.maxDrawdownPct = -3;
    s.playedBars = 0;
    // A score with 0 played bars gives an unknown length, not a length of 0, so such a game can't
    // match another one by length.
    EXPECT_EQ(PrevNow::of(&s), now(1, 2, -3, std::nullopt));
    s.playedBars = 40;
    EXPECT_EQ(PrevNow::of(&s), now(1, 2, -3, 40));
    // No score at all gives a record with all four figures empty.
    EXPECT_EQ(PrevNow::of(nullptr), now(std::nullopt, std::nullopt, std::nullopt, std::nullopt));
}

TEST(ReviewTexts, HoldingLineGoalWordAndNoteStatus) {
    SessionView v;
    v.barUnit = QStringLiteral("天");
    // Without a score there is no line, rather than a line with empty figures.
    EXPECT_FALSE(holdingLine(v));
    Scorecard s;
    s.playedBars = 0;
    s.holdingRate = 42.4;
    v.score = s;
    EXPECT_FALSE(holdingLine(v));  // nothing played
    v.score->playedBars = 30;
    // The rate is rounded to a whole percent, 42.4 to 42. With holdingDays still at its default
    // the second half reads as never having held, whatever the rate says.
    EXPECT_EQ(holdingLine(v), QStringLiteral("持仓率 42% · 全程空仓"));
    v.score->holdingDays = 12;
    v.barUnit = QStringLiteral("根");
    // The unit after the count comes from the session's barUnit, so the same 12 would read as days
    // for a game played in days.
    EXPECT_EQ(holdingLine(v), QStringLiteral("持仓率 42% · 持了 12 根"));

    EXPECT_EQ(goalVerdictWord(true), QStringLiteral("做到了"));
    EXPECT_EQ(goalVerdictWord(false), QStringLiteral("没做到"));
    // An empty optional is a third answer, not a failure: the goal could not be judged.
    EXPECT_EQ(goalVerdictWord(std::nullopt), QStringLiteral("判不了"));

    // An error wins over a saved text. An empty optional in saved means nothing was saved and
    // shows no status, while an optional holding an empty string means the note was cleared.
    const struct {
        std::optional<QString> error, saved;
        std::optional<NoteStatus> status;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, QStringLiteral("止损要挂"), NoteStatus{QStringLiteral("记下了"), false}},
        {std::nullopt, QString(), NoteStatus{QStringLiteral("已清掉"), false}},
        {QStringLiteral("没存上，再试一次"), QStringLiteral("止损要挂"), NoteStatus{QStringLiteral("没存上，再试一次"), true}},
    };
    for (const auto& c : cases) EXPECT_EQ(noteStatus(c.error, c.saved), c.status);
    // The flag selects the message for an expired login; otherwise the text invites another try.
    EXPECT_EQ(noteSaveFailure(true), QStringLiteral("登录已失效，重新登录后再记"));
    EXPECT_EQ(noteSaveFailure(false), QStringLiteral("没存上，再试一次"));
    EXPECT_EQ(notePinFailure(true), QStringLiteral("登录已失效，重新登录后再钉"));
    EXPECT_EQ(notePinFailure(false), QStringLiteral("没成功，再试一次"));
    // The server counts characters, not UTF-16 units.
    EXPECT_EQ(noteLength(QStringLiteral("止损")), 2);
    // The four escaped bytes are one character outside the basic plane, which a QString stores as
    // two units. size() would give 3 for this text; the count here must be 2.
    EXPECT_EQ(noteLength(QString::fromUtf8("涨\xF0\x9F\x93\x88")), 2);
}

// The blocks of the review, in order, for what has loaded.
TEST(ReviewPlan, BlocksFollowWhatHasLoaded) {
    using B = ReviewBlock;
    SessionReview bare;
    SessionReview curves;
    curves.equityCurve = {1, 1.1};
    curves.holdCurve = {1, 1.05};
    // Copied from curves, so this review has both a goal and comparable curves.
    SessionReview goal = curves;
    goal.goal = ReviewGoal{QStringLiteral("每笔都挂止损"), true, {}};

    SessionView plain;
    SessionView full;
    // An empty scorecard is enough for the verdict block: what counts is that a score is present,
    // not what is in it.
    full.score = Scorecard{};
    full.replayOf = QStringLiteral("g0");
    full.prev = TrainPrev{};
    // The blanks around the text do not stop this note from being recalled when showNote is on.
    full.note = QStringLiteral("  止损要挂 ");
    SessionView custom;
    custom.custom = true;
    SessionView blankNote;
    blankNote.note = QStringLiteral("   ");

    // A null pointer means that part has not loaded. Without a review the heading stands alone,
    // even with a full record, a note and a chart at hand. The two rows with goal and full differ
    // in showNote and thus in the recall block, which comes after the verdict and before the goal.
    const struct {
        const SessionReview* review;
        const SessionView* record;
        bool showNote, hasChart;
        std::vector<B> blocks;
    } cases[] = {
        {nullptr, &full, true, true, {B::heading}},
        {&bare, nullptr, false, false, {B::heading}},
        {&bare, nullptr, false, true, {B::heading, B::curves}},     // the page's chart alone
        {&curves, nullptr, false, false, {B::heading, B::curves}},  // before the game record arrives
        {&goal, &plain, false, false, {B::heading, B::goalVerdict, B::curves}},
        {&goal, &full, false, false, {B::heading, B::notCounted, B::verdict, B::goalVerdict, B::prevCompare, B::curves}},
        {&goal, &full, true, false,
         {B::heading, B::notCounted, B::verdict, B::noteRecall, B::goalVerdict, B::prevCompare, B::curves}},
        {&bare, &custom, true, false, {B::heading, B::notCounted}},
        {&bare, &blankNote, true, false, {B::heading}},  // a note of blanks is no note
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // Whole lists are compared, so a block in the wrong place fails just like a missing one.
        EXPECT_EQ(reviewBlocks({c.review, c.record, c.showNote, c.hasChart}), c.blocks) << i;
    }
}

}  // namespace
}  // namespace vt
