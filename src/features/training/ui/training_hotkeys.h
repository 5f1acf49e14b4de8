#pragma once
// The training screen's keys: which key means which action, and whether an action
// applies to the game as it stands. No widget here; TrainingShortcuts carries the
// decisions out.

#include <Qt>

#include <QString>

#include "features/training/model/wire_words.h"

#include <array>
#include <optional>

namespace vt {

enum class VtHotkey { advance, advance5, buy, sell, short_, autoPlay, pct25, pct50, pct75, pct100, intraday, barPrev, barNext };

struct VtHotkeyInfo {
    VtHotkey key{};
    QString label{};
    QString description{};
};

// In the order the hotkey sheet lists them.
const std::array<VtHotkeyInfo, 13>& vtHotkeys();

// The hotkey of a pressed key (by its meaning on the active layout). A key held
// with Ctrl, Alt or Meta is a shortcut of something else and maps to nothing; keypad
// digits map to nothing either.
std::optional<VtHotkey> hotkeyForKey(int key, Qt::KeyboardModifiers modifiers);

// Desktop platforms have a hardware keyboard: key caps and key hints show.
bool hasHardwareKeyboard();
void setHardwareKeyboardForTest(std::optional<bool> present);

struct HotkeyFacts {
    bool busy = false;
    bool finished = false;
    int cursor = 0;
    int totalBars = 0;
    int qty = 0;
    int sellable = 0;
    bool allowShort = false;
    int rows = 0;                   // rows of the chart, warm-up included
    std::optional<int> drillRow{};    // the selected row, else the last one
    bool intradayAtDrillRow = false;
};

enum class HotkeyEffect { none, step, order, togglePlayback, setPct, requestIntraday, selectBar };

struct HotkeyDecision {
    bool handled = false;
    HotkeyEffect effect = HotkeyEffect::none;
    bool stopPlaybackFirst = false;
    int steps = 0;       // step
    TradeSide side{};      // order
    double pct = 0;      // setPct
    int row = 0;         // requestIntraday, selectBar
    bool operator==(const HotkeyDecision&) const = default;
};

HotkeyDecision decideHotkey(VtHotkey key, const HotkeyFacts& facts);

}  // namespace vt
