/*
 * Tests the keyboard of the training screen as two pure stages, without a widget or an event.
 * hotkeyForKey turns a Qt key and its modifiers into a VtHotkey or nothing, and decideHotkey
 * weighs a VtHotkey against a snapshot of the game and returns a HotkeyDecision. Both are driven
 * by tables; describe flattens a decision to a short string, so one row pins the effect, its
 * argument and whether playback stops first. A separate test ties the order of the help sheet to
 * the enum's numeric values.
 */
#include "features/training/ui/training_hotkeys.h"

#include <gtest/gtest.h>

#include <string>

namespace vt {
namespace {

TEST(TrainingHotkeys, KeyMap) {
    const auto none = Qt::NoModifier;
    // The keypad flag is accepted on the arrow but not on the digit: Right with KeypadModifier
    // still advances five, while keypad 1 is left alone. Qt sets that flag on arrow keys on macOS,
    // so rejecting it everywhere would lose the arrow there.
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        std::optional<VtHotkey> expected;
    } cases[] = {
        {Qt::Key_Space, none, VtHotkey::advance},
        {Qt::Key_H, none, VtHotkey::advance},
        {Qt::Key_H, Qt::ShiftModifier, VtHotkey::advance},  // a capital letter is the same key
        {Qt::Key_N, none, VtHotkey::advance5},
        {Qt::Key_Right, none, VtHotkey::advance5},
        {Qt::Key_Right, Qt::KeypadModifier, VtHotkey::advance5},
        {Qt::Key_B, none, VtHotkey::buy},
        {Qt::Key_S, none, VtHotkey::sell},
        {Qt::Key_D, none, VtHotkey::short_},
        {Qt::Key_A, none, VtHotkey::autoPlay},
        {Qt::Key_1, none, VtHotkey::pct25},
        {Qt::Key_2, none, VtHotkey::pct50},
        {Qt::Key_3, none, VtHotkey::pct75},
        {Qt::Key_4, none, VtHotkey::pct100},
        {Qt::Key_T, none, VtHotkey::intraday},
        {Qt::Key_BracketLeft, none, VtHotkey::barPrev},
        {Qt::Key_BracketRight, none, VtHotkey::barNext},
        // Not ours.
        {Qt::Key_5, none, std::nullopt},
        {Qt::Key_1, Qt::KeypadModifier, std::nullopt},
        {Qt::Key_Left, none, std::nullopt},
        {Qt::Key_Return, none, std::nullopt},
        {Qt::Key_Exclam, Qt::ShiftModifier, std::nullopt},
        // Held with a command modifier the key belongs to another shortcut: Ctrl+S must not sell.
        {Qt::Key_S, Qt::ControlModifier, std::nullopt},
        {Qt::Key_B, Qt::AltModifier, std::nullopt},
        {Qt::Key_Space, Qt::MetaModifier, std::nullopt},
        {Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier, std::nullopt},
    };
    // std::hex stays in force for both numbers, so a failure on Ctrl+S reads "key 53 mods
    // 4000000".
    for (const auto& c : cases)
        EXPECT_EQ(hotkeyForKey(c.key, c.mods), c.expected) << "key " << std::hex << c.key << " mods " << c.mods.toInt();
}

TEST(TrainingHotkeys, SheetListsEveryKeyInOrder) {
    const auto& all = vtHotkeys();
    EXPECT_EQ(all.front().label, QStringLiteral("空格 / H"));
    EXPECT_EQ(all.back().description, QStringLiteral("选中后一根"));
    // The position in the list must equal the enum value, so a new key has to go in the same place
    // in both. The two checks above pin the ends of the list.
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(static_cast<std::size_t>(all[i].key), i);
}

// An unhandled decision gives "-" whatever its other fields hold, so those are not compared.
std::string describe(const HotkeyDecision& d) {
    if (!d.handled) return "-";
    std::string out = d.stopPlaybackFirst ? "stop+" : "";
    switch (d.effect) {
    case HotkeyEffect::none: return out + "none";
    case HotkeyEffect::step: return out + "step " + std::to_string(d.steps);
    case HotkeyEffect::order: return out + wireWord(d.side).toStdString();
    case HotkeyEffect::togglePlayback: return out + "toggle";
    // The cast cuts off instead of rounding. That is exact for the four sizes, 0.25 to 1.0, but a
    // size like 0.29 would print as 28.
    case HotkeyEffect::setPct: return out + "pct " + std::to_string(static_cast<int>(d.pct * 100));
    case HotkeyEffect::requestIntraday: return out + "intraday " + std::to_string(d.row);
    case HotkeyEffect::selectBar: return out + "select " + std::to_string(d.row);
    }
    return out;
}

TEST(TrainingHotkeys, DecisionTable) {
    // The base state is mid-game, with the last of 20 rows (index 19) drilled. Fields not named
    // here keep the defaults of HotkeyFacts, and the rows for a flat position rely on those.
    HotkeyFacts flat{.cursor = 5, .totalBars = 10, .rows = 20, .drillRow = 19, .intradayAtDrillRow = true};
    // Edits a copy, so a changed fact cannot leak from one state into the next.
    auto with = [&](auto edit) {
        HotkeyFacts f = flat;
        edit(f);
        return f;
    };
    const HotkeyFacts busy = with([](auto& f) { f.busy = true; });
    const HotkeyFacts finished = with([](auto& f) { f.finished = true; });
    // The cursor equal to totalBars is the end of the game, with no bar left to step to.
    const HotkeyFacts atEnd = with([](auto& f) { f.cursor = 10; });
    const HotkeyFacts longToday = with([](auto& f) { f.qty = 300; f.sellable = 0; });
    const HotkeyFacts longSellable = with([](auto& f) { f.qty = 300; f.sellable = 300; });
    const HotkeyFacts longAtEnd = with([](auto& f) { f.qty = 300; f.sellable = 300; f.cursor = 10; });
    // A negative qty is a short position; sellable is left as it was, since covering must not
    // depend on it.
    const HotkeyFacts shortPos = with([](auto& f) { f.qty = -200; f.allowShort = true; });
    const HotkeyFacts shortable = with([](auto& f) { f.allowShort = true; });
    const HotkeyFacts longShortable = with([](auto& f) { f.qty = 100; f.sellable = 100; f.allowShort = true; });
    const HotkeyFacts selected = with([](auto& f) { f.drillRow = 7; f.intradayAtDrillRow = false; });
    const HotkeyFacts noRows = with([](auto& f) { f.rows = 0; f.drillRow.reset(); f.intradayAtDrillRow = false; });
    const HotkeyFacts firstRow = with([](auto& f) { f.drillRow = 0; });

    // Steps and orders expect "stop+", while size, selection, minute view and the playback toggle
    // do not. The bar keys clamp to the existing rows: from row 19 of 20, previous gives 18 and
    // next stays at 19, and previous from row 0 stays at 0.
    const struct {
        const char* name;
        VtHotkey key;
        HotkeyFacts facts;
        std::string expected;
    } cases[] = {
        {"step", VtHotkey::advance, flat, "stop+step 1"},
        {"five", VtHotkey::advance5, flat, "stop+step 5"},
        {"busy: nothing", VtHotkey::advance, busy, "-"},
        {"busy: not even the size", VtHotkey::pct75, busy, "-"},
        {"finished: nothing", VtHotkey::pct75, finished, "-"},
        {"no step past the end", VtHotkey::advance, atEnd, "-"},
        {"no five past the end", VtHotkey::advance5, atEnd, "-"},
        {"size keys work at the end", VtHotkey::pct75, atEnd, "pct 75"},
        {"25", VtHotkey::pct25, flat, "pct 25"},
        {"100", VtHotkey::pct100, flat, "pct 100"},
        {"buy flat", VtHotkey::buy, flat, "stop+buy"},
        {"no buy at the end", VtHotkey::buy, atEnd, "-"},
        {"no buy while short", VtHotkey::buy, shortPos, "-"},
        {"nothing to sell flat", VtHotkey::sell, flat, "-"},
        {"bought today under T+1", VtHotkey::sell, longToday, "-"},
        {"sell long", VtHotkey::sell, longSellable, "stop+sell"},
        {"selling is allowed at the end", VtHotkey::sell, longAtEnd, "stop+sell"},
        {"cover a short whatever is sellable", VtHotkey::sell, shortPos, "stop+cover"},
        {"short flat", VtHotkey::short_, shortable, "stop+short"},
        {"add to a short", VtHotkey::short_, shortPos, "stop+short"},
        {"no short while long", VtHotkey::short_, longShortable, "-"},
        {"no short in this mode", VtHotkey::short_, flat, "-"},
        {"auto play", VtHotkey::autoPlay, flat, "toggle"},
        {"no auto play at the end", VtHotkey::autoPlay, atEnd, "-"},
        {"minute view of the last row", VtHotkey::intraday, flat, "intraday 19"},
        {"no minute data that day", VtHotkey::intraday, selected, "-"},
        {"no rows, no minute view", VtHotkey::intraday, noRows, "-"},
        {"previous from the last row", VtHotkey::barPrev, flat, "select 18"},
        {"next stays on the last row", VtHotkey::barNext, flat, "select 19"},
        {"previous from a selection", VtHotkey::barPrev, selected, "select 6"},
        {"previous stays on the first row", VtHotkey::barPrev, firstRow, "select 0"},
        {"no rows to select", VtHotkey::barNext, noRows, "-"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(decideHotkey(c.key, c.facts)), c.expected) << c.name;
}

}  // namespace
}  // namespace vt
