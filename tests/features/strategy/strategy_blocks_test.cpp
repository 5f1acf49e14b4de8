// The block catalogue: reading, looking a spec's entry and exit up in it, and the rule
// objects a chosen block and preset become.

#include "features/strategy/model/strategy_blocks.h"
#include "reading.h"

namespace vt {
namespace {

using test::readFails;
using test::readStrategyModel;

// A catalogue with a hold block, a rule block with two presets and one without any.
const char* kCatalogue = R"({
  "exits": [
    {"rule": "hold", "name": "拿满", "why": "到根数就走", "presets": [{"params": {"hold_bars": 10}, "label": "10 根"}]},
    {"rule": "donchian_low_break", "name": "破前低", "why": "w",
     "presets": [{"params": {"n": 20}, "label": "20", "text": "跌破前 20 根最低"},
                 {"params": {"n": 60, "note": "x"}, "label": "60", "text": "跌破前 60 根最低"}], "default": 1.9},
    "skip me",
    {"rule": "bare", "name": "无参数"}
  ],
  "entries": [
    {"id": "donchian_high_break", "name": "突破前高", "presets": [{"params": {"n": 20}}, {"params": {"n": 55}}], "default": 3},
    {"id": "empty_entry", "name": "无预设"}
  ]
})";

json::Json js(const char* text) { return json::parse(text); }

TEST(StrategyBlocks, ReadsTheCatalogue) {
    const auto b = readStrategyModel<StrategyBlocks>(kCatalogue);
    // Positions count only the objects that were kept, so the bare rule, fourth in the text, is
    // exits[2].
    ASSERT_EQ(b.exits.size(), 3u);  // the string is skipped
    ASSERT_EQ(b.entries.size(), 2u);
    EXPECT_TRUE(b.exits[0].isHold());
    // The default has to be a valid index into the presets. A fraction is cut to 1, while an index
    // out of range falls back to the first preset and is not clamped to the last.
    EXPECT_EQ(b.exits[1].defaultIndex, 1);       // 1.9 truncates
    EXPECT_EQ(b.entries[0].defaultIndex, 0);     // 3 is past the two presets
    // Dropping the note here is what allows a spec with just n = 60 to match this preset in the
    // next test.
    EXPECT_EQ(b.exits[1].presets[1].params, js(R"({"n": 60})"));  // text entries left out
    EXPECT_EQ(b.exits[1].presets[0].text, "跌破前 20 根最低");
    EXPECT_TRUE(b.exits[2].presets.empty());
    // The lookups return pointers to the catalogue's own blocks, as the address comparison shows,
    // so a result must not be used longer than the catalogue. An unknown name gives null.
    EXPECT_EQ(b.block("bare"), &b.exits[2]);
    EXPECT_EQ(b.block("nope"), nullptr);
    EXPECT_EQ(b.entryBlock("donchian_high_break"), &b.entries[0]);

    const auto empty = readStrategyModel<StrategyBlocks>("{}");
    EXPECT_TRUE(empty.exits.empty());
    EXPECT_TRUE(empty.entries.empty());

    // An element that is no object is skipped, but an object with a field of the wrong type fails
    // the whole catalogue. The same goes for lists given as objects or strings, and for params
    // given as a list.
    for (const char* bad : {R"({"exits": {}})", R"({"entries": "x"})", R"({"exits": [{"rule": 3}]})",
                            R"({"exits": [{"presets": {}}]})", R"({"exits": [{"presets": [{"params": [1]}]}]})",
                            R"({"entries": [{"default": "1"}]})", R"({"entries": [{"presets": [{"label": 2}]}]})"}) {
        EXPECT_TRUE(readFails<StrategyBlocks>(bad)) << bad;
    }
}

// A result pairs the block with the index of the matching preset. Finding nothing is an ordinary
// outcome, for a rule whose parameters no preset offers.
TEST(StrategyBlocks, FindsTheBlockAndPresetASpecUses) {
    const auto b = readStrategyModel<StrategyBlocks>(kCatalogue);
    struct Case {
        const char* exit;
        const char* rule;  // nullptr: nothing found
        int preset;
    };
    // Parameters match by value and as a whole: 20.0 equals 20, but an extra m or the string "20"
    // does not match. The hold rule is not found even with the exact parameters of its preset, and
    // the kind must be "rule", whatever the other fields say.
    const Case exits[] = {
        {R"({"kind": "rule", "rule": "donchian_low_break", "params": {"n": 20.0}})", "donchian_low_break", 0},
        {R"({"kind": "rule", "rule": "donchian_low_break", "params": {"n": 60}})", "donchian_low_break", 1},
        {R"({"kind": "rule", "rule": "donchian_low_break", "params": {"n": 20, "m": 1}})", nullptr, 0},
        {R"({"kind": "rule", "rule": "donchian_low_break", "params": {"n": "20"}})", nullptr, 0},
        {R"({"kind": "rule", "rule": "hold", "params": {"hold_bars": 10}})", nullptr, 0},
        {R"({"kind": "pattern", "id": "donchian_low_break"})", nullptr, 0},
        {R"({"kind": "rule", "params": {"n": 20}})", nullptr, 0},
        {R"({"kind": "rule", "rule": "bare"})", nullptr, 0},  // no preset to match
        {R"({"kind": "rule", "rule": "bare", "params": null})", nullptr, 0},
    };
    for (const Case& c : exits) {
        const auto found = b.find(js(c.exit));
        if (!c.rule) {
            EXPECT_FALSE(found) << c.exit;
            // Skips the checks below, which dereference the result.
            continue;
        }
        ASSERT_TRUE(found) << c.exit;
        EXPECT_EQ(found->first->rule, QString::fromLatin1(c.rule)) << c.exit;
        EXPECT_EQ(found->second, c.preset) << c.exit;
    }
    EXPECT_FALSE(b.find(std::nullopt));
    // Parameters that are null or absent simply find nothing, while a list in their place is
    // malformed input and throws.
    EXPECT_THROW(b.find(js(R"({"kind": "rule", "rule": "donchian_low_break", "params": [20]})")), FormatError);

    // Entries follow the same matching, but with the kind "indicator" and the field id in place of
    // rule. The value 55 is the second preset, hence index 1.
    const auto entry = b.findEntry(js(R"({"kind": "indicator", "id": "donchian_high_break", "params": {"n": 55}})"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->second, 1);
    EXPECT_FALSE(b.findEntry(js(R"({"kind": "pattern", "id": "donchian_high_break"})")));
    // The block exists but has presets for 20 and 55 only, so 30 finds nothing rather than the
    // nearest one.
    EXPECT_FALSE(b.findEntry(js(R"({"kind": "indicator", "id": "donchian_high_break", "params": {"n": 30}})")));
    EXPECT_FALSE(b.findEntry(std::nullopt));
}

TEST(StrategyBlocks, RuleObjectsOfAChosenPreset) {
    const auto b = readStrategyModel<StrategyBlocks>(kCatalogue);
    // The text is compared, so the order of the keys counts too: kind, then the rule or id, then
    // params.
    EXPECT_EQ(b.exits[1].exitJson(0).dump(), R"({"kind":"rule","rule":"donchian_low_break","params":{"n":20}})");
    EXPECT_EQ(b.entries[0].entryJson(1).dump(), R"({"kind":"indicator","id":"donchian_high_break","params":{"n":55}})");
    // A preset without parameters leaves params out of an exit.
    const auto noParams = readStrategyModel<StrategyBlocks>(R"({"exits": [{"rule": "r", "presets": [{"label": "x"}]}]})");
    EXPECT_EQ(noParams.exits[0].exitJson(0).dump(), R"({"kind":"rule","rule":"r"})");
    // A block without presets still gives its rule, never a crash.
    EXPECT_EQ(b.exits[2].exitJson(0).dump(), R"({"kind":"rule","rule":"bare"})");
    // Unlike an exit, an entry keeps an empty params object when there is nothing to put in it.
    EXPECT_EQ(b.entries[1].entryJson(0).dump(), R"({"kind":"indicator","id":"empty_entry","params":{}})");
    // A negative index is treated like a missing preset: the block has two, but neither is chosen
    // in its place.
    EXPECT_EQ(b.entries[0].entryJson(-1).dump(), R"({"kind":"indicator","id":"donchian_high_break","params":{}})");
}

// Key order and the spelling of a number do not matter, but the set of keys has to be equal: one
// too few and one too many both fail. A number in quotes is not a number, and a list compares as
// different without throwing.
TEST(StrategyBlocks, SameParamsComparesByValue) {
    BlockPreset p;
    p.params = js(R"({"n": 20, "k": 2.5})");
    EXPECT_TRUE(p.sameParams(js(R"({"k": 2.5, "n": 20.0})")));
    EXPECT_FALSE(p.sameParams(js(R"({"n": 20})")));
    EXPECT_FALSE(p.sameParams(js(R"({"n": 20, "k": 2.5, "x": 1})")));
    EXPECT_FALSE(p.sameParams(js(R"({"n": 20, "k": "2.5"})")));
    EXPECT_FALSE(p.sameParams(js("[]")));
    // Two empty sets are equal, so a preset without parameters can match a spec whose params are
    // an empty object.
    EXPECT_TRUE(BlockPreset{}.sameParams(js("{}")));
}

}  // namespace
}  // namespace vt
