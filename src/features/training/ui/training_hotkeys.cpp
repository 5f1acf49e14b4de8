/*
 * Turns a key press into a decision without carrying it out. hotkeyForKey maps the key to an
 * action, and decideHotkey checks that action against a snapshot of the game and returns the
 * effect with its parameters. Apart from the keyboard override for tests, the results depend only
 * on the arguments and the platform.
 */
#include "features/training/ui/training_hotkeys.h"

#include <algorithm>

namespace vt {

const std::array<VtHotkeyInfo, 13>& vtHotkeys() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The labels repeat the mapping in hotkeyForKey and must be changed along with
    // it.
    static const std::array<VtHotkeyInfo, 13> all{{
        {VtHotkey::advance, QStringLiteral("空格 / H"), QStringLiteral("持有 / 观望")},
        {VtHotkey::advance5, QStringLiteral("N / →"), QStringLiteral("快进 5 根")},
        {VtHotkey::buy, QStringLiteral("B"), QStringLiteral("买入")},
        {VtHotkey::sell, QStringLiteral("S"), QStringLiteral("卖出 / 平空")},
        {VtHotkey::short_, QStringLiteral("D"), QStringLiteral("做空")},
        {VtHotkey::autoPlay, QStringLiteral("A"), QStringLiteral("自动播放")},
        {VtHotkey::pct25, QStringLiteral("1"), QStringLiteral("仓位 25%")},
        {VtHotkey::pct50, QStringLiteral("2"), QStringLiteral("仓位 50%")},
        {VtHotkey::pct75, QStringLiteral("3"), QStringLiteral("仓位 75%")},
        {VtHotkey::pct100, QStringLiteral("4"), QStringLiteral("仓位 100%")},
        {VtHotkey::intraday, QStringLiteral("T"), QStringLiteral("看这一天的分时")},
        {VtHotkey::barPrev, QStringLiteral("["), QStringLiteral("选中前一根")},
        {VtHotkey::barNext, QStringLiteral("]"), QStringLiteral("选中后一根")},
    }};
    return all;
}

std::optional<VtHotkey> hotkeyForKey(int key, Qt::KeyboardModifiers modifiers) {
    // Shift is not in this list, so Shift+B still means buy.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return std::nullopt;
    const bool keypad = modifiers & Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_H: return VtHotkey::advance;
    case Qt::Key_N:
    case Qt::Key_Right: return VtHotkey::advance5;  // arrows carry the keypad flag on some platforms
    case Qt::Key_B: return VtHotkey::buy;
    case Qt::Key_S: return VtHotkey::sell;
    case Qt::Key_D: return VtHotkey::short_;
    case Qt::Key_A: return VtHotkey::autoPlay;
    case Qt::Key_T: return VtHotkey::intraday;
    case Qt::Key_BracketLeft: return VtHotkey::barPrev;
    case Qt::Key_BracketRight: return VtHotkey::barNext;
    default: break;
    }
    // Tested only after the first switch so that an arrow with the keypad flag still works, while
    // keypad 1 to 4 stop here.
    if (keypad) return std::nullopt;
    switch (key) {
    case Qt::Key_1: return VtHotkey::pct25;
    case Qt::Key_2: return VtHotkey::pct50;
    case Qt::Key_3: return VtHotkey::pct75;
    case Qt::Key_4: return VtHotkey::pct100;
    default: return std::nullopt;
    }
}

namespace {

// While this is empty the platform decides.
std::optional<bool> g_keyboardOverride;

}  // namespace

bool hasHardwareKeyboard() {
    if (g_keyboardOverride) return *g_keyboardOverride;
#if defined(Q_OS_MACOS) || defined(Q_OS_WIN) || defined(Q_OS_LINUX)
    return true;
#else
    return false;
#endif
}

void setHardwareKeyboardForTest(std::optional<bool> present) { g_keyboardOverride = present; }

// Every refusal returns the decision unhandled with effect none. A busy or finished game refuses
// all keys.
HotkeyDecision decideHotkey(VtHotkey key, const HotkeyFacts& f) {
    HotkeyDecision d;
    if (f.busy || f.finished) return d;
    const bool atEnd = f.cursor >= f.totalBars;
    auto order = [&](TradeSide side) {
        d.handled = true;
        d.effect = HotkeyEffect::order;
        d.stopPlaybackFirst = true;
        d.side = side;
    };
    switch (key) {
    case VtHotkey::advance:
    case VtHotkey::advance5:
        if (atEnd) return d;
        d.handled = true;
        d.effect = HotkeyEffect::step;
        d.stopPlaybackFirst = true;
        d.steps = key == VtHotkey::advance ? 1 : 5;
        return d;
    case VtHotkey::buy:
        // A negative qty is a short position, which buy does not close; the sell key does that.
        if (atEnd || f.qty < 0) return d;
        order(TradeSide::buy);
        return d;
    case VtHotkey::sell:
        // The sellable limit applies only when not short: qty 100 with sellable 0 is refused,
        // while qty -100 becomes a cover order. The last bar does not block this key.
        if (f.qty >= 0 && f.sellable < 1) return d;
        order(f.qty < 0 ? TradeSide::cover : TradeSide::sell);
        return d;
    case VtHotkey::short_:
        // Shorting needs permission from the game and no long position; an existing short may be
        // added to.
        if (atEnd || !f.allowShort || f.qty > 0) return d;
        order(TradeSide::shortSell);
        return d;
    case VtHotkey::autoPlay:
        if (atEnd) return d;
        d.handled = true;
        // stopPlaybackFirst stays false, because stopping first would defeat the toggle.
        d.effect = HotkeyEffect::togglePlayback;
        return d;
    case VtHotkey::pct25:
    case VtHotkey::pct50:
    case VtHotkey::pct75:
    case VtHotkey::pct100:
        d.handled = true;
        d.effect = HotkeyEffect::setPct;
        d.pct = key == VtHotkey::pct25 ? 0.25 : key == VtHotkey::pct50 ? 0.5 : key == VtHotkey::pct75 ? 0.75 : 1.0;
        return d;
    case VtHotkey::intraday:
        if (!f.drillRow || !f.intradayAtDrillRow) return d;
        d.handled = true;
        d.effect = HotkeyEffect::requestIntraday;
        d.row = *f.drillRow;
        return d;
    case VtHotkey::barPrev:
    case VtHotkey::barNext: {
        // Without rows the upper bound below would be -1, and std::clamp requires the low bound
        // not to exceed the high one.
        if (f.rows <= 0) return d;
        const int from = f.drillRow.value_or(f.rows - 1);
        d.handled = true;
        d.effect = HotkeyEffect::selectBar;
        // With 50 rows and no selection, from is 49: the previous bar is 48, and the next is
        // clamped back to 49 but still counts as handled.
        d.row = std::clamp(from + (key == VtHotkey::barNext ? 1 : -1), 0, f.rows - 1);
        return d;
    }
    }
    return d;
}

}  // namespace vt
