#pragma once
// The words and figures of the order column and the preparation view, kept apart
// from the widgets so they can be checked on their own.

#include <QString>
#include <QStringList>

#include <vector>

namespace vt {

struct SessionView;
struct TrainMode;

// One item of the quantity preview under the size slider.
struct QtyPreviewItem {
    QString id;     // "qty-open" or "qty-close"
    QString label;  // "买", "加空", "卖" or "平空"
    QString value;
    bool bad = false;  // nothing can be traded at this size
    bool operator==(const QtyPreviewItem&) const = default;
};

std::vector<QtyPreviewItem> qtyPreviewItems(const SessionView& view, double fraction);

// The order size as the slider's header shows it: 0.25 -> "25%".
QString orderPctText(double fraction);

// The advance button: "结算 →" at the end, else "持有 →" with a position and "观望 →" without.
QString advanceLabel(const SessionView& view);
QString settleConfirmText(int barsLeft);

// The rule lines of a mode in the preparation view.
QStringList prepRules(const TrainMode& mode);
// 2 -> "2", 1.5 -> "1.5".
QString prepLeverage(double x);
QString prepResumeLabel(int cursor, int totalBars);

// A figure of the pattern-facts sheet by its size: 25000 -> "2.50 万", 123.456 -> "123.5",
// 0.5 -> "0.500"; a value that is not a finite number -> "—".
QString patternFactValue(double v);

}  // namespace vt
