#pragma once
// The sizes of the training body: when the chart and the order column stand side by
// side, how high the chart is when they are stacked, and how wide the column is.

namespace vt {

// The play area is tall enough to keep section 1 in view under the order column.
inline constexpr double kTallBody = 500;
// Under a stacked chart the order area keeps at least this much (its 12 px margin included).
inline constexpr double kMinStackedOrder = 150;
// The lowest play area: the smallest stacked chart over the smallest order area.
inline constexpr double kMinStackedBody = 240 + kMinStackedOrder;

// Wide windows (more than 1100) put the order column beside the chart.
bool trainingBodyIsWide(double windowWidth);
// The order column beside the chart: 328 at the normal text size.
double orderColumnWidth(double textScale);
// The chart's height when stacked above the order panel in an area `height` high: never
// so tall that the order area under it gets less than its least.
double stackedChartHeight(double height, bool hasSubIndicator);

}  // namespace vt
