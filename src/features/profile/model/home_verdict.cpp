/*
 * Words a profile's result against simply holding. The headline takes the last value of the trend,
 * or the number of games when there is no trend. The sentence is chosen by tests in a fixed order:
 * too few games, no comparison at all, then whether the difference is settled. The tone leaves 0
 * only in the two settled cases.
 */
#include "features/profile/model/home_verdict.h"

#include <cmath>

namespace vt {

namespace {

// "多赚 1.23 个百分点", "少赚 0.50 个百分点"; a negative zero earns more too.
QString versus(double x) {
    const bool more = x >= 0;
    return (more ? QStringLiteral("多赚 ") : QStringLiteral("少赚 ")) + QString::number(std::abs(x), 'f', 2) +
           QStringLiteral(" 个百分点");
}

}  // namespace

HomeVerdict HomeVerdict::of(const TrainProfile& p) {
    HomeVerdict v;
    if (!p.trend.empty()) {
        const double last = p.trend.back();
        const double whole = std::round(last);
        // The sign comes from the unrounded value and a rounded negative zero is replaced, so 2.6
        // shows "+3", 0.3 shows "+0" and -0.3 shows "0" instead of "-0".
        v.big = (last >= 0 ? QStringLiteral("+") : QString()) + QString::number(whole == 0 ? 0.0 : whole, 'f', 0) + QStringLiteral(" 局");
        v.caption = QStringLiteral("跑赢「一直拿着」的净胜局 · %1 局累加").arg(p.trend.size());
    } else {
        v.big = QString::number(p.games) + QStringLiteral(" 局");
        v.caption = QStringLiteral("打完的局");
    }
    const QString excessGames = QString::number(p.excessGames);
    if (!p.enough) {
        v.text = QStringLiteral("只打了 %1 局，至少 %2 局才说得上。").arg(p.games).arg(p.minGames);
        if (p.avgExcessPct)
            v.text += QStringLiteral("目前平均每局比一直拿着") + versus(*p.avgExcessPct) + QStringLiteral("（") + excessGames +
                      QStringLiteral(" 局），先当参考。");
        return v;
    }
    if (!p.avgExcessPct) {
        v.text = QString::number(p.games) + QStringLiteral(" 局里没有一局算得出「一直拿着」的对照 —— 开局就结算的局没有区间可比。");
        return v;
    }
    const double excess = *p.avgExcessPct;
    // A missing excessT counts as not settled; -2.4 is settled, 1.9 is not.
    const bool settled = p.excessT && std::abs(*p.excessT) >= 2;
    if (settled && excess >= 0) {
        v.text = excessGames + QStringLiteral(" 局下来，平均每局比一直拿着") + versus(excess) +
                 QStringLiteral("，这个差距不是运气 —— 你的操作在加分。");
        v.tone = 1;
    } else if (settled) {
        v.text = excessGames + QStringLiteral(" 局下来，平均每局比一直拿着") + versus(excess) +
                 QStringLiteral("，这个差距不是运气 —— 操作在减分，先看画像里「要改的」那一组。");
        v.tone = -1;
    } else {
        v.text = excessGames + QStringLiteral(" 局下来，还分不出高下：平均每局") + versus(excess) +
                 QStringLiteral("，差距还在运气范围里 —— 再多练几局才说得上。");
    }
    return v;
}

}  // namespace vt
