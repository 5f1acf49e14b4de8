/*
 * Builds the wording for sizes, orders and rules from a session view or a mode. The functions keep
 * no state; the quantities come from the view's own calculations, and only their labels and
 * formats are chosen here.
 */
#include "features/training/ui/training_texts.h"

#include "core/format/number_text.h"
#include "features/training/model/session_view.h"
#include "features/training/model/train_mode.h"

#include <cmath>

namespace vt {

std::vector<QtyPreviewItem> qtyPreviewItems(const SessionView& v, double f) {
    std::vector<QtyPreviewItem> out;
    const bool isShort = v.qty < 0;
    const int open = v.qtyFor(true, f);
    const int close = v.qtyFor(false, f);
    const QString unit = QStringLiteral(" ") + v.unit;
    const QString tooSmall = QStringLiteral("不足 1 手");
    // No opening row once the game is finished, when nothing can be bought, or for a short
    // position where shorting is not allowed.
    if (!v.isFinished() && v.maxBuyQty > 0 && (v.qty >= 0 || v.allowShort)) {
        out.push_back({QStringLiteral("qty-open"), isShort ? QStringLiteral("加空") : QStringLiteral("买"),
                       open > 0 ? QString::number(open) + unit : tooSmall, open < 1});
    }
    if (v.qty != 0) {
        QtyPreviewItem item{QStringLiteral("qty-close"), isShort ? QStringLiteral("平空") : QStringLiteral("卖"), {}, false};
        const bool roundedUp = v.closeRoundedUp(f);
        // Tested before the quantities, so that shares bought today under T+1 explain the wait
        // instead of showing a number.
        if (v.tPlusOne && v.qty >= 1 && v.sellable <= 0) {
            item.value = QStringLiteral("当日买入，明天才能卖");
        } else if (roundedUp) {
            item.value = QString::number(v.closeQtyFor(f)) + unit + QStringLiteral("（最少一手）");
        } else if (close > 0) {
            item.value = QString::number(close) + unit;
        } else {
            item.value = tooSmall;
        }
        item.bad = close <= 0 && !roundedUp;
        out.push_back(item);
    }
    return out;
}

QString orderPctText(double fraction) { return fmt::fixed(fraction * 100, 0) + QStringLiteral("%"); }

QString advanceLabel(const SessionView& v) {
    // The end of the bars wins over the position: at cursor 100 of 100 the label is the settling
    // one even while holding.
    if (v.cursor >= v.totalBars) return QStringLiteral("结算 →");
    return v.qty != 0 ? QStringLiteral("持有 →") : QStringLiteral("观望 →");
}

QString settleConfirmText(int barsLeft) {
    return QStringLiteral("还有 %1 根没走。结算后这一局就定了，马上看揭晓和复盘。").arg(barsLeft);
}

QStringList prepRules(const TrainMode& m) {
    QStringList out;
    out << (m.tPlusOne ? QStringLiteral("T+1：当天买的，下一个交易日才能卖") : QStringLiteral("T+0：当天买的，当天就能卖"));
    if (m.allowShort) out << QStringLiteral("可以做空");
    // A maximum of 1 or less adds no line.
    if (m.maxLeverage > 1) out << QStringLiteral("最高 %1 倍杠杆").arg(prepLeverage(m.maxLeverage));
    return out;
}

QString prepLeverage(double x) {
    if (x == std::round(x)) return fmt::fixed(x, 0);
    return fmt::fixed(x, 1);
}

QString prepResumeLabel(int cursor, int totalBars) {
    return QStringLiteral("接着打完上一局（第 %1/%2 根）").arg(cursor).arg(totalBars);
}

// The size is judged by the absolute value, so losses format like gains: -25000 gives "-2.50 万".
// The larger limit must be tested first, since 25000 also passes the one for 100.
QString patternFactValue(double v) {
    if (!std::isfinite(v)) return fmt::dash();
    if (std::abs(v) >= 10000) return fmt::fixed(v / 10000, 2) + QStringLiteral(" 万");
    if (std::abs(v) >= 100) return fmt::fixed(v, 1);
    return fmt::fixed(v, 3);
}

}  // namespace vt
