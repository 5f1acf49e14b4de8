// The record line of a strategy: its number texts, what it shows for each standing, and
// the win-rate bar's geometry.

#include "features/strategy/model/strategy_stat_texts.h"
#include "features/strategy/ui/strategy_win_rate_bar.h"
#include "reading.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace vt {
namespace {

// Both texts round the size to one decimal and choose their wording by the result. 0.04 becomes
// 0.0 and reads as no real difference; 0.05 becomes 0.1 and is named. A loss is told by the
// wording, so the number carries no sign. 1.25 gives 1.3: a half rounds away from zero, where
// rounding to even would give 1.2.
TEST(StrategyStatLine, NumberTexts) {
    const struct {
        double x;
        const char* vsHold;
        const char* recent;
    } cases[] = {
        {0.04, "每局和一直拿着差不多", "最近几局和早先差不多"},
        {-0.04, "每局和一直拿着差不多", "最近几局和早先差不多"},
        {-1.25, "每局比一直拿着少赚 1.3 个百分点", "最近几局比早先每局少赚 1.3 个百分点"},
        {2, "每局比一直拿着多赚 2.0 个百分点", "最近几局比早先每局多赚 2.0 个百分点"},
        {0.05, "每局比一直拿着多赚 0.1 个百分点", "最近几局比早先每局多赚 0.1 个百分点"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(strategyVsHoldText(c.x), QString::fromUtf8(c.vsHold)) << c.x;
        EXPECT_EQ(strategyRecentText(c.x), QString::fromUtf8(c.recent)) << c.x;
    }
    // 0.625 is exactly 62.5 percent, and the half goes up to 63.
    EXPECT_EQ(strategyPercent(0.625), "63%");
    EXPECT_EQ(strategyPercent(0.5), "50%");
    EXPECT_EQ(strategyPercent(0), "0%");
}

// Marks muted cells with "~", so that one list of strings checks text and emphasis together.
QStringList cellsOf(const StrategyStatPlan& p) {
    QStringList out;
    for (const auto& c : p.cells) out << (c.muted ? QStringLiteral("~") : QString()) + c.text;
    return out;
}

TEST(StrategyStatLine, WhatEachStandingShows) {
    using test::readStrategyModel;
    // A null leaves the stats key out altogether, which is not the same input as empty stats.
    const auto s = [](const char* stats) {
        return readStrategyModel<TrainStrategy>(stats ? (std::string(R"({"id": "s", "stats": )") + stats + "}").c_str()
                                                      : R"({"id": "s"})");
    };
    // n is 12 but n_scored is 10, so the wins have to name their base: 6 of 10, not 6 of 12.
    const char* reliable =
        R"({"n": 12, "reliable": true, "wins": 6, "n_scored": 10, "win_rate": 0.6, "win_rate_lo": 0.3, "win_rate_hi": 0.85,
            "excess_pp": -1.25, "profit_factor": 1.5, "hold_bars": 7.25, "recent_trend": {"delta": 0.04}})";
    // With a minimum of 5 and 3 games played, the text asks for 5 - 3 = 2 more. A missing minimum
    // asks for more games even when the stats say reliable. The bar needs the rate and both ends
    // of its interval, so the last row, which lacks win_rate_lo, has none.
    const struct {
        const char* what;
        const char* stats;
        std::optional<int> minN;
        QStringList cells;
        bool bar;
    } cases[] = {
        {"no stats", nullptr, 5, {"~练 5 局，就能看出它适不适合你"}, false},
        {"three games", R"({"n": 3})", 5, {"练了 3 局", "~再练 2 局，就能看出它适不适合你"}, false},
        {"a hint wins", R"({"n": 3, "hint": " 先别急 "})", 5, {"练了 3 局", "~先别急"}, false},
        {"no minimum", R"({"n": 9, "reliable": true})", std::nullopt, {"练了 9 局", "~局数还不够，先打几局"}, false},
        {"wins of scored", reliable, 5, {"练了 12 局", "赢 6 / 10 局"}, true},
        {"wins of all", R"({"n": 12, "reliable": true, "wins": 6, "n_scored": 12})", 5, {"练了 12 局", "赢 6 局"}, false},
        {"wins, no base", R"({"n": 12, "reliable": true, "wins": 6})", 5, {"练了 12 局", "赢 6 局"}, false},
        {"no interval", R"({"n": 12, "reliable": true, "win_rate": 0.6, "win_rate_hi": 0.8})", 5, {"练了 12 局"}, false},
    };
    for (const auto& c : cases) {
        const auto plan = strategyStatPlan(s(c.stats), c.minN, true);
        EXPECT_EQ(cellsOf(plan), c.cells) << c.what;
        EXPECT_EQ(plan.bar.has_value(), c.bar) << c.what;
        // Too few games must not leak a verdict through the other fields.
        if (!plan.reliable) {
            EXPECT_FALSE(plan.vsHold) << c.what;
            EXPECT_TRUE(plan.details.empty()) << c.what;
            EXPECT_FALSE(plan.scopeNote) << c.what;
        }
    }

    const auto full = strategyStatPlan(s(reliable), 5, true);
    EXPECT_EQ(full.vsHold, QStringLiteral("每局比一直拿着少赚 1.3 个百分点"));
    // Each figure has its own rounding: 0.85 becomes 85%, 1.5 becomes 1.50, 7.25 becomes 7.3, and
    // the trend of 0.04 counts as no change.
    EXPECT_EQ(full.details, (std::vector<QString>{QStringLiteral("胜率 60%（30%~85%）"),
                                                  QStringLiteral("盈亏比 1.50（赚的那些局一共赚的 ÷ 亏的那些局一共亏的）"),
                                                  QStringLiteral("平均持仓 7.3 根"), QStringLiteral("最近几局和早先差不多")}));
    EXPECT_TRUE(full.scopeNote);
    // The last argument drops the details and the scope note, while the comparison with holding
    // stays.
    const auto brief = strategyStatPlan(s(reliable), 5, false);
    EXPECT_TRUE(brief.details.empty());
    EXPECT_FALSE(brief.scopeNote);
    EXPECT_EQ(brief.vsHold, full.vsHold);
}

TEST(StrategyWinRateBar, GeometryClampsEveryShare) {
    // On a 64 px track -0.2 is clamped to 0 and 1.4 to 1, so the band runs from 0 to 64 and the
    // marker sits at 0.5 * 64 = 32.
    EXPECT_EQ(StrategyWinRateBar::geometry(0.5, -0.2, 1.4, 64), (StrategyWinRateGeometry{0, 64, 32}));
    EXPECT_EQ(StrategyWinRateBar::geometry(0.25, 0.1, 0.5, 100), (StrategyWinRateGeometry{10, 50, 25}));
    // A rate that is not a number puts the marker at 0, so no NaN reaches the drawing.
    EXPECT_EQ(StrategyWinRateBar::geometry(std::nan(""), 0, 1, 64).marker, 0);

    StrategyWinRateBarPainter a{0.5, 0.2, 0.8, Qt::gray, Qt::darkGray, Qt::black, Qt::lightGray};
    StrategyWinRateBarPainter b = a;
    EXPECT_FALSE(b.shouldRepaint(a));
    b.markerColor = Qt::red;
    EXPECT_TRUE(b.shouldRepaint(a));
    b = a;
    b.rate = std::nan("");
    EXPECT_TRUE(b.shouldRepaint(b));  // a NaN never equals itself

    // The marker at 50% sits on the middle line: one 2 px column of marker colour.
    QImage img(64, 8, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter p(&img);
        StrategyWinRateBarPainter{0.5, -0.2, 1.4, Qt::gray, Qt::darkGray, Qt::black, Qt::green}.paint(p, 64, 8);
    }
    // Columns 31 and 32 straddle the middle at 32; rows 0 and 7 show that the marker spans the
    // full height of 8.
    EXPECT_EQ(img.pixelColor(32, 0), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(31, 7), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(10, 4), QColor(Qt::darkGray));  // the band covers the whole track
}

}  // namespace
}  // namespace vt
