/*
 * Turns a strategy's stats into ready-made texts and a plan of what to draw. strategyStatPlan asks
 * the standing first: an unreliable record yields at most the game count and the standing's text,
 * while a reliable one adds wins, the win-rate bar and the edge over holding, then the detail
 * lines on request. Absent figures are left out rather than shown as zero.
 */
#include "features/strategy/model/strategy_stat_texts.h"

#include "core/format/number_text.h"

#include <cmath>

namespace vt {

namespace {

// x rounded to one decimal (halves away from zero), then by its sign.
QString edgeText(double x, const char* more, const char* same, const char* less) {
    // Rounding comes before the sign test, so 0.04 and -0.04 both read as "same", while -0.06
    // becomes -0.1 and takes the "less" text.
    const double r = std::round(x * 10) / 10;
    if (r > 0) return QString::fromUtf8(more).arg(fmt::fixed(r, 1));
    // The wording already carries the direction, so the number is shown without its minus.
    if (r < 0) return QString::fromUtf8(less).arg(fmt::fixed(-r, 1));
    return QString::fromUtf8(same);
}

}  // namespace

QString strategyPercent(double share) { return fmt::fixed(share * 100, 0) + QLatin1Char('%'); }

QString strategyVsHoldText(double excessPp) {
    return edgeText(excessPp, "每局比一直拿着多赚 %1 个百分点", "每局和一直拿着差不多", "每局比一直拿着少赚 %1 个百分点");
}

QString strategyRecentText(double delta) {
    return edgeText(delta, "最近几局比早先每局多赚 %1 个百分点", "最近几局和早先差不多", "最近几局比早先每局少赚 %1 个百分点");
}

StrategyStatPlan strategyStatPlan(const TrainStrategy& strategy, std::optional<int> minN, bool detailed) {
    StrategyStatPlan plan;
    const int n = strategy.stats ? strategy.stats->n : 0;
    const StrategyStanding standing = strategy.standing(minN);
    const QString games = QStringLiteral("练了 %1 局").arg(n);
    if (!standing.reliable) {
        // With no games the count is omitted and the standing's text stands alone.
        if (n > 0) plan.cells.push_back({games, false});
        plan.cells.push_back({standing.text, true});
        return plan;
    }
    // A reliable standing always has stats.
    const StrategyStats& s = *strategy.stats;
    plan.reliable = true;
    plan.cells.push_back({games, false});
    if (s.wins) {
        // With n = 10, nScored = 8 and wins = 5 the cell reads 赢 5 / 8 局; if nScored is absent or
        // 10 it reads 赢 5 局.
        const bool ofAll = !s.nScored || *s.nScored == n;
        plan.cells.push_back({ofAll ? QStringLiteral("赢 %1 局").arg(*s.wins)
                                    : QStringLiteral("赢 %1 / %2 局").arg(*s.wins).arg(*s.nScored),
                              false});
    }
    // The bar and the win-rate detail need all three values; one missing bound drops both.
    const bool interval = s.winRate && s.winRateLo && s.winRateHi;
    if (interval) plan.bar = StrategyWinRate{*s.winRate, *s.winRateLo, *s.winRateHi};
    if (s.excessPp) plan.vsHold = strategyVsHoldText(*s.excessPp);
    if (!detailed) return plan;
    if (interval) {
        plan.details.push_back(QStringLiteral("胜率 %1（%2~%3）")
                                   .arg(strategyPercent(*s.winRate), strategyPercent(*s.winRateLo),
                                        strategyPercent(*s.winRateHi)));
    }
    if (s.profitFactor) {
        plan.details.push_back(QStringLiteral("盈亏比 %1（赚的那些局一共赚的 ÷ 亏的那些局一共亏的）")
                                   .arg(fmt::fixed(*s.profitFactor, 2)));
    }
    if (s.holdBars) plan.details.push_back(QStringLiteral("平均持仓 %1 根").arg(fmt::fixed(*s.holdBars, 1)));
    if (s.recentTrend && s.recentTrend->delta) plan.details.push_back(strategyRecentText(*s.recentTrend->delta));
    plan.scopeNote = true;
    return plan;
}

}  // namespace vt
