/*
 * Pins how many warm-up bars the indicator settings need, which settings a given warm-up makes
 * available, and how stored settings are brought back into that range. The needed-bar figures
 * decide which entries forWarmup lists, and clamp then checks stored parameters against those
 * lists.
 */
#include "features/training/model/indicator_choices.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(VtIndicatorChoices, NeededBars) {
    EXPECT_EQ(VtIndicatorChoices::neededForTriple({20, 60, 250}), 250);
    // The RSI figures fit 3.5 times the period, rounded up: 21 gives 73.5 and so 74, while 20
    // gives exactly 70.
    EXPECT_EQ(VtIndicatorChoices::neededForRsi(21), 74);
    EXPECT_EQ(VtIndicatorChoices::neededForRsi(20), 70);
    EXPECT_EQ(VtIndicatorChoices::neededForMacd({12, 26, 9}), 77);
    EXPECT_EQ(VtIndicatorChoices::neededForMacd({5, 34, 5}), 86);
    EXPECT_EQ(VtIndicatorChoices::neededForMacd({19, 39, 9}), 106);
    // A negative period needs no bars, so the result can't go below zero.
    EXPECT_EQ(VtIndicatorChoices::neededForMaxPeriod(-3), 0);
}

TEST(VtIndicatorChoices, ListsFollowTheWarmup) {
    // Even with no warm-up these lists keep one entry, so there is a setting to fall back on.
    const auto none = VtIndicatorChoices::forWarmup(0);
    EXPECT_EQ(none.ma.size(), 1u);
    EXPECT_EQ(none.macd, (std::vector<VtIndicatorParams::Triple>{{12, 26, 9}}));
    EXPECT_EQ(none.rsi, (std::vector<VtIndicatorParams::Pair>{{6, 12}}));

    const auto sixty = VtIndicatorChoices::forWarmup(60);
    // The limit is inclusive: {10, 20, 60} needs 60 bars and is listed, while {20, 60, 250} is
    // not.
    EXPECT_EQ(sixty.ma, (std::vector<VtIndicatorParams::Triple>{{5, 10, 20}, {5, 10, 30}, {10, 20, 60}, {5, 13, 34}}));
    EXPECT_EQ(sixty.rsi, (std::vector<VtIndicatorParams::Pair>{{6, 12}, {6, 14}}));
    EXPECT_EQ(sixty.atr, (std::vector<int>{14}));
    // The remaining MACD entry needs 77 bars, more than the 60 at hand, and stays as the fallback.
    EXPECT_EQ(sixty.macd.size(), 1u);

    const auto all = VtIndicatorChoices::forWarmup(250);
    EXPECT_EQ(all.ma.size(), 5u);
    EXPECT_EQ(all.macd.size(), 3u);
    EXPECT_EQ(all, VtIndicatorChoices::forWarmup(250));
    EXPECT_NE(all, sixty);
}

TEST(VtIndicatorChoices, ClampKeepsAllowedValues) {
    VtIndicatorParams stored;
    stored.macd = {12, 26, 9};
    stored.rsi = {12, 21};
    stored.ma = {20, 60, 250};
    stored.ema = {5, 13, 34};
    // clamp works on each indicator separately. RSI {12, 21} needs 74 bars and MA {20, 60, 250}
    // needs 250, so both drop to the first listed entry, while the EMA choice fits and is kept.
    const auto clamped = VtIndicatorChoices::forWarmup(60).clamp(stored);
    EXPECT_EQ(clamped.macd, (VtIndicatorParams::Triple{12, 26, 9}));
    EXPECT_EQ(clamped.rsi, (VtIndicatorParams::Pair{6, 12}));
    EXPECT_EQ(clamped.ma, (VtIndicatorParams::Triple{5, 10, 20}));
    EXPECT_EQ(clamped.ema, (VtIndicatorParams::Triple{5, 13, 34}));
    EXPECT_EQ(VtIndicatorChoices::forWarmup(250).clamp(stored), stored);
}

}  // namespace
}  // namespace vt
