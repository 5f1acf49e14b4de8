/*
 * Builds the drawing menu as plain data and works out where the tools float around the cursor
 * readout. placeRefTools predicts the readout box, then tries the home row, a row below the box
 * and last the compact pill, whose side refGrainLeft picks. The remembered side lives with the
 * caller and has to be passed back in, or the pill could jump sides as the pointer nears it.
 */
#include "features/training/ui/ref_tools_layout.h"

#include "kline/chart/vt_cursor_readout.h"

#include <algorithm>

namespace vt {

namespace {

constexpr double kReadoutW = kVtReadoutWidth;
constexpr double kPillW = 72;
constexpr double kToolsBand = 44;

}  // namespace

QString refToolActionName(RefToolAction action) {
    switch (action) {
    case RefToolAction::trend: return QStringLiteral("trend");
    case RefToolAction::fib: return QStringLiteral("fib");
    case RefToolAction::drawHLine: return QStringLiteral("drawHLine");
    case RefToolAction::drawTrend: return QStringLiteral("drawTrend");
    case RefToolAction::drawFib: return QStringLiteral("drawFib");
    case RefToolAction::undo: return QStringLiteral("undo");
    case RefToolAction::clear: return QStringLiteral("clear");
    case RefToolAction::refLine: return QStringLiteral("refLine");
    }
    return {};
}

std::vector<RefMenuItem> kRefMenuItems(std::optional<VtDrawTool> tool, RefMenuFlags flags) {
    using K = RefMenuItem::Kind;
    std::vector<RefMenuItem> items{
        {K::title, QStringLiteral("自动落点（放好再拖）"), {}, false, false},
        {K::action, QStringLiteral("趋势线"), RefToolAction::trend},
        {K::action, QStringLiteral("黄金分割"), RefToolAction::fib},
        {K::divider, {}, {}, false, false},
        {K::title, QStringLiteral("手画（自己点位置）"), {}, false, false},
    };
    const std::pair<VtDrawTool, RefToolAction> hand[] = {{VtDrawTool::hLine, RefToolAction::drawHLine},
                                                          {VtDrawTool::trend, RefToolAction::drawTrend},
                                                          {VtDrawTool::fib, RefToolAction::drawFib}};
    // With no active tool the empty optional equals none of the three, so no entry is checked.
    for (const auto& [t, a] : hand) items.push_back({K::action, vtLabel(t), a, tool == t});
    if (flags.withRowActions) {
        items.push_back({K::divider, {}, {}, false, false});
        if (flags.hasLines) {
            items.push_back({K::action, QStringLiteral("撤"), RefToolAction::undo});
            items.push_back({K::action, QStringLiteral("清"), RefToolAction::clear});
        }
        items.push_back({K::action, QStringLiteral("参考线"), RefToolAction::refLine, false, flags.canRefLine});
    }
    return items;
}

double refGrainLeft(QPointF position, double x, double w, std::optional<bool>& onLeft) {
    const double leftSlot = 4;
    const double rightSlot = w - 138;
    // Room is the gap between pill and readout box; negative means they overlap. A box starting at
    // x = 100 leaves 100 - (4 + 72) = 24 on the left.
    const double roomLeft = x - (leftSlot + kPillW);
    const double roomRight = rightSlot - (x + kReadoutW);
    const auto slotOf = [&](bool left) { return left ? leftSlot : rightSlot; };
    const auto roomOf = [&](bool left) { return left ? roomLeft : roomRight; };
    std::optional<bool> side;
    if (onLeft) {
        const double slot = slotOf(*onLeft);
        // A pointer on the pill, or within 8 px beside it, keeps the current side so the pill does
        // not flee from a click. This holds only while the readout leaves that side free.
        if (position.x() >= slot - 8 && position.x() <= slot + kPillW + 8 && roomOf(*onLeft) >= 0) side = *onLeft;
    }
    if (!side) {
        const bool preferLeft = position.x() < x + kReadoutW / 2;
        if (roomOf(preferLeft) >= 0) {
            side = preferLeft;
        } else if (roomOf(!preferLeft) >= 0) {
            side = !preferLeft;
        } else {
            // Neither side is free, so take the one with less overlap; a tie goes left.
            side = roomLeft >= roomRight;
        }
    }
    onLeft = side;
    return slotOf(*side);
}

RefToolsPlacement placeRefTools(const std::optional<RefToolsPointer>& pointer, QSizeF area, double homeTop,
                                double h, std::optional<bool>& grainOnLeft) {
    const RefToolsPlacement home{std::nullopt, homeTop};
    if (!pointer) return home;
    const QRectF& pane = pointer->pane;
    const QPointF box = vtCursorReadoutRect(pointer->position - pane.topLeft(), pane.size(), h);
    const double c = pane.top() + box.y();
    // The readout starts below the tools' band. With homeTop 8 that is a box top of 52 or more.
    if (c >= homeTop + kToolsBand) return home;
    const double below = c + h + 16;
    const double limit = area.height() - kToolsBand - 4;
    // The inner max keeps the clamp's bounds in order when the area is too short for the band,
    // where limit falls under homeTop.
    if (below <= limit) return {std::nullopt, std::clamp(below, homeTop, std::max(homeTop, limit))};
    return {refGrainLeft(pointer->position, pane.left() + box.x(), area.width(), grainOnLeft), homeTop};
}

double refReadoutHeight(const RefReadoutFacts& f) {
    const int lines = f.legendEntries + 4 + int(f.change) + int(f.warmup) + int(f.volumeRatio) + int(f.extra) +
                      int(f.intraday);
    return 18.0 * lines + 14;
}

}  // namespace vt
