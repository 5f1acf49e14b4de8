/*
 * Pins down how strategy data is read from JSON, changed by the edit form and written back.
 * Members with the wrong overall shape are often dropped, while a wrong type inside a member that
 * does have the right shape makes the whole read fail; both sides of that line are tested. A spec
 * keeps its entry and exit in two forms, as fields to work with and as copies of the blocks as
 * sent, and the tests check that these stay in step. The standing text and the improvement counts
 * are checked against small tables.
 */
#include "features/profile/model/improvement.h"
#include "features/strategy/model/train_strategy.h"
#include "reading.h"

namespace vt {
namespace {

using test::readFails;
using test::readStrategyModel;

StrategySpec spec(std::string_view text) { return readStrategyModel<StrategySpec>(text); }

// The first item has nothing but an id and shows the defaults. The second gives most of its
// members the wrong shape, and each of those must read as absent without losing the item or the
// book.
TEST(StrategyBook, MinimalItemAndLenientMembers) {
    const auto book = readStrategyModel<StrategyBook>(
        R"({"items": [{"id": "s1"}, {"id": "s2", "source": "builtin", "spec": "x", "stats": [1],
            "entry_text": "  ", "exit_text": " 守线 ", "detail": 3, "playbook": {}, "backtest": [],
            "same_as": 7}]})");
    ASSERT_EQ(book.items.size(), 2u);
    const auto& a = book.items[0];
    EXPECT_EQ(a.name, "");
    EXPECT_EQ(a.memo, "");
    // An item without a source belongs to the user, which is why mine() finds it below.
    EXPECT_EQ(a.source, "user");
    EXPECT_FALSE(a.spec);
    EXPECT_FALSE(a.stats);
    EXPECT_TRUE(a.detail.empty());
    EXPECT_TRUE(a.playbook.empty());
    EXPECT_FALSE(book.strategyMinN);

    const auto& b = book.items[1];
    EXPECT_TRUE(b.isBuiltin());
    EXPECT_FALSE(b.spec);
    EXPECT_FALSE(b.stats);
    // Text of spaces alone counts as none, while real text keeps its surrounding spaces, as the
    // next check shows.
    EXPECT_FALSE(b.entryText);
    EXPECT_EQ(b.exitText, QString(" 守线 "));
    EXPECT_FALSE(b.backtest);
    EXPECT_FALSE(b.sameAs);
    EXPECT_EQ(book.builtin().size(), 1u);
    EXPECT_EQ(book.mine().size(), 1u);
    // The pointer leads into the book's own list, so it is good only as long as the book lives and
    // its items stay put.
    EXPECT_EQ(book.find("s2"), &book.items[1]);
    EXPECT_EQ(book.find("zz"), nullptr);
}

// Unlike the dropped members above, these stop the read. A same_as of 7 is ignored, but a same_as
// object with a number for its name fails; a stats list is ignored, but stats with a text count
// fails.
TEST(StrategyBook, WrongTypesFail) {
    for (const char* text : {R"({"items": [{"id": "a"}, 3]})", R"({"items": ["a"]})", R"({"items": {}})",
                             R"({"strategy_min_n": "5"})", R"({"items": [{"name": 1}]})",
                             R"({"items": [{"origin": 1}]})", R"({"items": [{"stats": {"n": "3"}}]})",
                             R"({"items": [{"stats": {"recent_trend": {"delta": "1.5"}}}]})",
                             R"({"items": [{"same_as": {"name": 5}}]})"}) {
        EXPECT_TRUE(readFails<StrategyBook>(text)) << text;
    }
    // Fractions are cut off, not rounded.
    EXPECT_EQ(readStrategyModel<StrategyBook>(R"({"strategy_min_n": 5.9})").strategyMinN, 5);
}

TEST(StrategyStats, ReadsEveryFieldAndTrendOnlyFromAnObject) {
    const auto s = readStrategyModel<StrategyStats>(
        R"({"n": 12.7, "win_rate": 1, "profit_factor": 1.5, "recent_trend": {"n": 8, "window": 5, "delta": 2},
            "reliable": true, "hint": "h", "wins": 4, "n_scored": 9})");
    EXPECT_EQ(s.n, 12);
    // A whole number is accepted for a rate. The missing lower bound stays empty instead of
    // turning into zero.
    EXPECT_EQ(s.winRate, 1.0);
    EXPECT_FALSE(s.winRateLo);
    ASSERT_TRUE(s.recentTrend);
    // Twice the window is needed: 2 * 5 - 8 = 2 more.
    EXPECT_EQ(s.recentTrend->shortBy(), 2);
    EXPECT_TRUE(s.reliable);
    EXPECT_EQ(s.wins, 4);
    EXPECT_FALSE(readStrategyModel<StrategyStats>(R"({"recent_trend": "up"})").recentTrend);
}

TEST(StrategySameAs, NeedsANonBlankName) {
    // The parsed document ends with the lambda, so the result must not point into it.
    const auto read = [](const char* text) {
        const auto doc = json::parse(text);
        return StrategySameAs::fromJson(json::Value(doc, "same_as"));
    };
    // The id alone isn't enough; a blank name means there is no link to a built-in.
    EXPECT_FALSE(read(R"({"id": "b1", "name": "   "})"));
    const auto s = read(R"({"name": "  海龟 "})");
    ASSERT_TRUE(s);
    // A missing id is accepted and read as empty, and the name is trimmed, unlike the exit text of
    // a book item.
    EXPECT_EQ(s->id, "");
    EXPECT_EQ(s->name, "海龟");
}

TEST(StrategySpec, PatternEntryAndHoldExitRoundTrip) {
    const auto s = spec(R"({"entry": {"kind": "pattern", "id": "p1"},
                             "exit": {"kind": "rule", "rule": "hold", "params": {"hold_bars": 7}}})");
    EXPECT_EQ(s.entryId, QString("p1"));
    // A pattern entry is fully described by its id, so no copy of the block is kept.
    EXPECT_FALSE(s.entry);
    // Holding is the absence of an exit rule: both exit members stay empty and the number of bars
    // carries the meaning.
    EXPECT_FALSE(s.exitRule);
    EXPECT_FALSE(s.exit);
    EXPECT_EQ(s.holdBars, 7);
    EXPECT_EQ(s.side, "long");
    // Comparing the dumped text also fixes the order of the keys. Absent values are written as
    // null, and the 7 goes back under the exit's params, leaving max_hold_bars null.
    EXPECT_EQ(s.toJson().dump(),
              R"({"mode":null,"side":"long","entry":{"kind":"pattern","id":"p1"},)"
              R"("exit":{"kind":"rule","rule":"hold","params":{"hold_bars":7}},)"
              R"("risk":{"stop_pct":null,"take_pct":null,"max_hold_bars":null,"max_opens":null},)"
              R"("era":{"year_from":null,"year_to":null}})");
}

TEST(StrategySpec, RuleAndPatternExitsAreCopiedAsSent) {
    const auto rule = spec(R"({"mode": "blind_a", "side": "short",
        "entry": {"kind": "indicator", "id": "donchian_high_break", "params": {"n": 20, "src": "h"}},
        "exit": {"kind": "rule", "rule": "donchian_low_break", "params": {"n": 20, "note": "x", "k": 1.5}},
        "risk": {"stop_pct": 5, "take_pct": 12.5, "max_hold_bars": 15, "max_opens": 2},
        "era": {"year_from": 2010, "year_to": 2020.6}})");
    EXPECT_EQ(rule.exitRule, QString("donchian_low_break"));
    // The text note is left out of the numeric params, so two of the three remain.
    ASSERT_EQ(rule.exitParams.size(), 2u);
    EXPECT_EQ(paramOf(rule.exitParams, "n"), 20.0);
    EXPECT_EQ(paramOf(rule.exitParams, "k"), 1.5);
    EXPECT_FALSE(paramOf(rule.exitParams, "note"));
    EXPECT_EQ(paramOf(rule.entryParams, "n"), 20.0);
    // The exit has no hold_bars, so the value comes from max_hold_bars in the risk.
    EXPECT_EQ(rule.holdBars, 15);
    EXPECT_EQ(rule.maxOpens, 2);
    EXPECT_EQ(rule.yearTo, 2020);
    const auto out = rule.toJson();
    // Written from the copy, not from the numeric params: the note survives and 20 stays a whole
    // number.
    EXPECT_EQ(out["exit"].dump(), R"({"kind":"rule","rule":"donchian_low_break","params":{"n":20,"note":"x","k":1.5}})");
    EXPECT_EQ(out["entry"].dump(), R"({"kind":"indicator","id":"donchian_high_break","params":{"n":20,"src":"h"}})");
    // The risk is rebuilt from fields instead, so a stop of 5 comes out as 5.0.
    EXPECT_EQ(out["risk"].dump(), R"({"stop_pct":5.0,"take_pct":12.5,"max_hold_bars":15,"max_opens":2})");
    EXPECT_EQ(out["side"], "short");

    const auto pattern = spec(R"({"exit": {"kind": "pattern", "id": "p9"}})");
    // A pattern exit puts its id in the same field as a rule's name; the kind is kept in the
    // copied block.
    EXPECT_EQ(pattern.exitRule, QString("p9"));
    ASSERT_TRUE(pattern.exit);
    EXPECT_EQ(pattern.toJson()["exit"].dump(), R"({"kind":"pattern","id":"p9"})");
    // Without an entry key the entry copy is an empty object, not none.
    ASSERT_TRUE(pattern.entry);
    EXPECT_TRUE(pattern.entry->empty());
}

TEST(StrategySpec, HoldBarsAndParamsRules) {
    EXPECT_EQ(spec(R"({"risk": {"max_hold_bars": 15}})").holdBars, 15);
    // With neither source given, the hold is 10 bars.
    EXPECT_EQ(spec(R"({})").holdBars, 10);
    EXPECT_EQ(spec(R"({"exit": {"kind": "rule", "rule": "hold", "params": {"hold_bars": 7.9}}})").holdBars, 7);

    // Params sent as a list give no numbers, but the copy still holds them as sent, so writing the
    // spec back loses nothing.
    const auto listParams = spec(R"({"entry": {"kind": "indicator", "id": "x", "params": [1]}})");
    EXPECT_TRUE(listParams.entryParams.empty());
    ASSERT_TRUE(listParams.entry);
    EXPECT_EQ(listParams.entry->dump(), R"({"kind":"indicator","id":"x","params":[1]})");

    // An exit with list params fails here, although the entry above got away with them. An entry,
    // risk or era value of the wrong type fails too.
    for (const char* text : {R"({"exit": {"params": [1]}})", R"({"entry": []})", R"({"risk": 3})",
                             R"({"era": {"year_from": "2010"}})", R"({"exit": {"rule": 3}})",
                             R"({"exit": {"id": 3}})", R"({"side": 1})", R"({"mode": true})",
                             R"({"exit": {"params": {"hold_bars": "7"}}})", R"({"entry": {"id": 1}})"}) {
        EXPECT_TRUE(readFails<StrategySpec>(text)) << text;
    }
}

TEST(StrategySpec, WithForm) {
    const auto base = spec(R"({"mode": "blind_a", "side": "long",
        "entry": {"kind": "indicator", "id": "boll_break_upper", "params": {"n": 20, "k": 2}},
        "exit": {"kind": "pattern", "id": "p9"}, "risk": {"stop_pct": 5, "max_opens": 3},
        "era": {"year_from": 2012, "year_to": 2018}})");

    // A form with a hold and no exit block means a plain hold, so the base's pattern exit p9 has
    // to go, along with its copy.
    StrategyForm onlyHold;
    onlyHold.holdBars = 12;
    const auto held = base.withForm(onlyHold);
    EXPECT_FALSE(held.exit);
    EXPECT_FALSE(held.exitRule);
    EXPECT_EQ(held.holdBars, 12);
    EXPECT_EQ(held.toJson()["exit"].dump(), R"({"kind":"rule","rule":"hold","params":{"hold_bars":12}})");
    // mode, side, stop, take and first year follow the form; the rest stays.
    EXPECT_FALSE(held.mode);
    // The base had a stop of 5. An empty field in the form clears it; it doesn't mean "keep the
    // old one".
    EXPECT_FALSE(held.stopPct);
    EXPECT_EQ(held.yearTo, 2018);
    EXPECT_EQ(held.maxOpens, 3);
    EXPECT_EQ(held.entryId, QString("boll_break_upper"));

    // With neither a hold nor an exit block in the form, the base's exit stays.
    StrategyForm keepExit;
    keepExit.entryPattern = QStringLiteral("p1");
    const auto pat = base.withForm(keepExit);
    EXPECT_EQ(pat.exitRule, QString("p9"));
    EXPECT_TRUE(pat.exit);
    EXPECT_EQ(pat.entryId, QString("p1"));
    // The old block and its numbers must go with the old id; left behind, they would describe an
    // entry that is no longer chosen.
    EXPECT_FALSE(pat.entry);
    EXPECT_TRUE(pat.entryParams.empty());

    StrategyForm blocks;
    blocks.entryBlock = json::parse(R"({"kind": "indicator", "id": "high60_vol", "params": {"n": 60}})");
    blocks.exitBlock = json::parse(R"({"kind": "rule", "rule": "ma_break", "params": {"ma": 250}})");
    blocks.stopPct = 4;
    const auto b = base.withForm(blocks);
    EXPECT_EQ(b.entryId, QString("high60_vol"));
    // The numbers are read again from the new block, so the old n of 20 doesn't linger.
    EXPECT_EQ(paramOf(b.entryParams, "n"), 60.0);
    EXPECT_EQ(b.exitRule, QString("ma_break"));
    EXPECT_EQ(paramOf(b.exitParams, "ma"), 250.0);
    EXPECT_EQ(b.stopPct, 4.0);
    // Replacing the exit block doesn't touch the hold; this form left it unset.
    EXPECT_EQ(b.holdBars, base.holdBars);
}

TEST(StrategyDraft, BodyOrder) {
    const StrategyDraft d{QStringLiteral("突破"), QStringLiteral("m"), spec(R"({"entry": {"kind": "pattern", "id": "p1"}})")};
    const auto j = d.toJson();
    // Sorted keys would put memo first, so this also checks that insertion order is kept.
    EXPECT_EQ(j.begin().key(), "name");
    EXPECT_EQ(std::next(j.begin()).key(), "memo");
    EXPECT_EQ(j["spec"]["entry"]["id"], "p1");
}

TEST(StrategyStanding, Texts) {
    struct Case {
        std::optional<int> minN;
        const char* stats;  // nullptr: no stats
        bool reliable;
        const char* text;
    };
    // With a minimum of 5 and 3 rounds played, 2 are left. Six rounds pass the minimum but still
    // need the reliable flag. A hint replaces the counted text and is trimmed. Without a minimum,
    // 30 rounds flagged reliable are still not taken as reliable.
    const Case cases[] = {
        {5, nullptr, false, "练 5 局，就能看出它适不适合你"},
        {5, R"({"n": 3})", false, "再练 2 局，就能看出它适不适合你"},
        {5, R"({"n": 6})", false, "局数还不够"},
        {5, R"({"n": 6, "reliable": true})", true, ""},
        {5, R"({"n": 3, "hint": "  先别急  "})", false, "先别急"},
        {std::nullopt, R"({"n": 30, "reliable": true})", false, "局数还不够，先打几局"},
        {std::nullopt, R"({"hint": "看看"})", false, "看看"},
    };
    for (const auto& c : cases) {
        TrainStrategy s;
        // Stats stay unset for the nullptr case, which must read as no rounds played.
        if (c.stats) s.stats = readStrategyModel<StrategyStats>(c.stats);
        const auto st = s.standing(c.minN);
        EXPECT_EQ(st.reliable, c.reliable) << c.text;
        EXPECT_EQ(st.text, QString::fromUtf8(c.text));
    }
}

TEST(Improvement, DefaultsShortByAndTypes) {
    const auto e = readStrategyModel<Improvement>("{}");
    // An empty object and a default-built value must match, so the defaults can't differ between
    // the two.
    EXPECT_EQ(e, Improvement{});
    EXPECT_EQ(e.shortBy(), 0);
    EXPECT_EQ(readStrategyModel<Improvement>(R"({"window": 7.9})").window, 7);
    // The need is twice the window of 10: 20 - 5 = 15. At 20 nothing is missing, and at 25 the
    // result stops at 0 instead of going to -5.
    const std::pair<int, int> shortBy[] = {{5, 15}, {25, 0}, {20, 0}};
    for (const auto& [n, expected] : shortBy) {
        Improvement i;
        i.window = 10;
        i.n = n;
        EXPECT_EQ(i.shortBy(), expected) << n;
    }
    EXPECT_TRUE(readFails<Improvement>(R"({"delta": "1.5"})"));
    EXPECT_TRUE(readFails<Improvement>(R"({"first": "x"})"));
    // A number is not accepted as a flag.
    EXPECT_TRUE(readFails<Improvement>(R"({"reliable": 1})"));
}

}  // namespace
}  // namespace vt
