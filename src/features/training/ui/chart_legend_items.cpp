/*
 * Builds the legend above a chart as a flat list of items made of styled text runs. The readout of
 * one bar comes first, with its optional figures left out when absent, and the drawn lines follow
 * in the order of their entries. Small helpers give labels a subtle style and figures a stronger
 * one, so the order of the pushes is the order on screen.
 */
#include "features/training/ui/chart_legend_items.h"

#include "core/format/number_text.h"
#include "kline/chart/chart_theme.h"

#include <cmath>

namespace vt {

namespace {

VtTextStyle subtle() { return VtTextStyle(12, 400, VtColor::textSubtle); }
VtTextStyle value(VtColor role) { return VtTextStyle(12, 600, role).withTabular(); }

// The space after the label belongs to the label's run, so LegendItem::text() can join the runs
// without a separator. The key stays empty.
LegendItem pair(const QString& label, const QString& text, VtColor role = VtColor::text) {
    return LegendItem{{{label + QLatin1Char(' '), subtle()}, {text, value(role)}}, {}};
}

LegendItem note(const QString& text, QString key = {}) { return LegendItem{{{text, subtle()}}, std::move(key)}; }

}  // namespace

// The sign comes from the raw figure and the digits from its absolute value, so no second minus
// can appear: -1.5 gives "-1.50%" and -0.004 gives "-0.00%".
QString legendPctText(double pct) {
    return (pct >= 0 ? QStringLiteral("+") : QStringLiteral("-")) + fmt::fixed(std::abs(pct), 2) + QStringLiteral("%");
}

QString LegendItem::text() const {
    QString out;
    for (const LegendRun& r : runs) out += r.text;
    return out;
}

std::vector<LegendItem> chartLegendItems(const std::optional<VtBarReadout>& readout,
                                         const std::vector<VtLegendEntry>& entries,
                                         const std::optional<VtExtraMetric>& extraMetric) {
    std::vector<LegendItem> items;
    if (entries.empty()) return items;
    if (readout) {
        const VtBarReadout& r = *readout;
        // The number appears twice in one item, once in words and once as a tag: bar 12 reads "第
        // 12 根 #12".
        if (r.barNumber) {
            const QString n = QString::number(*r.barNumber);
            items.push_back(LegendItem{{{QStringLiteral("第 ") + n + QStringLiteral(" 根 "), subtle()},
                                        {QStringLiteral("#") + n, value(VtColor::textMuted)}},
                                       QStringLiteral("legend-barno")});
        }
        if (r.isWarmup) items.push_back(note(QStringLiteral("预热段")));
        if (r.hasIntraday) items.push_back(note(QStringLiteral("双击看分时"), QStringLiteral("readout-intraday")));
        items.push_back(pair(QStringLiteral("开"), vtPrice(r.open)));
        items.push_back(pair(QStringLiteral("高"), vtPrice(r.high)));
        items.push_back(pair(QStringLiteral("低"), vtPrice(r.low)));
        items.push_back(pair(QStringLiteral("收"), vtPrice(r.close)));
        // A change of exactly 0 takes the up colour, matching the "+" that legendPctText puts
        // before it.
        if (r.changePct)
            items.push_back(pair(QStringLiteral("涨跌"), legendPctText(*r.changePct),
                                 *r.changePct >= 0 ? VtColor::up : VtColor::down));
        items.push_back(pair(QStringLiteral("量"), vtVolumeText(r.volume)));
        // Only a ratio of 1 or more is coloured; below that it keeps the plain text colour, not
        // the down colour.
        if (r.volumeRatio)
            items.push_back(pair(QStringLiteral("量比"), fmt::fixed(*r.volumeRatio, 2),
                                 *r.volumeRatio >= 1 ? VtColor::up : VtColor::text));
        // Needs both the metric's definition, for label, precision and unit, and a value on this
        // bar; with either one absent the item is left out.
        if (extraMetric && r.extra)
            items.push_back(pair(extraMetric->label, fmt::fixed(*r.extra, extraMetric->precision) + extraMetric->unit));
    }
    for (const VtLegendEntry& e : entries) {
        // The label takes the entry's own colour, while the value stays in the normal text colour.
        items.push_back(LegendItem{{{e.label + QLatin1Char(' '), VtTextStyle(12, 600).withColor(e.color)},
                                    {e.text(), VtTextStyle(12, 400, VtColor::text).withTabular()}},
                                   {}});
    }
    return items;
}

}  // namespace vt
