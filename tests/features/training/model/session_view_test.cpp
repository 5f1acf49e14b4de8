/*
 * Checks how a JSON session reply becomes a SessionView, and what the view and its parts work out
 * from the values they hold. The parsing tests append keys to a minimal valid reply and read it
 * back, either as a view or as the error the reader raises. Keys fall into two groups: in one a
 * wrong type rejects the whole reply, in the other the field is just left unset, so a test for a
 * new key belongs with its group. The calculation tests mostly set fields directly, so they don't
 * depend on the reader.
 */
#include "features/training/model/indicator_choices.h"
#include "features/training/model/session_view.h"
#include "features/training/reading.h"

namespace vt {
namespace {

using test::readAs;
using test::readError;

// These seven keys are the ones the reader refuses to do without. The text must end exactly in the
// closing brace, because with() cuts off its last character.
constexpr const char* kMinimal = R"({"session_id": "s1", "mode": "blind_a", "cursor": 10, "total_bars": 60,
    "initial_cash": 100000, "cash": 100000, "equity": 100000})";

// The minimal reply with more keys: `extra` is the inside of an object, "\"a\": 1, \"b\": 2".
std::string with(const std::string& extra) {
    // The closing brace is dropped, the new keys follow after a comma, and a brace is put back. An
    // empty `extra` would leave a trailing comma, which is not valid JSON, and a key already in
    // kMinimal ends up in the text twice.
    std::string s = kMinimal;
    s.pop_back();
    return s + ", " + extra + "}";
}

// A reader error is not caught here, so a test that calls this also fails when the reply can't be
// read.
SessionView view(const std::string& extra) { return readAs<SessionView>(with(extra)); }

TEST(SessionView, MinimalReplyTakesDefaults) {
    const auto v = readAs<SessionView>(kMinimal);
    EXPECT_EQ(v.status, "active");
    EXPECT_EQ(v.lotSize, 100);
    EXPECT_EQ(v.warmupBars, 250);
    EXPECT_EQ(v.noteMax, 60);
    EXPECT_EQ(v.maxLeverage, 1.0);
    EXPECT_EQ(v.unit, "股");
    EXPECT_EQ(v.barUnit, "天");
    EXPECT_EQ(v.barFreq, "daily");
    EXPECT_TRUE(v.tPlusOne);
    EXPECT_FALSE(v.allowShort);
    EXPECT_TRUE(v.bars.empty() && v.fills.empty() && v.warmup.empty());
    EXPECT_FALSE(v.score || v.prev || v.tierChange || v.walletChange || v.minuteDays || v.strategy);
    EXPECT_EQ(v.periods(), (std::vector<VtPeriod>{VtPeriod::day, VtPeriod::week, VtPeriod::month}));
    EXPECT_EQ(v.indicatorChoices(), VtIndicatorChoices::forWarmup(250));
    // The choices follow the warm-up count of the reply, here 30, and not the default of 250
    // checked above.
    EXPECT_EQ(view(R"("warmup_bars": 30)").indicatorChoices().warmupBars, 30);

    // A null counts as a missing key for the required ones. The document is parsed anew in each
    // round, so one key at a time is null and the message can be compared exactly.
    for (const char* key : {"session_id", "mode", "cursor", "total_bars", "initial_cash", "cash", "equity"}) {
        json::Json doc = json::parse(kMinimal);
        doc[key] = nullptr;
        const auto err = readError<SessionView>(doc.dump());
        ASSERT_TRUE(err) << key;
        EXPECT_EQ(*err, std::string(key) + ": missing");
    }
}

TEST(SessionView, ReadsAFinishedGame) {
    const auto v = view(R"("status": "finished", "daily": true, "counted": false, "qty": -300, "avg_cost": 9.5,
        "bars": [{"i": 0, "o": 10, "h": 11, "l": 9.5, "c": 10.5, "d": "2020-01-02"}],
        "warmup": [{"i": -1, "o": 9, "h": 10, "l": 8.5, "c": 9.8}],
        "fills": [{"bar_index": 0, "side": "short", "qty": 300, "price": 10.5, "fee": 1.2, "kind": "manual"}],
        "score": {"return_pct": 2.5, "beat_benchmark": true, "round_trips": 1, "final_equity": 102500},
        "extra_metric": {"key": "oi", "label": "持仓量"}, "bar_freq": "minute",
        "tier_change": {"from": {"label": "青铜", "level": 1}, "to": {"label": "白银", "level": 2}, "direction": "up"},
        "wallet_change": {"delta": 5, "balance": 125.0},
        "new_achievements": [{"id": "first_win", "title": "首胜", "tier": 2, "extra": null}],
        "prev": {"session_id": "s0", "return_pct": -1.5, "note": "急了"},
        "pattern_facts": {"cond": "放量突破", "vars": {"vol": 2.5, "days": 3, "gone": null, "x": 1},
                          "labels": {"days": "天数", "vol": "量比", "x": 7}},
        "minute_days": [true, 1, "true", false], "strategy": {"id": "st1", "name": "突破"},
        "seeded_entry": {"bar_index": 3, "price": 10.2, "qty": 200}, "redraws": 2)");
    EXPECT_TRUE(v.isFinished());
    EXPECT_EQ(v.counted, false);
    ASSERT_EQ(v.bars.size(), 1u);
    EXPECT_EQ(v.bars[0].close, 10.5);
    EXPECT_EQ(v.warmup[0].index, -1);
    EXPECT_EQ(v.fills[0].sideLabel(), "做空");
    ASSERT_TRUE(v.score);
    EXPECT_EQ(v.score->roundTrips, 1);
    EXPECT_EQ(v.score->beatBenchmark, true);
    ASSERT_TRUE(v.extraMetric);
    EXPECT_FALSE(v.extraMetric->additive());
    // "bar_freq": "minute" swaps the day, week and month periods of a daily game for the four
    // minute ones.
    EXPECT_EQ(v.periods(), (std::vector<VtPeriod>{VtPeriod::min1, VtPeriod::min5, VtPeriod::min15, VtPeriod::min30}));
    ASSERT_TRUE(v.tierChange);
    EXPECT_TRUE(v.tierChange->up);
    EXPECT_EQ(v.tierChange->to.label, "白银");
    EXPECT_EQ(v.walletChange, (WalletChange{5, 125}));
    ASSERT_EQ(v.newAchievements.size(), 1u);
    // An achievement is kept as plain text pairs: the number 2 becomes "2" and null becomes an
    // empty string, so neither rejects the reply.
    const TextMap expected{{"id", "first_win"}, {"title", "首胜"}, {"tier", "2"}, {"extra", ""}};
    EXPECT_EQ(v.newAchievements[0], expected);
    ASSERT_TRUE(v.prev);
    EXPECT_TRUE(v.prev->hasAnything());
    ASSERT_TRUE(v.patternFacts);
    // A fact needs a number in `vars` and a text in `labels` under the same key. "gone" is null
    // and has no label, and "x" has the number 7 for a label, so both are dropped without an
    // error. The order is that of `vars`, vol before days, although `labels` lists them the other
    // way round.
    const std::vector<std::pair<QString, double>> facts{{"量比", 2.5}, {"天数", 3.0}};
    EXPECT_EQ(v.patternFacts->facts, facts);
    // Just a real JSON true counts as true; the number 1 and the text "true" become false, and the
    // list keeps its length of four.
    EXPECT_EQ(v.minuteDays, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(v.strategy, (SessionStrategy{"st1", "突破"}));
    EXPECT_EQ(v.seededEntry, (SeededEntry{3, 10.2, 200}));
    EXPECT_EQ(v.redraws, 2);
}

// One bad value deep inside a nested object or list is enough to lose the whole reply. Some cases
// have correct types and fail for another reason: the score and the first fill lack required keys,
// and the cursor of 1e300 is a number that no int can hold.
TEST(SessionView, AWrongTypeAnywhereFailsTheReply) {
    const char* cases[] = {
        R"("score": "great")",
        R"("score": {"beat_benchmark": true})",
        R"("bars": [{"i": 0, "o": 1, "h": 1, "l": 1, "c": "1"}])",
        R"("warmup": {"i": 0})",
        R"("fills": [{"bar_index": 0, "side": "buy", "qty": 100}])",
        R"("fills": [{"bar_index": 0, "side": "buy", "qty": 100, "price": 1, "forced": "no"}])",
        R"("prev": "s0")",
        R"("prev": {"open_count": "3"})",
        R"("pattern_facts": {"vars": {"vol": "2.5"}, "labels": {"vol": "量比"}})",
        R"("pattern_facts": {"vars": [], "labels": {}})",
        R"("seeded_entry": true)",
        R"("extra_metric": {"precision": "2"})",
        R"("new_achievements": ["first_win"])",
        R"("tier_change": {"from": {"label": 1}, "to": {}})",
        R"("daily": 1)",
        R"("lot_size": "100")",
        R"("at_end": "yes")",
        R"("liquidation_count": false)",
        R"("note_max": [60])",
        R"("cursor": 1e300)",
    };
    for (const char* extra : cases) EXPECT_TRUE(readError<SessionView>(with(extra))) << extra;
}

// For these four keys a malformed value leaves the field unset and the rest of the reply is still
// read. A delta of 1e12 doesn't fit an int and drops the whole wallet change. A tier change
// without "to" is dropped as well, whereas one with both ends and a number for a label is among
// the failing cases above.
TEST(SessionView, TolerantKeysNeverFail) {
    const char* cases[] = {
        R"("minute_days": "yes")", R"("strategy": "breakout")", R"("strategy": {"id": 5})",
        R"("wallet_change": {"delta": 5})", R"("wallet_change": {"delta": "5", "balance": 1})",
        R"("wallet_change": {"delta": 1e12, "balance": 1})", R"("wallet_change": [])",
        R"("tier_change": {"from": {}, "direction": "up"})", R"("tier_change": 3)",
    };
    // kMinimal has none of the four keys, so one assertion over all four fields holds for
    // whichever key the case damages.
    for (const char* extra : cases) {
        const auto v = view(extra);
        EXPECT_FALSE(v.minuteDays || v.strategy || v.walletChange || v.tierChange) << extra;
    }
}

TEST(SessionView, MoneyFigures) {
    struct Case {
        const char* extra;
        // Profit and percentage are measured from the start equity if it is positive, else from
        // the initial cash. With a start of 120000 the loss is 10000, or 10000 / 120000 = 8.33%,
        // written as 25/3. Where neither base is positive the percentage is 0 instead of a
        // division by zero, but the profit is still taken from the initial cash: 5 - (-10) = 15.
        // The excess is the percentage less the hold return, 10 - 4 = 6.
        double pnl, pnlPct, excessPct;
    } const cases[] = {
        {R"("equity": 110000, "hold_return_pct": 4)", 10000, 10, 6},
        {R"("equity": 110000, "start_equity": 0)", 10000, 10, 10},
        {R"("equity": 110000, "start_equity": 120000)", -10000, -25.0 / 3, -25.0 / 3},
        {R"("equity": 5, "initial_cash": 0)", 5, 0, 0},
        {R"("equity": 5, "initial_cash": -10, "start_equity": -1)", 15, 0, 0},
    };
    for (const auto& c : cases) {
        json::Json doc = json::parse(kMinimal);
        const json::Json extra = json::parse(std::string("{") + c.extra + "}");
        // Assigning into the parsed document replaces values that kMinimal already has, such as
        // equity, where with() would write the key a second time.
        for (auto it = extra.begin(); it != extra.end(); ++it) doc[it.key()] = it.value();
        const auto v = SessionView::fromJson(json::Obj(doc));
        EXPECT_DOUBLE_EQ(v.pnl(), c.pnl) << c.extra;
        EXPECT_NEAR(v.pnlPct(), c.pnlPct, 1e-9) << c.extra;
        EXPECT_NEAR(v.excessPct(), c.excessPct, 1e-9) << c.extra;
    }
}

TEST(SessionView, RemainingAndLiquidation) {
    SessionView v;
    v.totalBars = 60;
    v.cursor = 70;
    // The count is held between 0 and the total: 60 - 70 gives 0, and 60 - (-5) = 65 gives 60.
    EXPECT_EQ(v.remaining(), 0);
    v.cursor = -5;
    EXPECT_EQ(v.remaining(), 60);
    v.cursor = 20;
    EXPECT_EQ(v.remaining(), 40);

    EXPECT_FALSE(v.liquidationDistance());
    v.liquidationPrice = 9;
    v.lastClose = 10;
    // The distance is the gap to the last close as a share of that close: |9 - 10| / 10 = 0.1. A
    // price of 25 would give 1.5 and is capped at 1. Without a liquidation price, or with a last
    // close of 0, there is no distance.
    EXPECT_DOUBLE_EQ(*v.liquidationDistance(), 0.1);
    v.liquidationPrice = 25;
    EXPECT_EQ(v.liquidationDistance(), 1.0);
    v.lastClose = 0;
    EXPECT_FALSE(v.liquidationDistance());
}

// Quantities are cut down to whole lots: half of 950 is 475, which buys 400. Closing a quarter of
// 300 is 75, less than a lot, so it is raised to 100 when at least one lot is sellable (150) and
// stays 0 when not (50). For a short position `sellable` is 0 and doesn't limit the close: half of
// 300 is 150, cut to 100. A lot size of 0 gives 0 and must not be divided by.
TEST(SessionView, LotRoundedQuantities) {
    struct Case {
        int qty, sellable, maxBuy, lot;
        bool buy;
        double fraction;
        int qtyFor, closeQty;
        bool roundedUp;
    } const cases[] = {
        {0, 0, 950, 100, true, 0.5, 400, 0, false},
        {300, 150, 0, 100, false, 0.25, 0, 100, true},
        {300, 50, 0, 100, false, 0.25, 0, 0, false},
        {-300, 0, 0, 100, false, 0.5, 100, 100, false},
        {-300, 0, 0, 100, false, 1.0, 300, 300, false},
        {300, 300, 0, 0, false, 1.0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SessionView v;
        v.qty = c.qty;
        v.sellable = c.sellable;
        v.maxBuyQty = c.maxBuy;
        v.lotSize = c.lot;
        EXPECT_EQ(v.qtyFor(c.buy, c.fraction), c.qtyFor) << c.qty << " " << c.fraction;
        EXPECT_EQ(v.closeQtyFor(c.fraction), c.closeQty) << c.qty << " " << c.fraction;
        EXPECT_EQ(v.closeRoundedUp(c.fraction), c.roundedUp) << c.qty << " " << c.fraction;
    }
}

// A known kind decides the label before the side does, and `forced` counts when there is no kind:
// the "manual" fill with forced set stays an ordinary short. An unknown kind such as "margin"
// falls back to the side. An unknown side shows its own word and gets the mark S. Seeded fills
// have a label of their own but are not automatic.
TEST(TrainFill, LabelsByKindThenSide) {
    struct Case {
        const char* side;
        std::optional<QString> kind;
        bool forced;
        const char* mark;
        const char* label;
        bool isAuto;
    } const cases[] = {
        {"sell", QStringLiteral("stop"), false, "损", "止损", true},
        {"sell", QStringLiteral("take"), false, "盈", "止盈", true},
        {"sell", QStringLiteral("liq"), false, "强", "强平", true},
        {"buy", QStringLiteral("seeded"), false, "接", "接手", false},
        {"sell", std::nullopt, true, "强", "强平", true},
        {"buy", std::nullopt, false, "B", "买入", false},
        {"sell", std::nullopt, false, "S", "卖出", false},
        {"short", QStringLiteral("manual"), true, "S", "做空", false},
        {"cover", std::nullopt, false, "B", "平空", false},
        {"swap", std::nullopt, false, "S", "swap", false},
        {"buy", QStringLiteral("margin"), false, "B", "买入", false},
    };
    for (const auto& c : cases) {
        TrainFill f;
        f.side = QString::fromUtf8(c.side);
        f.kind = c.kind;
        f.forced = c.forced;
        EXPECT_EQ(f.markLabel(), QString::fromUtf8(c.mark)) << c.side;
        EXPECT_EQ(f.sideLabel(), QString::fromUtf8(c.label)) << c.side;
        EXPECT_EQ(f.isAuto(), c.isAuto) << c.side;
    }
}

TEST(WireWords, KnownWordsRoundTripAndOthersStayOther) {
    for (const char* w : {"buy", "sell", "short", "cover"})
        EXPECT_EQ(wireWord(tradeSideOf(QString::fromLatin1(w))), QLatin1String(w));
    for (const char* w : {"stop", "take", "liq", "forced", "seeded", "manual"})
        EXPECT_EQ(wireWord(fillKindOf(QString::fromLatin1(w))), QLatin1String(w));
    for (const char* w : {"active", "finished", "abandoned"})
        EXPECT_EQ(wireWord(gameStatusOf(QString::fromLatin1(w))), QLatin1String(w));
    // Matching is exact, including case. The `other` value has no word, so an unknown word can't
    // be recovered by converting back.
    EXPECT_EQ(tradeSideOf(u"Buy"), TradeSide::other);
    EXPECT_EQ(fillKindOf(u""), FillKind::other);
    EXPECT_EQ(gameStatusOf(u"paused"), GameStatus::other);
    EXPECT_TRUE(wireWord(TradeSide::other).isEmpty());
    EXPECT_EQ(wireWord(TradeSide::shortSell), QStringLiteral("short"));
}

TEST(TrainPrev, HasAnything) {
    // A note of blanks, a session id and a bar count don't make a previous game worth showing. An
    // open count does even when it is 0, since what matters is that the value is present.
    EXPECT_FALSE(readAs<TrainPrev>(R"({"session_id": "s0", "note": "   ", "played_bars": 30})").hasAnything());
    EXPECT_TRUE(readAs<TrainPrev>(R"({"open_count": 0})").hasAnything());
    EXPECT_TRUE(readAs<TrainPrev>(R"({"note": "慢一点"})").hasAnything());
}

TEST(SessionView, PatternCanBacktest) {
    SessionView v;
    // A pattern must be set, and one whose side is "exit" is ruled out again.
    EXPECT_FALSE(v.patternCanBacktest());
    v.pattern = QStringLiteral("w_bottom");
    EXPECT_TRUE(v.patternCanBacktest());
    v.patternSide = QStringLiteral("exit");
    EXPECT_FALSE(v.patternCanBacktest());
}

}  // namespace
}  // namespace vt
