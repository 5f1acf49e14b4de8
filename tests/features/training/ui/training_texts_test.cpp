/*
 * Pins the exact wording and rounding of the texts on the training screen, with plain model values
 * as input and no widget. The game helper builds a running session whose position and limits vary
 * from row to row, and describe joins the preview items into one string, so that their order,
 * wording and warning flag are compared together.
 */
#include "features/training/model/session_view.h"
#include "features/training/model/train_mode.h"
#include "features/training/ui/training_texts.h"

#include "features/training/reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vt {
namespace {

// Builds a game at bar 5 of 10. A negative qty is a short position, and sellable may be below qty
// when shares were bought today.
SessionView game(int qty, int sellable, int maxBuy, bool allowShort = false, bool tPlusOne = true) {
    SessionView v;
    v.sessionId = QStringLiteral("g1");
    v.cursor = 5;
    v.totalBars = 10;
    v.qty = qty;
    v.sellable = sellable;
    v.maxBuyQty = maxBuy;
    v.allowShort = allowShort;
    v.tPlusOne = tPlusOne;
    return v;
}

std::string describe(const std::vector<QtyPreviewItem>& items) {
    std::string out;
    for (const auto& i : items) {
        if (!out.empty()) out += " | ";
        out += (i.label + QStringLiteral(" ") + i.value).toStdString() + (i.bad ? " (bad)" : "");
    }
    return out;
}

TEST(TrainingTexts, QuantityPreview) {
    SessionView done = game(0, 0, 1000);
    done.status = QStringLiteral("finished");
    SessionView oddLot = game(0, 0, 1000);
    oddLot.lotSize = 1;
    // Amounts are cut down to whole lots of 100: half of 300 is 150, which sells 100. A sale below
    // one lot is raised to a lot if that much is sellable, so a tenth of 300 (30) sells 100, but
    // half of 50 is refused. A purchase is not raised: half of 150 is 75 and gives the warning.
    // With lotSize 1, a quarter of 1000 stays 250.
    const struct {
        const char* name;
        SessionView view;
        double f;
        std::string expected;
    } cases[] = {
        {"flat, long only", game(0, 0, 1000), 0.5, "买 500 股"},
        {"too small to buy", game(0, 0, 150), 0.5, "买 不足 1 手 (bad)"},
        {"nothing to buy with", game(0, 0, 0), 0.5, ""},
        {"finished", done, 0.5, ""},
        {"one share a lot", oddLot, 0.25, "买 250 股"},
        {"long, a tenth rounds up to a lot", game(300, 300, 0), 0.1, "卖 100 股（最少一手）"},
        {"long, half", game(300, 300, 400), 0.5, "买 200 股 | 卖 100 股"},
        {"less than a lot held", game(50, 50, 0), 0.5, "卖 不足 1 手 (bad)"},
        {"bought today under T+1", game(300, 0, 0), 0.5, "卖 当日买入，明天才能卖 (bad)"},
        {"bought today, T+0", game(300, 0, 0, false, false), 0.5, "卖 不足 1 手 (bad)"},
        {"short with shorting", game(-400, 0, 1000, true), 0.5, "加空 500 股 | 平空 200 股"},
        {"short, nothing more to open", game(-400, 0, 0, true), 1.0, "平空 400 股"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(qtyPreviewItems(c.view, c.f)), c.expected) << c.name;
}

TEST(TrainingTexts, AdvanceLabelAndSizes) {
    EXPECT_EQ(advanceLabel(game(0, 0, 100)), QStringLiteral("观望 →"));
    EXPECT_EQ(advanceLabel(game(100, 0, 100)), QStringLiteral("持有 →"));
    SessionView end = game(100, 100, 0);
    // At the end the label turns to settling even though shares are still held.
    end.cursor = 10;
    EXPECT_EQ(advanceLabel(end), QStringLiteral("结算 →"));
    EXPECT_EQ(orderPctText(0.25), QStringLiteral("25%"));
    EXPECT_EQ(orderPctText(0.05), QStringLiteral("5%"));
    EXPECT_EQ(settleConfirmText(7), QStringLiteral("还有 7 根没走。结算后这一局就定了，马上看揭晓和复盘。"));
}

TEST(TrainingTexts, PrepRules) {
    TrainMode m;
    m.tPlusOne = false;
    m.allowShort = true;
    m.maxLeverage = 2.0;
    EXPECT_EQ(prepRules(m), (QStringList{QStringLiteral("T+0：当天买的，当天就能卖"), QStringLiteral("可以做空"),
                                         QStringLiteral("最高 2 倍杠杆")}));
    // A whole factor prints without decimals, as "2" above, while 1.5 keeps its fraction.
    m.maxLeverage = 1.5;
    EXPECT_EQ(prepRules(m).last(), QStringLiteral("最高 1.5 倍杠杆"));
    TrainMode plain;
    // A default mode gives just the T+1 line; shorting and leverage add lines when they apply.
    EXPECT_EQ(prepRules(plain), QStringList{QStringLiteral("T+1：当天买的，下一个交易日才能卖")});
    EXPECT_EQ(prepLeverage(10), QStringLiteral("10"));
    EXPECT_EQ(prepResumeLabel(37, 120), QStringLiteral("接着打完上一局（第 37/120 根）"));
}

TEST(TrainingTexts, PatternFactValues) {
    // Larger values get fewer decimals, and 25000 switches to units of ten thousand. The unit is
    // picked before rounding, so 9999.99 prints as 10000.0 and not as 1.00 万. NaN and both
    // infinities give a dash.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {25000, "2.50 万"}, {-25000, "-2.50 万"}, {123.456, "123.5"}, {0.5, "0.500"}, {0, "0.000"},
        {9999.99, "10000.0"},  // one decimal, which rounds it up
        {std::nan(""), "—"}, {HUGE_VAL, "—"}, {-HUGE_VAL, "—"},
    };
    for (const auto& c : cases) EXPECT_EQ(patternFactValue(c.value), QString::fromUtf8(c.text)) << c.value;
}

}  // namespace
}  // namespace vt
