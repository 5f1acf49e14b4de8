/*
 * Checks how a session view is turned into the texts, colours and block order of the training
 * ledger. Small builders make a flat game, a position and a fill; the tests adjust a copy and
 * compare the returned plain structs with exact strings, so rounding, signs and wording are all
 * pinned down. Most cases sit right at a limit, where a changed comparison or a rounding done too
 * early would show. Everything is computed from the values passed in, without widgets or a server.
 */
#include "features/training/model/session_view.h"
#include "features/training/ui/ledger_texts.h"

#include "features/training/reading.h"

#include <gtest/gtest.h>

#include <string>

namespace vt {
namespace {

// Equity equals the initial cash, so the result is zero until a test changes the equity.
SessionView game() {
    SessionView v;
    v.sessionId = QStringLiteral("g1");
    v.cursor = 5;
    v.totalBars = 10;
    v.initialCash = 100000;
    v.cash = 100000;
    v.equity = 100000;
    return v;
}

// Cash and equity keep their flat values, so a test that looks at the result has to set the equity
// itself. Despite the name, a negative qty is accepted and gives a short position.
SessionView longPos(int qty, double cost, double price) {
    SessionView v = game();
    v.qty = qty;
    v.sellable = qty;
    v.avgCost = cost;
    v.lastClose = price;
    return v;
}

// The bar index counts from 0, while the ledger shows it from 1. Without a kind the field keeps
// its default, which leaves the fill to be named by its side.
TrainFill fill(int bar, const char* side, int qty, double price, bool forced = false, const char* kind = nullptr) {
    TrainFill f;
    f.barIndex = bar;
    f.side = QString::fromLatin1(side);
    f.qty = qty;
    f.price = price;
    f.forced = forced;
    if (kind) f.kind = QString::fromLatin1(kind);
    return f;
}

// Joins the block names in the order they are returned, so a comparison catches a wrong order as
// well as a missing block. A new enum value needs a case here, or it shows up only as a stray
// blank.
std::string blocks(const SessionView& v) {
    std::string out;
    for (LedgerBlock b : ledgerBlocks(v)) {
        if (!out.empty()) out += ' ';
        switch (b) {
        case LedgerBlock::pnl: out += "pnl"; break;
        case LedgerBlock::liquidation: out += "liq"; break;
        case LedgerBlock::stats: out += "stats"; break;
        case LedgerBlock::days: out += "days"; break;
        case LedgerBlock::fills: out += "fills"; break;
        case LedgerBlock::playback: out += "playback"; break;
        case LedgerBlock::brackets: out += "brackets"; break;
        }
    }
    return out;
}

TEST(LedgerTexts, BlocksInOrder) {
    SessionView flat = game();
    SessionView held = longPos(300, 10, 10.5);
    held.fills = {fill(2, "buy", 300, 10)};
    SessionView leveraged = held;
    leveraged.liquidationPrice = 8.0;
    SessionView atEnd = held;
    // The cursor has reached the last bar, so there is nothing left to play back, but the position
    // is still open and keeps its brackets.
    atEnd.cursor = atEnd.totalBars;
    SessionView done = held;
    // Status alone makes this differ from the held game: the position is still in the view, yet
    // the brackets go because the game is over.
    done.status = QStringLiteral("finished");
    const struct {
        const char* name;
        SessionView view;
        const char* expected;
    } cases[] = {
        {"a new flat game", flat, "pnl stats days playback"},
        {"holding, one fill", held, "pnl stats days fills playback brackets"},
        {"with a liquidation price", leveraged, "pnl liq stats days fills playback brackets"},
        {"at the last bar: no playback", atEnd, "pnl stats days fills brackets"},
        {"finished: no playback, no brackets", done, "pnl stats days fills"},
    };
    for (const auto& c : cases) EXPECT_EQ(blocks(c.view), c.expected) << c.name;
}

TEST(LedgerTexts, ResultCard) {
    SessionView fresh = game();
    SessionView up = longPos(300, 10, 10.6);
    // 300 shares gaining 0.60 each make 180, which is 0.18% of the starting 100000.
    up.equity = 100180;
    SessionView shortDown = game();
    shortDown.qty = -200;
    shortDown.avgCost = 10;
    shortDown.lastClose = 9.5;
    // The game as a whole is down 100 while the position is up: (9.5 - 10) * -200 = +100. The
    // opposite signs show that the total follows the equity, and the floating part follows cost,
    // price and signed quantity.
    shortDown.equity = 99900;
    shortDown.startEquity = 100000;
    const struct {
        const char* name;
        SessionView view;
        QString pnl, pct;
        VtColor color;
        std::optional<QString> unrealized;
    } cases[] = {
        {"nothing played: plus zero, muted", fresh, "+0", "+0.00%", VtColor::textMuted, std::nullopt},
        {"a long gain", up, "+180", "+0.18%", VtColor::up, QStringLiteral("成本 10.00 → 现价 10.60 · 浮动盈亏 +180")},
        // A short position gains as the price falls.
        {"a short gains as the price falls", shortDown, "-100", "-0.10%", VtColor::down,
         QStringLiteral("成本 10.00 → 现价 9.50 · 浮动盈亏 +100")},
    };
    for (const auto& c : cases) {
        const PnlCardText t = pnlCardText(c.view);
        EXPECT_EQ(t.pnl, c.pnl) << c.name;
        EXPECT_EQ(t.pct, c.pct) << c.name;
        EXPECT_EQ(t.color, c.color) << c.name;
        EXPECT_EQ(t.unrealized, c.unrealized) << c.name;
    }
}

TEST(LedgerTexts, AgainstHolding) {
    // pnl 0, so the excess is minus the hold return.
    const struct {
        // The same 0.05 works in two ways. A hold return of -0.05 is large enough to bring up the
        // line, but the lead of 0.05 it leaves still counts as a draw; from 0.06 on, one side is
        // ahead. Being ahead gets the accent colour, while being behind stays muted.
        double hold;
        std::optional<QString> verdict;
        VtColor color;
        QString lead;
    } cases[] = {
        {0.04, std::nullopt, VtColor::textMuted, {}},  // both under 0.05: no line
        {-0.05, QStringLiteral("打平"), VtColor::textMuted, QStringLiteral("一直拿着 -0.05% · ")},
        {-0.06, QStringLiteral("领先 0.06%"), VtColor::accent, QStringLiteral("一直拿着 -0.06% · ")},
        {0.06, QStringLiteral("落后 0.06%"), VtColor::textMuted, QStringLiteral("一直拿着 +0.06% · ")},
        {3.2, QStringLiteral("落后 3.20%"), VtColor::textMuted, QStringLiteral("一直拿着 +3.20% · ")},
    };
    for (const auto& c : cases) {
        SessionView v = game();
        v.holdReturnPct = c.hold;
        const auto hold = pnlCardText(v).hold;
        // Checks presence first, because the verdict of either side is read below. The row without
        // a line stops at the following check.
        ASSERT_EQ(hold.has_value(), c.verdict.has_value()) << c.hold;
        if (!hold) continue;
        EXPECT_EQ(hold->verdict, *c.verdict) << c.hold;
        EXPECT_EQ(hold->verdictColor, c.color) << c.hold;
        EXPECT_EQ(hold->lead, c.lead) << c.hold;
    }
}

TEST(LedgerTexts, HandedOverPosition) {
    SessionView v = longPos(500, 12.3, 12.5);
    // The note takes its figures from this entry and not from the position: bar index 3 becomes
    // the 4th bar, and 12.345 is shown as 12.35 although the average cost is 12.3.
    v.seededEntry = SeededEntry{3, 12.345, 500};
    EXPECT_EQ(pnlCardText(v).seeded, QStringLiteral("开局就持有 · 第 4 根接手 500 股 @12.35"));
    v.qty = 0;  // sold: the note goes
    EXPECT_EQ(pnlCardText(v).seeded, std::nullopt);
}

TEST(LedgerTexts, LiquidationBar) {
    const struct {
        const char* name;
        // The sign of the quantity picks the warning colour, down for a long and up for a short,
        // whether or not the warning is on.
        int qty;
        double price, liq;
        QString label, shownLiq, distance;
        bool near;
        VtColor warning;
    } cases[] = {
        {"exactly a tenth away: warning", 100, 10, 9, "逼近强平", "9.00", "距现价 10.0%", true, VtColor::down},
        {"just over a tenth: calm", 100, 10, 8.999, "强平价", "9.00", "距现价 10.0%", false, VtColor::down},
        {"a short near liquidation warns in red", -100, 10, 10.5, "逼近强平", "10.50", "距现价 5.0%", true, VtColor::up},
        {"no price to measure from: far", 100, 0, 9, "强平价", "9.00", "距现价 100.0%", false, VtColor::down},
    };
    for (const auto& c : cases) {
        // The distance is the gap between the two prices as a share of the current one: 10 against
        // 9 gives 10.0%, which still counts as near. With 8.999 it is 10.01%, which prints the
        // same but is no longer near, so the limit must be tested on the unrounded value. A price
        // of 0 cannot be divided by and counts as 100% away.
        SessionView v = game();
        v.qty = c.qty;
        v.lastClose = c.price;
        v.liquidationPrice = c.liq;
        const auto t = liquidationText(v);
        ASSERT_TRUE(t) << c.name;
        EXPECT_EQ(t->label, c.label) << c.name;
        EXPECT_EQ(t->distance, c.distance) << c.name;
        EXPECT_EQ(t->near, c.near) << c.name;
        EXPECT_EQ(t->warning, c.warning) << c.name;
        EXPECT_EQ(t->price, c.shownLiq) << c.name;
    }
    // Without a liquidation price there is no text at all, so callers have to test the result
    // before using it.
    EXPECT_FALSE(liquidationText(game()));
}

TEST(LedgerTexts, FiguresAndDays) {
    SessionView v = longPos(300, 10, 10.5);
    v.sellable = 0;
    v.cash = 69000.4;
    v.cursor = 7;
    v.lookDays = 3;
    v.holdingDays = 2;
    v.heavyDays = 0;
    v.openCount = 1;
    using P = std::vector<StatPair>;
    // Four pairs in a fixed order. The remaining bars are 10 - 7 = 3, and the cash of 69000.4
    // loses its fraction.
    EXPECT_EQ(ledgerStats(v), (P{{"持仓", "300 股"}, {"可用", "69000"}, {"可卖", "0 股"}, {"剩余", "3 根"}}));
    // Once the margin figures are filled in, the available amount replaces the cash, rounded from
    // 1234.5 to 1235, and the margin in use takes the place of the sellable shares. A short keeps
    // its minus sign.
    v.available = 1234.5;
    v.maxLeverage = 2;
    v.marginUsed = 5000.2;
    v.qty = -300;
    EXPECT_EQ(ledgerStats(v), (P{{"持仓", "-300 股"}, {"可用", "1235"}, {"占用", "5000"}, {"剩余", "3 根"}}));

    auto days = ledgerDays(v);
    // The items are compared by index, so their order is part of what is checked.
    EXPECT_EQ(days[0], (DayItem{"观望", "3", "天", VtColor::textMuted}));
    EXPECT_EQ(days[1], (DayItem{"持仓", "2", "天", VtColor::text}));
    EXPECT_EQ(days[2], (DayItem{"重仓", "0", "天", VtColor::textMuted}));
    EXPECT_EQ(days[3], (DayItem{"开仓", "1", "次", VtColor::textMuted}));
    // A single heavy day is enough to turn the item from muted to accent. The unit comes from the
    // view, so it changes from days to bars here.
    v.heavyDays = 1;
    v.barUnit = QStringLiteral("根");
    EXPECT_EQ(ledgerDays(v)[2], (DayItem{"重仓", "1", "根", VtColor::accent}));
}

TEST(LedgerTexts, FillsNewestFirst) {
    std::vector<TrainFill> fills;
    // Even bars buy and odd bars sell, so bar 6, the newest of these seven, is a buy. With three
    // more fills added there are ten, and the folded list keeps bars 11, 10, 9, 6, 5 and 4.
    for (int i = 0; i < 7; ++i) fills.push_back(fill(i, i % 2 ? "sell" : "buy", 100, 10 + i * 0.1));
    fills.push_back(fill(9, "sell", 100, 8.2, true, "liq"));
    fills.push_back(fill(10, "cover", 100, 9.5));
    fills.push_back(fill(11, "sell", 100, 9.0, false, "stop"));

    const auto rows = fillRows(fills, false);
    ASSERT_EQ(rows.size(), 6u);
    // The kind gives the label, here a stop, but the colour is still that of a sale, because the
    // fill was not forced.
    EXPECT_EQ(rows[0], (FillRow{11, "#12", "止损", VtColor::down, "100 @ 9.00"}));
    // Covering a short is a purchase, so it shares the colour of a buy.
    EXPECT_EQ(rows[1], (FillRow{10, "#11", "平空", VtColor::up, "100 @ 9.50"}));
    // A forced fill is gold whatever its side.
    EXPECT_EQ(rows[2], (FillRow{9, "#10", "强平", VtColor::accent, "100 @ 8.20"}));
    EXPECT_EQ(rows[3].side, QStringLiteral("买入"));
    EXPECT_EQ(rows[3].sideColor, VtColor::up);
    EXPECT_EQ(fillRows(fills, true).size(), fills.size());
    // The last row is the oldest fill, from bar index 0.
    EXPECT_EQ(fillRows(fills, true).back().number, QStringLiteral("#1"));

    // Six rows are shown while folded, so six fills need no footer and seven leave one hidden.
    // With ten the hidden count is 10 - 6 = 4.
    const struct {
        int count;
        bool expanded;
        std::optional<QString> footer;
    } footers[] = {
        {6, false, std::nullopt},
        {7, false, QStringLiteral("上面还有 1 笔 —— 点开看全部 7 笔")},
        {7, true, QStringLiteral("收起，只看最近 6 笔")},
        {10, false, QStringLiteral("上面还有 4 笔 —— 点开看全部 10 笔")},
    };
    for (const auto& f : footers) EXPECT_EQ(fillFooter(f.count, f.expanded), f.footer) << f.count << f.expanded;
    EXPECT_EQ(fillsFoldLabel(7), QStringLiteral("本局成交（7）"));
}

TEST(LedgerTexts, BracketRow) {
    SessionView stopSet = longPos(300, 10, 10.6);
    // One bracket is enough to remove the hint; the take-profit side then shows a dash until it
    // has a value too.
    stopSet.stopLoss = 9.5;
    SessionView both = stopSet;
    both.takeProfit = 11.25;
    SessionView shortPos = longPos(-300, 10, 9.6);
    const struct {
        const char* name;
        SessionView view;
        std::optional<QString> hint;
        bool suggest;
        QString take, stop;
    } cases[] = {
        {"above the -5% level: suggest", longPos(300, 10, 9.6), QStringLiteral("未设置 · 建议 −5% 止损"), true, "—", "—"},
        {"below it: only the hint", longPos(300, 10, 9.4), QStringLiteral("未设置"), false, "—", "—"},
        {"at it: no suggestion", longPos(300, 10, 9.5), QStringLiteral("未设置"), false, "—", "—"},
        {"a short gets no suggestion", shortPos, QStringLiteral("未设置"), false, "—", "—"},
        {"a stop set", stopSet, std::nullopt, false, "—", "9.50"},
        {"both set", both, std::nullopt, false, "11.25", "9.50"},
    };
    // The suggested stop for a cost of 10 is 10 * 0.95 = 9.5, and it is offered only while the
    // price is above it: 9.6 qualifies, 9.5 and 9.4 do not. A stop at or over the current price
    // would already be reached.
    for (const auto& c : cases) {
        const BracketRowText t = bracketRowText(c.view);
        EXPECT_EQ(t.hint, c.hint) << c.name;
        EXPECT_EQ(t.suggest, c.suggest) << c.name;
        EXPECT_EQ(t.takeProfit, c.take) << c.name;
        EXPECT_EQ(t.stopLoss, c.stop) << c.name;
    }
    // Derived from the cost of 10 and not from the price of 9.6, which would give 9.12.
    EXPECT_DOUBLE_EQ(suggestedStop(longPos(300, 10, 9.6)), 9.5);
    EXPECT_DOUBLE_EQ(suggestedStop(longPos(300, 10.37, 10.6)), 9.85);  // 9.8515 to the cent
}

}  // namespace
}  // namespace vt
