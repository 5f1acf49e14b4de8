/*
 * Works out the texts, colours and block order of the ledger from the game's data alone.
 * ledgerBlocks says which blocks appear, and the other functions supply their contents;
 * liquidationText tests for its price again, so it can be called without asking ledgerBlocks
 * first. Returns arrive as percent figures and are printed as they are, but the liquidation
 * distance is a fraction and is multiplied by 100.
 */
#include "features/training/ui/ledger_texts.h"

#include "core/format/number_text.h"
#include "features/training/model/session_view.h"

#include <cmath>

namespace vt {

VtColor trendColor(double x) {
    if (x > 0) return VtColor::up;
    if (x < 0) return VtColor::down;
    return VtColor::textMuted;
}

std::vector<LedgerBlock> ledgerBlocks(const SessionView& v) {
    std::vector<LedgerBlock> out{LedgerBlock::pnl};
    if (v.liquidationPrice) out.push_back(LedgerBlock::liquidation);
    out.push_back(LedgerBlock::stats);
    out.push_back(LedgerBlock::days);
    if (!v.fills.empty()) out.push_back(LedgerBlock::fills);
    // A finished game loses playback and brackets, even with bars left or a position still open.
    if (v.cursor < v.totalBars && !v.isFinished()) out.push_back(LedgerBlock::playback);
    if (v.qty != 0 && !v.isFinished()) out.push_back(LedgerBlock::brackets);
    return out;
}

namespace {

std::optional<HoldCompareText> holdCompare(const SessionView& v) {
    const double hold = v.holdReturnPct;
    const double excess = v.excessPct();
    if (std::abs(hold) < 0.05 && std::abs(excess) < 0.05) return std::nullopt;
    HoldCompareText t;
    t.lead = QStringLiteral("一直拿着 ") + fmt::signedFixed(hold, 2) + QStringLiteral("% · ");
    // The middle band includes both ends, so 0.05 and -0.05 read as 打平. A shortfall is negated to
    // print without its sign: -0.60 becomes 落后 0.60%.
    if (excess > 0.05) {
        t.verdict = QStringLiteral("领先 ") + fmt::fixed(excess, 2) + QStringLiteral("%");
        t.verdictColor = VtColor::accent;
    } else if (excess >= -0.05) {
        t.verdict = QStringLiteral("打平");
    } else {
        t.verdict = QStringLiteral("落后 ") + fmt::fixed(-excess, 2) + QStringLiteral("%");
    }
    return t;
}

}  // namespace

PnlCardText pnlCardText(const SessionView& v) {
    PnlCardText t;
    const double pnl = v.pnl();
    t.pnl = fmt::signedFixed(pnl, 0);
    t.pct = fmt::signedFixed(v.pnlPct(), 2) + QStringLiteral("%");
    // The colour follows the unrounded result and serves both figures, so a gain of 0.3 takes the
    // rise colour though it is printed without decimals.
    t.color = trendColor(pnl);
    if (v.qty != 0) {
        // A short position has a negative quantity, so a falling price gains.
        const double floating = (v.lastClose - v.avgCost) * v.qty;
        t.unrealized = QStringLiteral("成本 %1 → 现价 %2 · 浮动盈亏 %3")
                           .arg(fmt::fixed(v.avgCost, 2), fmt::fixed(v.lastClose, 2), fmt::signedFixed(floating, 0));
    }
    t.hold = holdCompare(v);
    // Shown only while a long position is held. barIndex counts from 0, so bar 0 reads as 第 1 根.
    if (v.seededEntry && v.qty >= 1) {
        const SeededEntry& s = *v.seededEntry;
        t.seeded = QStringLiteral("开局就持有 · 第 %1 根接手 %2 %3 @%4")
                       .arg(s.barIndex + 1)
                       .arg(s.qty)
                       .arg(v.unit, fmt::fixed(s.price, 2));
    }
    return t;
}

std::optional<LiquidationText> liquidationText(const SessionView& v) {
    if (!v.liquidationPrice) return std::nullopt;
    // A distance of 0.08 is near and prints as 8.0%. When it is unknown, 1.0 stands in, which
    // prints as 100.0% and does not count as near.
    const double d = v.liquidationDistance().value_or(1.0);
    LiquidationText t;
    t.near = d <= 0.1;
    t.label = t.near ? QStringLiteral("逼近强平") : QStringLiteral("强平价");
    t.price = fmt::fixed(*v.liquidationPrice, 2);
    t.distance = QStringLiteral("距现价 ") + fmt::fixed(d * 100, 1) + QStringLiteral("%");
    // A short position is hurt by a rising price, so its warning wears the rise colour.
    t.warning = v.qty < 0 ? VtColor::up : VtColor::down;
    return t;
}

std::vector<StatPair> ledgerStats(const SessionView& v) {
    const QString unit = QStringLiteral(" ") + v.unit;
    std::vector<StatPair> out;
    out.push_back({QStringLiteral("持仓"), QString::number(v.qty) + unit});
    out.push_back({QStringLiteral("可用"), fmt::fixed(v.available.value_or(v.cash), 0)});
    // Above a leverage of 1, the margin in use takes the place of the sellable quantity, so the
    // list stays at four pairs.
    if (v.maxLeverage > 1) {
        out.push_back({QStringLiteral("占用"), fmt::fixed(v.marginUsed, 0)});
    } else {
        out.push_back({QStringLiteral("可卖"), QString::number(v.sellable) + unit});
    }
    out.push_back({QStringLiteral("剩余"), QString::number(v.remaining()) + QStringLiteral(" 根")});
    return out;
}

std::array<DayItem, 4> ledgerDays(const SessionView& v) {
    return {{
        {QStringLiteral("观望"), QString::number(v.lookDays), v.barUnit, VtColor::textMuted},
        {QStringLiteral("持仓"), QString::number(v.holdingDays), v.barUnit, VtColor::text},
        {QStringLiteral("重仓"), QString::number(v.heavyDays), v.barUnit, v.heavyDays >= 1 ? VtColor::accent : VtColor::textMuted},
        {QStringLiteral("开仓"), QString::number(v.openCount), QStringLiteral("次"), VtColor::textMuted},
    }};
}

QString fillsFoldLabel(int count) { return QStringLiteral("本局成交（%1）").arg(count); }

std::vector<FillRow> fillRows(const std::vector<TrainFill>& fills, bool expanded) {
    std::vector<FillRow> out;
    const int n = static_cast<int>(fills.size());
    const int shown = expanded ? n : std::min(n, kCollapsedFills);
    out.reserve(static_cast<std::size_t>(shown));
    // Walks back from the end to put the last fill first: 9 fills collapsed give indices 8 down to
    // 3. With no fills, n and shown are 0 and the loop does not start.
    for (int i = n - 1; i >= n - shown; --i) {
        const TrainFill& f = fills[static_cast<std::size_t>(i)];
        FillRow r;
        r.barIndex = f.barIndex;
        r.number = QStringLiteral("#") + QString::number(f.barIndex + 1);
        r.side = f.sideLabel();
        // A forced fill takes the accent, whichever side it was.
        r.sideColor = f.forced ? VtColor::accent : f.isBuySide() ? VtColor::up : VtColor::down;
        r.amount = QString::number(f.qty) + QStringLiteral(" @ ") + fmt::fixed(f.price, 2);
        out.push_back(std::move(r));
    }
    return out;
}

std::optional<QString> fillFooter(int count, bool expanded) {
    // Tested before the count, so an expanded list keeps its row for folding back whatever its
    // length.
    if (expanded) return QStringLiteral("收起，只看最近 %1 笔").arg(kCollapsedFills);
    if (count <= kCollapsedFills) return std::nullopt;
    return QStringLiteral("上面还有 %1 笔 —— 点开看全部 %2 笔").arg(count - kCollapsedFills).arg(count);
}

bool bracketSuggests(const SessionView& v) {
    // With a cost of 10 the level is 9.5: a price of 9.6 offers the stop, while 9.5 or less does
    // not, as that stop would already be reached.
    return !v.takeProfit && !v.stopLoss && v.qty >= 1 && v.avgCost > 0 && v.lastClose > v.avgCost * 0.95;
}

// A cost of 10.37 gives 9.8515, set as 9.85. The position is not checked here, so bracketSuggests
// should hold first.
double suggestedStop(const SessionView& v) { return fmt::roundedTo(v.avgCost * 0.95, 2); }

BracketRowText bracketRowText(const SessionView& v) {
    BracketRowText t;
    t.suggest = bracketSuggests(v);
    // One bracket is enough to drop the hint, just as it ends the suggestion.
    if (!v.takeProfit && !v.stopLoss) {
        t.hint = t.suggest ? QStringLiteral("未设置 · 建议 −5% 止损") : QStringLiteral("未设置");
    }
    t.takeSet = v.takeProfit.has_value();
    t.stopSet = v.stopLoss.has_value();
    t.takeProfit = fmt::fixed(v.takeProfit, 2);
    t.stopLoss = fmt::fixed(v.stopLoss, 2);
    return t;
}

}  // namespace vt
