#pragma once
// The items of a chart legend: the readout of one bar, then the value of every drawn
// overlay and indicator line, as styled runs of text.

#include "design/theme.h"
#include "kline/chart/vt_cursor_readout.h"
#include "kline/model/extra_metric.h"

#include <optional>
#include <vector>

namespace vt {

struct LegendRun {
    QString text;
    VtTextStyle style;
    bool operator==(const LegendRun&) const = default;
};

struct LegendItem {
    std::vector<LegendRun> runs;
    QString key;  // the control key of the item, empty for most
    QString text() const;
    bool operator==(const LegendItem&) const = default;
};

// "+" for 0 and up, "-" below (also when the figure prints as zero), two decimals, "%".
QString legendPctText(double pct);

// Nothing at all when there are no entries (readout included).
std::vector<LegendItem> chartLegendItems(const std::optional<VtBarReadout>& readout,
                                         const std::vector<VtLegendEntry>& entries,
                                         const std::optional<VtExtraMetric>& extraMetric);

}  // namespace vt
