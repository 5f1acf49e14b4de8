/*
 * Feeds small JSON replies to the training catalogue models and pins what comes out: a value, a
 * default or an error. readAs turns text into a model, while readError yields the message of a
 * failed read, so accepted and refused input can be compared side by side. The line between the
 * two is the main subject: some wrongly typed keys fall back to a default or drop an optional
 * part, others fail the whole read. The verdict tests also fill a PatternVerdict by hand and
 * compare the Chinese tags and sentences it builds.
 */
#include "features/training/model/catalog.h"
#include "features/training/reading.h"

#include <cmath>

namespace vt {
namespace {

using test::readAs;
using test::readError;

TEST(TrainPattern, DefaultsAndLenientKeys) {
    // Each key here is present but unusable, and none fails the read: a blank unit trims to empty,
    // a boolean side is not an exit, and a verdict that is no object counts as absent.
    const auto p = readAs<TrainPattern>(R"({"unit": "  ", "side": true, "verdict": "soon"})");
    EXPECT_EQ(p.id, "");
    EXPECT_EQ(p.poolSize, 0);
    EXPECT_EQ(p.unit, "");
    EXPECT_FALSE(p.ready);
    // trainable is the flag that defaults to true, so a reply without the key leaves the pattern
    // open for training, while ready has to be sent.
    EXPECT_TRUE(p.trainable);
    EXPECT_FALSE(p.verdict);
    EXPECT_FALSE(p.isExit());

    const auto q = readAs<TrainPattern>(R"({"id": "w_bottom", "name": "W底", "pool_size": 120.7,
        "unit": " 段 ", "ready": true, "trainable": false, "side": "exit",
        "verdict": {"edge_local_pp": 1, "edge_local_t": 2.5}})");
    // A fractional count is cut, not rounded: 120.7 becomes 120.
    EXPECT_EQ(q.poolSize, 120);
    EXPECT_EQ(q.unit, "段");
    EXPECT_TRUE(q.isExit());
    ASSERT_TRUE(q.verdict);
    EXPECT_EQ(q.verdict->direction(), 1);
}

TEST(TrainPattern, WrongTypesFail) {
    // unit is strict about its type although side is not. A verdict object that has both edges is
    // strict too: a string or array in either one fails the read instead of dropping the verdict.
    for (const char* text : {R"({"id": 1})", R"({"pool_size": "3"})", R"({"ready": "true"})",
                             R"({"unit": 5})", R"({"verdict": {"edge_local_pp": "1", "edge_local_t": 2}})",
                             R"({"verdict": {"edge_local_pp": 1, "edge_local_t": []}})"}) {
        EXPECT_TRUE(readError<TrainPattern>(text)) << text;
    }
}

TEST(PatternVerdict, NeedsBothEdgesAndToleratesTheRest) {
    const auto read = [](const char* text) {
        const json::Json doc = json::parse(text);
        return PatternVerdict::tryFrom(json::Value(doc, "verdict"));
    };
    // One edge without the other gives no verdict and no error, and so does an array in place of
    // the object.
    EXPECT_FALSE(read(R"({"edge_local_pp": 1.2})"));
    EXPECT_FALSE(read(R"([1, 2])"));
    const auto v = read(R"({"edge_local_pp": 1, "edge_local_t": 3, "n_trades": "many", "market": 7,
                            "run_up_pct": 2, "measured_at": 20240101})");
    ASSERT_TRUE(v);
    // With both edges present, the secondary fields can't spoil the verdict: a text count becomes
    // 0, a numeric market is absent and a numeric date is empty.
    EXPECT_EQ(v->nTrades, 0);
    EXPECT_FALSE(v->market);
    EXPECT_EQ(v->measuredAt, "");
}

// One row gives an edge in points and its t value, then the direction and the four texts expected
// for the entry and exit readings of the same numbers.
struct VerdictCase {
    double pp, t;
    int direction;
    const char* entryTag;
    const char* exitTag;
    const char* entryLine;
    const char* exitLine;
};

TEST(PatternVerdict, TagsAndLines) {
    // The rows sit around the limit of 2 for the size of t: 2.0 counts as significant and 1.99
    // does not, though the sentence prints both as 2.0, so the decision uses the unrounded value.
    // When the direction is clear the words carry the sign and -0.5 prints as 0.50; when it isn't,
    // the sign stays, as in -0.30.
    const VerdictCase cases[] = {
        {1.234, 2.0, 1, "回测跑赢", "回测该拿", "回测：剥掉择时后每笔多赚 1.23 个点（t=2.0）",
         "回测：这根之后不卖、再拿 5 根，每笔比随机多赚 1.23 个点（t=2.0）—— 信号偏假，该拿"},
        {-0.5, -2.5, -1, "回测跑输", "回测该卖", "回测：剥掉择时后每笔少赚 0.50 个点（t=-2.5）",
         "回测：这根之后不卖、再拿 5 根，每笔比随机少赚 0.50 个点（t=-2.5）—— 该卖"},
        {-0.3, 1.99, 0, "分不出", "分不出", "回测：跟同期随机入场分不出差别（-0.30 个点，t=2.0）",
         "回测：这根之后不卖、再拿 5 根，跟同期随机分不出差别（-0.30 个点，t=2.0）"},
    };
    for (const auto& c : cases) {
        PatternVerdict v;
        v.edgeLocalPp = c.pp;
        v.edgeLocalT = c.t;
        v.holdBars = 5;
        EXPECT_EQ(v.direction(), c.direction) << c.pp;
        EXPECT_EQ(v.tagFor(false), QString::fromUtf8(c.entryTag));
        EXPECT_EQ(v.tagFor(true), QString::fromUtf8(c.exitTag));
        EXPECT_EQ(v.lineFor(false), QString::fromUtf8(c.entryLine));
        EXPECT_EQ(v.lineFor(true), QString::fromUtf8(c.exitLine));
    }
    // A comparison with NaN is false, so the limit must be written as a test that t has to pass.
    // Negating "below 2" would let NaN through as significant.
    PatternVerdict nan;
    nan.edgeLocalT = std::nan("");
    EXPECT_FALSE(nan.significant());
}

TEST(PatternVerdict, RulerLine) {
    PatternVerdict v;
    v.yearFrom = 2015;
    v.universeN = 300;
    v.holdBars = 5;
    v.nTrades = 1200;
    v.measuredAt = QStringLiteral("2024-05-01");
    v.market = QStringLiteral("   ");
    // A market of blanks is left out together with its separator, so no empty slot shows between
    // the year and the universe size.
    EXPECT_EQ(v.rulerLine(), "2015 年起 · 300 只 · 持 5 根 · 1200 笔 · 2024-05-01");
    v.market = QStringLiteral("沪深");
    v.measuredAt.clear();
    // An empty measuredAt keeps its separator, which is why this line ends in a dot and a space.
    EXPECT_EQ(v.rulerLine(), "2015 年起 · 沪深 · 300 只 · 持 5 根 · 1200 笔 · ");
}

TEST(DailyQuestion, ReadsBoardAndToleratesStreak) {
    const auto q = readAs<DailyQuestion>(R"({"day": "2024-05-01", "mode": "blind_a", "mode_label": "A股盲盒",
        "play_bars": 60.0, "played": true, "session_id": "s1", "my_rank": 3,
        "board": [{"rank": 1, "nickname": "阿木", "excess_pct": 3.5, "is_me": false}, {}],
        "joined": 42, "streak": {"days": 4.9, "played_today": true}})");
    EXPECT_EQ(q.mode, "blind_a");
    EXPECT_EQ(q.playBars, 60);
    EXPECT_EQ(q.myRank, 3);
    ASSERT_EQ(q.board.size(), 2u);
    EXPECT_EQ(q.board[0].nickname, "阿木");
    // An empty board entry is still a row, with rank 0, so the row count matches the reply.
    EXPECT_EQ(q.board[1].rank, 0);
    ASSERT_TRUE(q.streak);
    EXPECT_EQ(q.streak->days, 4);

    // The streak is optional decoration: a wrong shape or a wrong type inside it drops the streak
    // and keeps the question. Board entries get no such leniency, as the failing texts further
    // down show.
    for (const char* streak : {R"("7")", "[]", R"({"days": "x"})"})
        EXPECT_FALSE(readAs<DailyQuestion>(std::string(R"({"streak": )") + streak + "}").streak) << streak;

    EXPECT_EQ(readAs<DailyQuestion>("{}").mode, "");
    for (const char* text : {R"({"day": 1})", R"({"board": [1]})", R"({"board": {}})", R"({"joined": true})",
                             R"({"board": [{"is_me": 1}]})"})
        EXPECT_TRUE(readError<DailyQuestion>(text)) << text;
}

TEST(IntradayView, ReadsBarsAndAverages) {
    const auto v = readAs<IntradayView>(R"({"available": true, "bar_index": 3, "scale_label": "分钟",
        "ticks": [{"at": 0, "label": "09:30"}], "prev_close": 10,
        "bars": [{"t": "09:31", "c": 10.1, "avg": 10.05}, {"t": "09:32", "o": 10.1, "c": 10.2, "v": 300}]})");
    EXPECT_TRUE(v.available);
    EXPECT_EQ(v.prevClose, 10.0);
    EXPECT_EQ(v.closes(), (std::vector<double>{10.1, 10.2}));
    // avgs keeps one slot per bar and marks a missing average with NaN, so its indices stay in
    // step with closes.
    const auto avgs = v.avgs();
    EXPECT_DOUBLE_EQ(avgs[0], 10.05);
    EXPECT_TRUE(std::isnan(avgs[1]));
    // One bar without an average is enough to turn hasAvg off, and so is having no bars at all.
    EXPECT_FALSE(v.hasAvg());
    EXPECT_FALSE(readAs<IntradayView>("{}").hasAvg());
    EXPECT_TRUE(readAs<IntradayView>(R"({"bars": [{"c": 1, "avg": 1}]})").hasAvg());

    const auto err = readError<IntradayView>(R"({"bars": [{"c": 1}, {"t": "09:32"}]})");
    ASSERT_TRUE(err);
    // The message carries the path with a zero-based index. The first bar passes without a time
    // label, so the close is what a bar can't do without.
    EXPECT_EQ(*err, "bars[1].c: missing");
    EXPECT_TRUE(readError<IntradayView>(R"({"reason": false})"));
}

TEST(TrainReason, SideDecidesWhereItIsOffered) {
    struct Case {
        const char* text;
        // A missing side offers the reason in both places, but an unknown word offers it in
        // neither, so a new server value stays hidden until it is handled.
        bool open, close;
    } const cases[] = {
        {"{}", true, true},
        {R"({"side": "open"})", true, false},
        {R"({"side": "close"})", false, true},
        {R"({"side": "later"})", false, false},
    };
    for (const auto& c : cases) {
        const auto r = readAs<TrainReason>(c.text);
        EXPECT_EQ(r.forOpen(), c.open) << c.text;
        EXPECT_EQ(r.forClose(), c.close) << c.text;
    }
    EXPECT_TRUE(readError<TrainReason>(R"({"side": 1})"));
}

TEST(TrainFocusAndGoal, ReadAndCheckDroppedKeys) {
    const auto f = readAs<TrainFocus>(R"({"session_id": "s1", "note": "  别追高 ", "display_name": "某股",
        "ts_code": "000001.SZ", "since_games": 3})");
    EXPECT_EQ(f.note, "别追高");
    EXPECT_TRUE(readError<TrainFocus>(R"({"since_games": "3"})"));
    EXPECT_TRUE(readError<TrainFocus>(R"({"ts_code": 1})"));
    const auto g = readAs<TrainGoal>(R"({"id": "cut_loss", "title": "止损", "why": null})");
    EXPECT_EQ(g.title, "止损");
    // An explicit null reads like a missing key and gives empty text.
    EXPECT_EQ(g.why, "");
}

}  // namespace
}  // namespace vt
