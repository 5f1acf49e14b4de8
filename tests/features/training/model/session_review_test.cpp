/*
 * Pins how a finished session's review is read from JSON and how its hint sentences are chosen.
 * The reading tests separate parts that must be well formed from parts that are dropped when they
 * are not. The hint tests mostly skip JSON: they set fields on a SessionReview, often changing one
 * object step by step, so the order of assignments matters within a test. Getters such as inShare,
 * hasCurves and gapComparable link the two, since the sentences depend on the same fields the
 * reader fills.
 */
#include "features/training/model/review_hints.h"
#include "features/training/model/session_review.h"
#include "features/training/reading.h"

#include <QHash>

namespace vt {
namespace {

using test::readAs;
using test::readError;

// An empty object is a valid review: lists are empty, counts are 0 and optional parts are absent,
// so callers can ask for hints without checking first.
TEST(SessionReview, EmptyReplyReadsAsNothingHappened) {
    const auto r = readAs<SessionReview>("{}");
    EXPECT_TRUE(r.trips.empty() && r.openLots.empty() && r.gaps.empty() && r.tailBars.empty());
    EXPECT_EQ(r.inBars + r.outBars + r.gapTotal + r.afterQuitSide, 0);
    EXPECT_EQ(r.unit, "股");
    EXPECT_FALSE(r.bestWave || r.missedSplit || r.goal || r.lesson || r.vsUsual || r.byRule);
    // With no bars on either side there is no share, which is kept apart from a share of 0.
    EXPECT_FALSE(r.inShare());
    EXPECT_FALSE(r.gapComparable());
}

TEST(SessionReview, ReadsTripsGapsAndParts) {
    const auto r = readAs<SessionReview>(R"({
        "trips": [{"side": "short", "open_i": 3, "close_i": 9.7, "qty": 200, "exit": "stop",
                   "exit_verdict": "early", "entry_pct": 1.5, "entry_seeded": true, "cause": "x", "why": "急"}],
        "open_lots": [{"open_i": 20, "last_price": 11.2, "entry_bars": 5}],
        "in_bars": 3, "out_bars": 1, "had_short": 1, "best_wave": {"from_i": 1, "to_i": 8, "pct": 12.5},
        "missed_split": {"up_pct": 3, "can_short": "yes", "runs": 2}, "after_quit_side_pct": 1.5,
        "equity_curve": [1, 2.5], "hold_curve": "n/a", "rule_curve": null,
        "tail_bars": [{"i": 60, "o": 1, "h": 1, "l": 1, "c": 1}],
        "rule_actions": [{"i": 4, "action": "buy", "price": 10}],
        "gaps": [{"from_i": 5, "to_i": 9, "you_in": true, "impact_pct": -1.2, "kind": "early_exit", "your_i": 3,
                  "repeat": {"kind": "early_exit", "count": 2, "of": 5, "games": [{"session_id": "s0"}, 4]}}],
        "gap_total": 3, "goal": {"id": "g1", "title": "止损", "done": false},
        "lesson": "read this", "vs_usual": {"n": 8, "items": [{"key": "k", "label": "持仓", "this": 3, "usual": 5}],
                  "beat": {"this": true, "usual_n": 8.0}, "drill": {"title": "练止损", "action": {"goal": "cut"}}},
        "by_rule": {"text": "照规则能赚 3%", "return_pct": 3, "exit_kind": "stop"}})");
    ASSERT_EQ(r.trips.size(), 1u);
    const ReviewTrip& t = r.trips[0];
    EXPECT_EQ(t.side, "short");
    // Indices are cut like counts, so 9.7 becomes 9.
    EXPECT_EQ(t.closeI, 9);
    EXPECT_EQ(t.exit, "stop");
    EXPECT_EQ(t.exitLabel(), "还能拿");
    EXPECT_TRUE(t.entrySeeded);
    // An open lot can be read as an EntryJudged, which lets code that judges entries handle it
    // without knowing about exits.
    const EntryJudged& judged = r.openLots[0];
    EXPECT_EQ(judged.entryBars, 5);
    // The lot sent no side, and long is the default.
    EXPECT_EQ(r.openLots[0].side, "long");
    EXPECT_EQ(r.inShare(), 0.75);
    // 1 is not accepted as true here, but it doesn't fail the read either; the same goes for "yes"
    // in can_short.
    EXPECT_FALSE(r.hadShort);
    EXPECT_FALSE(r.missedSplit->canShort);
    // The split came without a verdict, and flat is the neutral default.
    EXPECT_EQ(r.missedSplit->verdict, "flat");
    EXPECT_EQ(r.equityCurve, (std::vector<double>{1.0, 2.5}));
    // A curve that isn't an array becomes empty, but a bad element inside a real array is an
    // error, as the next test shows.
    EXPECT_TRUE(r.holdCurve.empty());
    EXPECT_FALSE(r.hasCurves());
    EXPECT_EQ(r.tailBars[0].index, 60);
    ASSERT_TRUE(r.gaps[0].repeat);
    // The games list held an object and the number 4; the number is skipped and the rest of the
    // repeat survives.
    ASSERT_EQ(r.gaps[0].repeat->games.size(), 1u);
    EXPECT_EQ(r.gaps[0].repeat->games[0].sessionId, "s0");
    EXPECT_EQ(r.goal->done, false);
    // A lesson sent as plain text is dropped instead of failing the review. A goal sent the same
    // way is an error.
    EXPECT_FALSE(r.lesson);
    ASSERT_TRUE(r.vsUsual);
    EXPECT_TRUE(r.vsUsual->enough());
    EXPECT_EQ(r.vsUsual->thisBeat, true);
    // These two values come from the nested beat object, not from the top of vs_usual.
    EXPECT_EQ(r.vsUsual->usualN, 8);
    EXPECT_EQ(r.vsUsual->drill->action["goal"], "cut");
    EXPECT_EQ(r.byRule->text, "照规则能赚 3%");
}

TEST(SessionReview, TypeErrorsAndTolerantKeys) {
    // These keys make up the review itself, so a wrong type fails the whole reply. The tail bar
    // fails for a different reason: it has an index but no prices.
    for (const char* text : {R"({"goal": "cut"})", R"({"equity_curve": [1, "2"]})", R"({"trips": [3]})",
                             R"({"trips": [{"entry_seeded": 1}]})", R"({"gaps": [{"kind": 3}]})",
                             R"({"best_wave": []})", R"({"missed_split": "none"})", R"({"unit": 1})",
                             R"({"tail_bars": [{"i": 1}]})", R"({"after_quit_side_pct": "1"})",
                             R"({"trips": [{"cause": 1}]})", R"({"avg_exposure": true})"})
        EXPECT_TRUE(readError<SessionReview>(text)) << text;
    // These parts are extras: a fault anywhere inside one drops that part only. A text return_pct,
    // for example, removes by_rule as a whole instead of leaving it half filled.
    for (const char* text : {R"({"lesson": 3})", R"({"vs_usual": []})", R"({"vs_usual": {"items": 3}})",
                             R"({"by_rule": {"return_pct": "3"}})", R"({"gaps": [{"repeat": "again"}]})",
                             R"({"gaps": [{"repeat": {"games": "s1"}}]})"}) {
        const auto r = readAs<SessionReview>(text);
        EXPECT_FALSE(r.lesson || r.vsUsual || r.byRule) << text;
        // Only the last two texts carry a gap; there the repeat is lost but the gap can stay.
        if (!r.gaps.empty()) {
            EXPECT_FALSE(r.gaps[0].repeat) << text;
        }
    }
}

TEST(SessionReview, CurvesDecideWhatCanBeCompared) {
    // The rows show two conditions for comparing curves: at least two points and equal lengths. In
    // the third row equity has 3 points and hold has 2, so hasCurves is false, while the rule
    // curve matches equity and hasRule holds.
    struct Case {
        std::vector<double> equity, hold, rule;
        bool curves, rule_;
    } const cases[] = {
        {{1, 2}, {1, 2}, {1, 2}, true, true},
        {{1}, {1}, {1}, false, false},
        {{1, 2, 3}, {1, 2}, {1, 2, 3}, false, true},
        {{1, 2}, {1, 2}, {}, true, false},
    };
    for (const auto& c : cases) {
        SessionReview r;
        r.equityCurve = c.equity;
        r.holdCurve = c.hold;
        r.ruleCurve = c.rule;
        EXPECT_EQ(r.hasCurves(), c.curves);
        EXPECT_EQ(r.hasRule(), c.rule_);
        EXPECT_EQ(r.gapComparable(), c.curves && c.rule_);
        // The hint explains why gaps can't be shown, so it has to be empty exactly when both
        // comparisons are possible.
        EXPECT_EQ(r.gapEmptyHint().isEmpty(), !(c.curves && c.rule_));
    }
}

TEST(ReviewGap, EqualityAndHashFollowTheRepeat) {
    const auto read = [](const char* text) { return readAs<ReviewGap>(text); };
    // The values differ only in the start index of a game nested two levels down, so comparing
    // just the gap's own fields would wrongly make a and c equal.
    const auto a = read(R"({"from_i": 5, "repeat": {"kind": "k", "games": [{"session_id": "s0", "from_i": 2}]}})");
    const auto b = read(R"({"from_i": 5.0, "repeat": {"kind": "k", "games": [{"session_id": "s0", "from_i": 2}]}})");
    const auto c = read(R"({"from_i": 5, "repeat": {"kind": "k", "games": [{"session_id": "s0", "from_i": 3}]}})");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, c);
    // Unequal values may share a hash in general. For this fixed pair they are expected to differ,
    // which shows that the nested games feed the hash.
    EXPECT_NE(qHash(a), qHash(c));
    EXPECT_NE(a, read(R"({"from_i": 5})"));
}

TEST(VsUsualItem, Fmt) {
    // A counting unit is set off by a space, while a percent sign, also used when no unit is
    // given, is attached.
    EXPECT_EQ(VsUsualItem::fmt(QStringLiteral("笔"), 3.0), "3 笔");
    EXPECT_EQ(VsUsualItem::fmt(QStringLiteral("%"), 12.34), "12.3%");
    // A value this close to a whole number prints without decimals, so rounding noise doesn't
    // appear as 2.0%.
    EXPECT_EQ(VsUsualItem::fmt({}, 2.0000000001), "2%");
    // -0.25 is exact in binary and therefore a true tie. It goes away from zero to -0.3, where
    // rounding half to even would give -0.2.
    EXPECT_EQ(VsUsualItem::fmt({}, -0.25), "-0.3%");
}

TEST(DataRecipe, ReadsLooselyInside) {
    const auto parse = [](const char* text) { return DataRecipeView::fromJson(json::parse(text)); };
    const auto v = parse(R"({"data_recipe": {"ts_code": " 000001.SZ ", "digest": "abcdef0123",
        "window": {"start": "2015-01-05", "end": " 2016-03-01 ", "total_bars": 300}, "adj_anchor": "x",
        "game_digest": 5}, "consistent": true, "note": "  "})");
    ASSERT_TRUE(v.dataRecipe);
    // Text inside the recipe is trimmed. A text adjAnchor or a note of blanks counts as absent, so
    // the verdict below doesn't pick up an empty note.
    EXPECT_EQ(v.dataRecipe->tsCode, "000001.SZ");
    EXPECT_EQ(v.dataRecipe->shortDigest(), "abcdef01");
    EXPECT_EQ(v.dataRecipe->windowLabel(), "2015-01-05 ~ 2016-03-01");
    EXPECT_FALSE(v.dataRecipe->adjAnchor);
    EXPECT_FALSE(v.note);
    EXPECT_EQ(v.verdict(), "与存档一致 —— 这份数字就是当时那份");

    // A blank ts_code leaves nothing to identify the recipe by, so the whole recipe is refused; a
    // window of the wrong type costs only the window label.
    EXPECT_FALSE(DataRecipe::tryParse(json::parse(R"({"ts_code": "  ", "digest": "abc"})")));
    const auto noWindow = DataRecipe::tryParse(json::parse(R"({"ts_code": "a", "digest": "12345678", "window": 3})"));
    ASSERT_TRUE(noWindow);
    EXPECT_EQ(noWindow->shortDigest(), "12345678");
    EXPECT_FALSE(noWindow->windowLabel());

    try {
        // Leniency stops at the outermost level: a reply that isn't an object throws. FAIL is
        // reached only if nothing was thrown.
        parse("[1]");
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "数据配方：响应不是一个对象");
    }
}

TEST(DataRecipe, Verdicts) {
    const auto verdict = [](const char* text) { return DataRecipeView::fromJson(json::parse(text)).verdict(); };
    const char* recipe = R"("data_recipe": {"ts_code": "a", "digest": "d"})";
    EXPECT_EQ(verdict(R"({"note": "换过源"})"), "换过源 —— 原盘面无法完整重建");
    // Without a recipe the consistent key has no say, and the default reason takes the place of
    // the missing note.
    EXPECT_EQ(verdict(R"({"consistent": "yes"})"), "这一局没存下数据配方 —— 原盘面无法完整重建");
    // The joined string is a temporary, but it lives until the end of the full expression, so the
    // pointer stays valid while verdict parses it.
    EXPECT_EQ(verdict((std::string("{") + recipe + R"(, "consistent": false, "note": "复权变了"})").c_str()),
              "※ 复权变了");
    EXPECT_EQ(verdict((std::string("{") + recipe + R"(, "consistent": false})").c_str()),
              "※ 原始盘面已变更 —— 图与数字可能已不是当时那份");
    // A recipe without a consistent flag is a third state, neither a match nor a mismatch, and
    // gets its own sentence.
    EXPECT_EQ(verdict((std::string("{") + recipe + "}").c_str()), "配方里没有可比的那一份 —— 原盘面无法完整重建");
}

// ---- hint sentences ----

SessionReview afterQuit(int side, std::optional<QString> verdict, std::optional<QString> exitVerdict, int window = 0) {
    SessionReview r;
    // The sign is the position held at settlement: -1 is short, which makes the hint tell the user
    // to read the moves in reverse.
    r.afterQuitSide = side;
    r.afterQuitVerdict = std::move(verdict);
    r.afterQuitExitVerdict = std::move(exitVerdict);
    r.exitWindowBars = window;
    return r;
}

// The verdict on the whole stretch comes first: without it the hint says too little is left to
// judge, even when an exit verdict exists. If the two verdicts agree one is enough; if they
// differ, both are named along with the window length. An unknown exit verdict such as "x" reads
// as undecided.
TEST(ReviewHints, AfterQuit) {
    const QString early = QStringLiteral("early"), good = QStringLiteral("good");
    struct Case {
        SessionReview review;
        const char* hint;
    } const cases[] = {
        {afterQuit(0, std::nullopt, std::nullopt), "这是行情后来怎么走 —— 指不到你的哪一笔"},
        {afterQuit(-1, std::nullopt, early), "剩下这几根太少，判不出你走早没走早"},
        {afterQuit(-1, early, early), "你结算时是空单，涨跌反过来读 —— 你跑早了"},
        {afterQuit(1, good, std::nullopt), "走得是时候"},
        {afterQuit(0, QStringLiteral("flat"), std::nullopt), "这点走势分不出你走早没走早"},
        {afterQuit(0, early, good, 5),
         "走之后那 5 根是「走对了」，整段是「还能拿」：拉长看的是这只票后来怎么样，不是你那一笔走得对不对"},
        {afterQuit(0, good, QStringLiteral("x"), 3),
         "走之后那 3 根是「分不出来」，整段是「走对了」：拉长看的是这只票后来怎么样，不是你那一笔走得对不对"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.review.afterQuitHint(), QString::fromUtf8(c.hint));
}

TEST(ReviewHints, Missed) {
    SessionReview r;
    EXPECT_EQ(r.missedHint(), "");
    r.missedSplit = MissedSplit{3.456, -1.2, 2, false, QStringLiteral("both")};
    EXPECT_EQ(r.missedHint(), "让掉 +3.46%、你躲过的 -1.20% —— 分 2 段，合起来才是上面那个数");
    // Where shorting was possible, dodged falls are worded as shorts not taken, so canShort
    // changes the sentence for the same verdict.
    r.missedSplit = MissedSplit{0, 0, 0, true, QStringLiteral("dodged")};
    EXPECT_EQ(r.missedHint(), "跌的那几段也没做空");
    r.missedSplit->verdict = QStringLiteral("missed");
    EXPECT_EQ(r.missedHint(), "你让掉的");
    r.missedSplit->verdict = QStringLiteral("flat");
    EXPECT_EQ(r.missedHint(), "这点走势谈不上让掉还是躲过");
}

TEST(ReviewHints, Caught) {
    SessionReview r;
    EXPECT_EQ(r.caughtHint(), "");
    r.inBars = 30;
    // outBars is still 0, so the share is full and there was no timing to judge.
    EXPECT_EQ(r.caughtHint(), "全程在场 —— 这一局没有择时可言，成绩看方向和仓位");
    r.avgExposure = 62.5;
    // The exposure of 62.5 is shown rounded as 63. At 95 the sentence switches to fully invested
    // without a figure.
    EXPECT_EQ(r.caughtHint(), "全程在场（平均约 63% 仓位）—— 这一局没有择时可言，成绩看方向和仓位");
    r.avgExposure = 95.0;
    EXPECT_EQ(r.caughtHint(), "全程满仓 —— 这一局没有择时可言，成绩全在方向对不对");
    r.inBars = 3;
    r.outBars = 1;
    // 3 of 4 bars make 75%. The exposure set above is still 95 but plays no part once some bars
    // were spent outside.
    EXPECT_EQ(r.caughtHint(), "整段 4 根里你在场 75%");
    r.hadShort = true;
    // A short makes time in the market a poor measure, so this sentence replaces the share even
    // though the bar counts are unchanged.
    EXPECT_EQ(r.caughtHint(), "方向对了才算 —— 做空吃到下跌也是正的");
}

// Counts and indices are the server's: sums and distances of extreme ones neither wrap
// nor trap, and a share stays a share.
TEST(ReviewHints, ExtremeServerCountsAreSummedWide) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        int in, out;
        std::optional<double> share;
        const char* hint;
    };
    // The second row adds 1.0 rather than 1 so that the expected share is computed in double; kMax
    // + 1 would overflow int. Its share lies just below 1 and prints as 100%. In the third row -5
    // of 5 bars would be -1 and is held at 0. In the last one both counts are negative, so the
    // total is too, yet the share is still one half.
    const Case cases[] = {
        {kMax, kMax, 0.5, "整段 4294967294 根里你在场 50%"},
        {kMax, 1, kMax / (kMax + 1.0), "整段 2147483648 根里你在场 100%"},
        {-5, 10, 0.0, "整段 5 根里你在场 0%"},
        {kMin, kMin, 0.5, "整段 -4294967296 根里你在场 50%"},
    };
    for (const auto& c : cases) {
        SessionReview r;
        r.inBars = c.in;
        r.outBars = c.out;
        EXPECT_EQ(r.inShare(), c.share) << c.in << " " << c.out;
        EXPECT_EQ(r.caughtHint(), QString::fromUtf8(c.hint)) << c.in << " " << c.out;
    }
}

TEST(ReviewHints, GapTitleAndNote) {
    const auto withGaps = [](std::vector<double> impacts) {
        SessionReview r;
        for (double i : impacts) {
            ReviewGap g;
            g.impactPct = i;
            r.gaps.push_back(g);
        }
        return r;
    };
    EXPECT_EQ(withGaps({}).gapTitle(), "差在这几段");
    // An impact of 0 is neither a win nor a loss, so it gets the same neutral title as an empty
    // list. Only a mix of signs is called mixed.
    EXPECT_EQ(withGaps({0}).gapTitle(), "差在这几段");
    EXPECT_EQ(withGaps({1.0, -0.5, 2.0}).gapTitle(), "你和照规则不一样的几段（有赢有输）");
    EXPECT_EQ(withGaps({1.0, 0.1}).gapTitle(), "你比照规则做得好的几段");

    // One gap has no order to explain, so there is no note.
    EXPECT_EQ(withGaps({1.0}).gapNote(), "");
    auto r = withGaps({1.0, -2.0});
    r.gapTotal = 2;
    EXPECT_EQ(r.gapNote(), "按影响大小排，不是时间顺序");
    r.gapTotal = 5;
    r.gapHiddenPp = -0.4;
    // The hidden count is the server's total minus the listed gaps, 5 - 2 = 3. Their impact is a
    // net sum, which is why the text says gains and losses are not separated.
    EXPECT_EQ(r.gapNote(), "按影响大小排，不是时间顺序；共 5 段，其余 3 段没列出来，不分正负合计 -0.40pp");
}

TEST(ReviewHints, GapCause) {
    EXPECT_EQ(gapCauseHead(QStringLiteral("late_entry")), "没跟上：照规则买了，你一直空着");
    EXPECT_EQ(gapCauseHead(std::nullopt), "判不出是哪一类");
    // An unknown kind reads like a missing one, so a new server value still gives a complete
    // sentence.
    EXPECT_EQ(gapCauseHead(QStringLiteral("whatever")), "判不出是哪一类");

    ReviewGap g;
    g.fromI = 20;
    g.kind = QStringLiteral("early_exit");
    g.yourI = 12;
    // With no refI the rule did nothing in this stretch. The user's bar 12 lies before fromI, 20,
    // so the text adds that the position dates from earlier.
    EXPECT_EQ(gapCauseText(g),
              "走早了：照规则还在拿着，你先卖了 · 这一段里照规则没有动作，你这一仓是第 12 根建的（在这一段之前）");
    g.refI = 22;
    g.yourI = 20;
    g.kind = QStringLiteral("no_stop");
    // Bar 20 is the first of the stretch and counts as inside it, so the remark about an earlier
    // position is gone.
    EXPECT_EQ(gapCauseText(g), "没走：照规则出场那一刻你还亏着 · 照规则在第 22 根动手，你在第 20 根");
    // Clearing yourI while refI stays set covers the last combination: the rule acted and the user
    // did not.
    g.yourI.reset();
    EXPECT_EQ(gapCauseText(g), "没走：照规则出场那一刻你还亏着 · 照规则在第 22 根动手，这一段你没有动手");
}

}  // namespace
}  // namespace vt
