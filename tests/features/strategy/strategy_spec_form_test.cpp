// The editor's rules apart from its widgets: seeding, what it shows as chosen, why it
// refuses to save, and the draft it saves.

#include "features/strategy/model/strategy_spec_form.h"
#include "reading.h"

namespace vt {
namespace {

using test::readStrategyModel;

// The text is a bare list; "modes" is not a key looked up in it. TrainMode::fromJson builds the
// entries from its objects.
std::vector<TrainMode> modes(const char* text) {
    const auto doc = json::parse(text);
    return json::Value(doc, "modes").list(TrainMode::fromJson);
}

std::vector<TrainPattern> patterns(const char* text) {
    const auto doc = json::parse(text);
    return json::Value(doc, "patterns").list(TrainPattern::fromJson);
}

// One mode for each case the tests need: long-only, one that may be shorted, and one that allows
// shorting but is not ready. The last shows that readiness decides whether a mode is offered,
// whatever its other flags say.
const char* kModes = R"([
  {"mode": "blind_a", "label": "A股", "ready": true},
  {"mode": "futures", "label": "期货", "ready": true, "allow_short": true},
  {"mode": "closed", "label": "关了", "ready": false, "allow_short": true}])";

// p1 is the one pattern a new strategy can enter on: p2 is on the entry side but not ready, and x1
// is ready but belongs to the exit side.
const char* kPatterns = R"([
  {"id": "p1", "name": "一", "ready": true},
  {"id": "p2", "name": "二", "ready": false},
  {"id": "x1", "name": "出", "ready": true, "side": "exit"}])";

// The presets are chosen to tell lookups apart. ma_break names index 1 as its default, so picking
// it gives ma 250 rather than the first preset's 60. "bare" and "empty" have no presets, which
// covers a block that has no params to offer.
const char* kBlocks = R"({
  "exits": [{"rule": "hold", "name": "拿满", "presets": [{"params": {"hold_bars": 10}}]},
            {"rule": "ma_break", "name": "破均线", "presets": [{"params": {"ma": 60}, "text": "跌破 60 日线"},
                                                             {"params": {"ma": 250}, "text": "跌破年线"}], "default": 1},
            {"rule": "bare", "name": "无预设"}],
  "entries": [{"id": "donchian_high_break", "name": "突破", "presets": [{"params": {"n": 20}}, {"params": {"n": 55}}]},
              {"id": "empty", "name": "无预设"}]})";

// Stands in for what the server has sent so far. A test changes the members and then calls get()
// again, so that the form sees the new state.
struct Lists {
    std::vector<TrainMode> m = modes(kModes);
    std::vector<TrainPattern> p = patterns(kPatterns);
    StrategyBlocks b = readStrategyModel<StrategyBlocks>(kBlocks);
    // False leaves the mode list unset in get(), which the form must tell apart from a loaded list
    // in which nothing is ready: the two give different reasons for refusing.
    bool modesLoaded = true;
    bool blocksLoaded = true;

    StrategySpecLists get() const {
        StrategySpecLists l;
        if (modesLoaded) l.modes = m;
        l.patterns = p;
        // Points into this object, so the result of get() may not be used after its Lists is gone.
        l.blocks = blocksLoaded ? &b : nullptr;
        return l;
    }
};

// A null text gives no seed, which the form takes as a new strategy. This lets the case table hold
// plain C strings.
std::optional<TrainStrategy> seed(const char* json) {
    if (!json) return std::nullopt;
    return readStrategyModel<TrainStrategy>(json);
}

// A refused draft reads as "none", so a comparison fails with a clear text instead of reading an
// empty optional.
std::string specJson(const std::optional<StrategyDraft>& d) { return d ? d->spec.toJson().dump() : std::string("none"); }

// Three ways to open the form: with nothing, with a template to copy, and with a strategy to edit.
// The seed decides the title, the first name and the starting value of each field.
TEST(StrategySpecForm, SeedsAndTitles) {
    // The hold of 7 sits in the exit rule's params while max_hold_bars is null, so hold() has to
    // read it from the rule.
    const auto mine = seed(R"({"id": "m", "name": "我的线", "memo": "备注",
        "spec": {"mode": "futures", "side": "short", "entry": {"kind": "pattern", "id": "p1"},
                 "exit": {"kind": "rule", "rule": "hold", "params": {"hold_bars": 7}},
                 "risk": {"stop_pct": 5, "take_pct": null, "max_hold_bars": null, "max_opens": 3},
                 "era": {"year_from": 2015}}})");
    // The name has 28 characters between its outer spaces, more than a copied name may keep.
    const auto tmpl = seed(R"({"id": "b", "name": "  一个名字正好二十五个字一个名字正好二十五个字一个名字正好  ", "source": "builtin"})");

    const StrategySpecForm fresh(std::nullopt, std::nullopt);
    EXPECT_EQ(fresh.title(), "新建战法");
    EXPECT_EQ(fresh.initialName(), "");
    EXPECT_EQ(fresh.direction(), "long");
    EXPECT_EQ(fresh.hold(), 10);
    // Limits that were not set stay absent rather than becoming 0, so the draft can write them as
    // null.
    EXPECT_FALSE(fresh.stop() || fresh.take() || fresh.yearFrom() || fresh.maxOpens());

    const StrategySpecForm copy(std::nullopt, tmpl);
    // The title quotes the template's name as it came, outer spaces included; the trimming belongs
    // to the suggested name.
    EXPECT_EQ(copy.title(), "新建战法（以「  一个名字正好二十五个字一个名字正好二十五个字一个名字正好  」为模板）");
    // The suggested name is trimmed, cut to 20 characters and given the 4-character suffix: 28
    // characters become 20 + 4 = 24.
    EXPECT_EQ(copy.initialName(), "一个名字正好二十五个字一个名字正好二十五（我的）");
    EXPECT_EQ(kTemplateDraftName(QStringLiteral(" 短 ")), "短（我的）");

    const StrategySpecForm edit(mine, tmpl);  // editing wins
    EXPECT_EQ(edit.title(), "改这个战法：我的线");
    EXPECT_EQ(edit.initialName(), "我的线");
    EXPECT_EQ(edit.initialMemo(), "备注");
    EXPECT_EQ(edit.direction(), "short");
    EXPECT_EQ(edit.hold(), 7);
    EXPECT_EQ(edit.stop(), 5.0);
    EXPECT_EQ(edit.yearFrom(), 2015);
    EXPECT_EQ(edit.maxOpens(), 3);
}

// Runs one table through blockedReason() and draft() together, because the text on screen and the
// actual refusal must not drift apart.
TEST(StrategySpecForm, RefusesToSaveWithThePartsTexts) {
    struct Case {
        const char* what;
        const char* name;
        // Changes a fresh Lists for its own case, so no case sees what another one did.
        std::function<void(Lists&)> lists;
        const char* seed;  // nullptr: a new strategy
        std::optional<QString> blocked;
    };
    // n is 33, while the catalogue offers 20 and 55, so the entry matches no preset and is carried
    // over from the seed. Such an entry does not depend on the pattern list.
    const char* keptIndicator = R"({"id": "k", "name": "留", "spec": {"entry": {"kind": "indicator", "id": "donchian_high_break",
        "params": {"n": 33}}}})";
    // The name cases include tabs and spaces, since a blank name counts as empty. The pattern
    // cases include a list that has a ready pattern on the exit side, which cannot serve as an
    // entry.
    const Case cases[] = {
        {"modes not loaded", "名", [](Lists& l) { l.modesLoaded = false; }, nullptr,
         QStringLiteral("品类清单还没取到 —— 取到了才知道这一局练什么")},
        {"empty name", "", [](Lists&) {}, nullptr, QStringLiteral("先给这个战法起个名字")},
        {"blank name", "  \t ", [](Lists&) {}, nullptr, QStringLiteral("先给这个战法起个名字")},
        {"no ready mode", "名", [](Lists& l) { l.m = modes(R"([{"mode": "x", "label": "x", "ready": false}])"); }, nullptr,
         QStringLiteral("没有可练的品类，存不了")},
        {"no entry pattern", "名", [](Lists& l) { l.p.clear(); }, nullptr, QStringLiteral("服务端没给任何买点形态，存不了")},
        {"only exit patterns", "名", [](Lists& l) { l.p = patterns(R"([{"id": "x", "ready": true, "side": "exit"}])"); }, nullptr,
         QStringLiteral("服务端没给任何买点形态，存不了")},
        {"kept entry needs no pattern", "名", [](Lists& l) { l.p.clear(); }, keptIndicator, std::nullopt},
        {"complete", "名", [](Lists&) {}, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        Lists l;
        c.lists(l);
        const StrategySpecForm form(seed(c.seed), std::nullopt);
        EXPECT_EQ(form.blockedReason(QString::fromUtf8(c.name), l.get()), c.blocked) << c.what;
        // A draft exists exactly when there is no reason to refuse. If the two checks differed,
        // the editor could refuse without a word or save what it says it cannot.
        EXPECT_EQ(form.draft(QString::fromUtf8(c.name), {}, l.get()).has_value(), !c.blocked) << c.what;
    }
}

// Takes one form from its defaults through indicator, preset and exit picks and back to a pattern.
// The order matters: the later steps show that a new pick replaces the former one completely.
TEST(StrategySpecForm, NewStrategyDraft) {
    Lists l;
    StrategySpecForm form(std::nullopt, std::nullopt);
    // With nothing picked, the first ready mode is shown as chosen.
    EXPECT_EQ(form.modeOf(StrategySpecForm::readyModes(l.get())), "blind_a");
    EXPECT_EQ(form.entryOf(form.entryPatterns(l.p)), "p1");  // p2 is not ready, x1 is an exit
    EXPECT_EQ(form.entryPatterns(l.p).size(), 1u);
    // With no seed and no pick, the form falls back to the hold rule; it is a choice from the
    // catalogue, not a rule carried over.
    const auto exit = form.exitPick(&l.b);
    EXPECT_FALSE(exit.kept);
    ASSERT_TRUE(exit.block);
    EXPECT_TRUE(exit.block->isHold());
    // Name and memo are trimmed when the draft is made, line breaks included.
    const auto d = form.draft(QStringLiteral("  回踩 \n"), QStringLiteral(" 不追高 "), l.get());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->name, "回踩");
    EXPECT_EQ(d->memo, "不追高");
    // Compares the whole text, so key order and the nulls for unset limits are part of what is
    // checked. The 10 is the form's starting hold.
    EXPECT_EQ(specJson(d), R"({"mode":"blind_a","side":"long","entry":{"kind":"pattern","id":"p1"},)"
                           R"("exit":{"kind":"rule","rule":"hold","params":{"hold_bars":10}},)"
                           R"("risk":{"stop_pct":null,"take_pct":null,"max_hold_bars":null,"max_opens":null},)"
                           R"("era":{"year_from":null,"year_to":null}})");

    // Blocks and presets, stop, take and years.
    form.pickIndicator(QStringLiteral("donchian_high_break"), &l.b);
    // Index 1 is the second preset, so the saved params become {"n":55}.
    form.pickIndicatorPreset(1, &l.b);
    form.pickExit(QStringLiteral("ma_break"), &l.b);
    // No preset was picked for ma_break. Its default index 1 applies, and the draft below
    // therefore saves ma 250.
    EXPECT_EQ(form.exitPick(&l.b).preset, 1);  // the block's default
    form.setStop(8);
    form.setTake(12.5);
    form.setYearFrom(2017);
    // Stop and take are reals, so a stop of 8 is written as 8.0, while the year stays a whole
    // number.
    EXPECT_EQ(specJson(form.draft(QStringLiteral("n"), {}, l.get())),
              R"({"mode":"blind_a","side":"long","entry":{"kind":"indicator","id":"donchian_high_break","params":{"n":55}},)"
              R"("exit":{"kind":"rule","rule":"ma_break","params":{"ma":250}},)"
              R"("risk":{"stop_pct":8.0,"take_pct":12.5,"max_hold_bars":null,"max_opens":null},)"
              R"("era":{"year_from":2017,"year_to":null}})");

    // Blocks without presets still save their rule.
    form.pickIndicator(QStringLiteral("empty"), &l.b);
    form.pickExit(QStringLiteral("bare"), &l.b);
    // The two sides differ when there are no params: the entry writes an empty object, and the
    // exit leaves the key out.
    const auto bare = form.draft(QStringLiteral("n"), {}, l.get());
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->spec.toJson()["entry"].dump(), R"({"kind":"indicator","id":"empty","params":{}})");
    EXPECT_EQ(bare->spec.toJson()["exit"].dump(), R"({"kind":"rule","rule":"bare"})");

    // Back to a pattern and the hold slider.
    form.pickEntryPattern(std::nullopt);  // a pick of none is ignored
    // The indicator block "empty" is still the pick after the ignored call.
    EXPECT_TRUE(form.entryPick(&l.b).block);
    form.pickEntryPattern(QStringLiteral("p1"));
    form.pickExit(QStringLiteral("hold"), &l.b);
    // The hold length picked here replaces the starting 10 in the saved rule, giving hold_bars 33.
    form.setHoldInExitPicker(33);
    // Neither the indicator's id nor its params may linger in the entry once a pattern is picked.
    const auto back = form.draft(QStringLiteral("n"), {}, l.get())->spec.toJson();
    EXPECT_EQ(back["entry"].dump(), R"({"kind":"pattern","id":"p1"})");
    EXPECT_EQ(back["exit"].dump(), R"({"kind":"rule","rule":"hold","params":{"hold_bars":33}})");
}

// The direction depends on the mode, which can change in two ways: by the user's pick, which
// resets the direction, or by the server's list, which changes just what is shown and saved.
TEST(StrategySpecForm, ShortAndModesThatAreNoLongerOffered) {
    Lists l;
    const auto shortSeed = seed(R"({"id": "s", "name": "空", "spec": {"mode": "futures", "side": "short",
        "entry": {"kind": "pattern", "id": "p1"}}})");
    StrategySpecForm form(shortSeed, std::nullopt);
    auto ready = StrategySpecForm::readyModes(l.get());
    // futures is ready and has allow_short, and the seed selects it, so both directions are on
    // offer.
    EXPECT_TRUE(form.offersShort(ready));
    EXPECT_EQ(form.draft(QStringLiteral("空"), {}, l.get())->spec.side, "short");

    // Switching to a long-only mode resets the direction.
    form.pickMode(QStringLiteral("blind_a"), l.m);
    EXPECT_EQ(form.direction(), "long");
    // The list is the same as before; the answer changes because the form now stands on blind_a,
    // which has no allow_short.
    EXPECT_FALSE(form.offersShort(ready));
    form.pickMode(QStringLiteral("futures"), l.m);
    // Going back to futures does not bring the short side back by itself, since the switch to
    // blind_a had reset it; it has to be picked again.
    form.pickDirection(QStringLiteral("short"));
    EXPECT_EQ(form.draft(QStringLiteral("空"), {}, l.get())->spec.side, "short");

    // The server stops offering the mode: the first offered one is shown and saved, and
    // it cannot be shorted.
    l.m = modes(R"([{"mode": "blind_a", "label": "A", "ready": true}, {"mode": "futures", "label": "F", "ready": false, "allow_short": true}])");
    ready = StrategySpecForm::readyModes(l.get());
    EXPECT_EQ(form.modeOf(ready), "blind_a");
    // The draft works out the fallback from the lists it is given and leaves the form's own picks
    // untouched: it saves blind_a and long while direction() still says short.
    const auto d = form.draft(QStringLiteral("空"), {}, l.get());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->spec.mode, "blind_a");
    EXPECT_EQ(d->spec.side, "long");
    EXPECT_EQ(form.direction(), "short");  // kept for when the mode comes back
}

// Follows rules that come with the seed. Those that match a catalogue preset open as ordinary
// picks; the others are marked kept and written back until switchEntry() or switchExit() drops
// them.
TEST(StrategySpecForm, CarriedOverRules) {
    Lists l;
    // An indicator entry of a catalogue preset opens in the pickers and saves unchanged.
    const auto preset = seed(R"({"id": "a", "name": "a", "spec": {"mode": "blind_a",
        "entry": {"kind": "indicator", "id": "donchian_high_break", "params": {"n": 20.0}},
        "exit": {"kind": "rule", "rule": "ma_break", "params": {"ma": 60}}}})");
    const StrategySpecForm onPreset(preset, std::nullopt);
    const auto entry = onPreset.entryPick(&l.b);
    EXPECT_FALSE(entry.kept);
    ASSERT_TRUE(entry.block);
    // 20.0 in the seed matches the catalogue's 20, so params are compared as numbers and not as
    // text.
    EXPECT_EQ(entry.preset, 0);
    const auto exit = onPreset.exitPick(&l.b);
    ASSERT_TRUE(exit.block);
    EXPECT_EQ(exit.block->rule, "ma_break");
    // The seed's ma 60 selects preset 0, although the block's default is 1: a matching seed goes
    // before the default.
    EXPECT_EQ(exit.preset, 0);
    const auto saved = onPreset.draft(QStringLiteral("a"), {}, l.get())->spec.toJson();
    // The seed's own spelling 20.0 is saved, not the catalogue's 20, so an untouched edit does not
    // alter the stored rule.
    EXPECT_EQ(saved["entry"].dump(), R"({"kind":"indicator","id":"donchian_high_break","params":{"n":20.0}})");
    EXPECT_EQ(saved["exit"].dump(), R"({"kind":"rule","rule":"ma_break","params":{"ma":60}})");

    // Params of no preset are carried over, even without any pattern, until switched.
    const auto odd = seed(R"({"id": "b", "name": "b", "entry_text": "自定的入场",
        "spec": {"mode": "blind_a", "entry": {"kind": "indicator", "id": "donchian_high_break", "params": {"n": 33}},
                 "exit": {"kind": "pattern", "id": "x1"}}})");
    StrategySpecForm kept(odd, std::nullopt);
    EXPECT_TRUE(kept.entryPick(&l.b).kept);
    EXPECT_TRUE(kept.exitPick(&l.b).kept);
    EXPECT_EQ(kept.seedEntryText(), QStringLiteral("自定的入场"));
    // The seed sent entry_text but no exit_text, so there is no wording to show for the kept exit.
    EXPECT_FALSE(kept.seedExitText());
    // With the patterns gone, a new entry could not be saved, yet the kept one still can.
    l.p.clear();
    const auto untouched = kept.draft(QStringLiteral("b"), {}, l.get())->spec.toJson();
    EXPECT_EQ(untouched["entry"].dump(), R"({"kind":"indicator","id":"donchian_high_break","params":{"n":33}})");
    EXPECT_EQ(untouched["exit"].dump(), R"({"kind":"pattern","id":"x1"})");
    // The patterns must be back before the switch, because the entry that replaces the kept one is
    // the first ready pattern.
    l.p = patterns(kPatterns);
    kept.switchEntry();
    kept.switchExit();
    EXPECT_FALSE(kept.entryPick(&l.b).kept);
    EXPECT_EQ(kept.entryOf(kept.entryPatterns(l.p)), "p1");
    // After the switch nothing of the seed's rules is left: the entry becomes p1 and the exit the
    // hold rule with its starting 10 bars.
    const auto switched = kept.draft(QStringLiteral("b"), {}, l.get())->spec.toJson();
    EXPECT_EQ(switched["entry"].dump(), R"({"kind":"pattern","id":"p1"})");
    EXPECT_EQ(switched["exit"].dump(), R"({"kind":"rule","rule":"hold","params":{"hold_bars":10}})");

    // Without the catalogue a kept rule stays kept; params of the wrong shape match nothing.
    const StrategySpecForm noCatalogue(preset, std::nullopt);
    EXPECT_TRUE(noCatalogue.entryPick(nullptr).kept);
    // The list [20] holds the same number as the first preset, but without the name n it cannot
    // match the object {"n": 20}.
    const StrategySpecForm listParams(
        seed(R"({"id": "c", "name": "c", "spec": {"entry": {"kind": "indicator", "id": "donchian_high_break", "params": [20]}}})"),
        std::nullopt);
    EXPECT_TRUE(listParams.entryPick(&l.b).kept);
}

TEST(StrategySpecForm, AnUntouchedEditWritesNoEmptyRules) {
    Lists l;
    // The server sent neither an entry nor an exit: the editor shows (and saves) its own
    // first choices instead of writing empty objects back.
    const auto bare = seed(R"({"id": "e", "name": "空壳", "spec": {"mode": "blind_a"}})");
    const StrategySpecForm form(bare, std::nullopt);
    // A missing rule is not a rule to carry over. Were it marked kept, the draft would write an
    // empty entry back.
    EXPECT_FALSE(form.entryPick(&l.b).kept);
    EXPECT_FALSE(form.exitPick(&l.b).kept);
    const auto spec = form.draft(QStringLiteral("空壳"), {}, l.get())->spec.toJson();
    EXPECT_EQ(spec["entry"].dump(), R"({"kind":"pattern","id":"p1"})");
    EXPECT_EQ(spec["exit"].dump(), R"({"kind":"rule","rule":"hold","params":{"hold_bars":10}})");
}

// A pattern that is no longer ready stays selectable for the strategy that was saved with it, so
// opening the editor does not silently move the strategy to another entry.
TEST(StrategySpecForm, SeedPatternThatStoppedBeingReady) {
    Lists l;
    const auto old = seed(R"({"id": "o", "name": "旧", "spec": {"entry": {"kind": "pattern", "id": "p2"}}})");
    StrategySpecForm form(old, std::nullopt);
    const auto entries = form.entryPatterns(l.p);
    ASSERT_EQ(entries.size(), 2u);  // p1 and the seed's own p2; never the exit pattern
    EXPECT_EQ(form.entryOf(entries), "p2");
    EXPECT_TRUE(form.entryNotReady(l.get()));
    form.pickEntryPattern(QStringLiteral("p1"));
    EXPECT_FALSE(form.entryNotReady(l.get()));
    // Goes by way of an indicator to show that the seed's p2 can still be picked after other
    // picks, and that the not-ready mark follows the current pick.
    form.pickIndicator(QStringLiteral("donchian_high_break"), &l.b);
    form.pickEntryPattern(QStringLiteral("p2"));
    EXPECT_TRUE(form.entryNotReady(l.get()));
}

// max_hold_bars, max_opens and year_to must survive an edit unchanged, or saving would quietly
// loosen the strategy's limits.
TEST(StrategySpecForm, KeepsWhatTheFormCannotChange) {
    Lists l;
    const auto s = seed(R"({"id": "k", "name": "k", "spec": {"mode": "blind_a", "entry": {"kind": "pattern", "id": "p1"},
        "risk": {"max_hold_bars": 15, "max_opens": 3}, "era": {"year_from": 2010, "year_to": 2020}}})");
    StrategySpecForm form(s, std::nullopt);
    // Clears the first year alone; the last year, 2020, must not go with it.
    form.setYearFrom(std::nullopt);
    const auto spec = form.draft(QStringLiteral("k"), {}, l.get())->spec;
    EXPECT_EQ(spec.maxOpens, 3);
    EXPECT_EQ(spec.maxHoldBars, 15);
    EXPECT_EQ(spec.yearTo, 2020);
    EXPECT_FALSE(spec.yearFrom);
    // The seed has no exit rule, so the hold starts from its max_hold_bars of 15 instead of the
    // usual 10.
    EXPECT_EQ(spec.holdBars, 15);
}

}  // namespace
}  // namespace vt
