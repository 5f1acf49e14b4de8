#pragma once
// What the ledger section of the order column shows, block by block, worked out from
// the game alone so every text and colour can be checked from a table.

#include "design/palette.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace vt {

struct SessionView;
struct TrainFill;

// Rise red above 0, fall green below, muted at 0 (and for a value that is not a number).
VtColor trendColor(double x);

// The blocks of the ledger, top to bottom.
enum class LedgerBlock { pnl, liquidation, stats, days, fills, playback, brackets };
std::vector<LedgerBlock> ledgerBlocks(const SessionView& view);

// The result against simply holding; none while both figures are under 0.05 in size.
struct HoldCompareText {
    QString lead;     // "一直拿着 +1.20% · "
    QString verdict;  // "领先 0.60%", "打平", "落后 0.60%"
    VtColor verdictColor = VtColor::textMuted;
    bool operator==(const HoldCompareText&) const = default;
};

struct PnlCardText {
    QString pnl;  // "+1234"
    QString pct;  // "+1.23%"
    VtColor color = VtColor::textMuted;
    std::optional<QString> unrealized;  // only with a position
    std::optional<HoldCompareText> hold;
    std::optional<QString> seeded;  // the position handed over at the start
    bool operator==(const PnlCardText&) const = default;
};
PnlCardText pnlCardText(const SessionView& view);

struct LiquidationText {
    QString label;     // "强平价", or "逼近强平" when near
    QString price;
    QString distance;  // "距现价 12.5%"
    bool near = false;
    VtColor warning = VtColor::down;  // rise red for a short position
    bool operator==(const LiquidationText&) const = default;
};
// None without a liquidation price.
std::optional<LiquidationText> liquidationText(const SessionView& view);

struct StatPair {
    QString label;
    QString value;
    bool operator==(const StatPair&) const = default;
};
std::vector<StatPair> ledgerStats(const SessionView& view);

struct DayItem {
    QString label;
    QString number;
    QString unit;
    VtColor color = VtColor::textMuted;
    bool operator==(const DayItem&) const = default;
};
std::array<DayItem, 4> ledgerDays(const SessionView& view);

// The fold of the fills: "本局成交（3）".
QString fillsFoldLabel(int count);

struct FillRow {
    int barIndex = 0;
    QString number;  // "#12"
    QString side;    // "买入", "止损", …
    VtColor sideColor = VtColor::up;
    QString amount;  // "300 @ 10.25"
    bool operator==(const FillRow&) const = default;
};
// Newest first; six of them unless expanded.
std::vector<FillRow> fillRows(const std::vector<TrainFill>& fills, bool expanded);
inline constexpr int kCollapsedFills = 6;
// The row under the list, when there is one.
std::optional<QString> fillFooter(int count, bool expanded);

// The take-profit / stop-loss row.
struct BracketRowText {
    std::optional<QString> hint;  // when no bracket is set
    QString takeProfit;           // "10.80", or "—"
    QString stopLoss;
    bool takeSet = false;
    bool stopSet = false;
    bool suggest = false;  // a stop 5 % under the cost is offered
    bool operator==(const BracketRowText&) const = default;
};
BracketRowText bracketRowText(const SessionView& view);
// No bracket yet on a long position whose price is still above 5 % under its cost.
bool bracketSuggests(const SessionView& view);
// The stop the quick adopt sets: 5 % under the cost, to the cent.
double suggestedStop(const SessionView& view);

}  // namespace vt
