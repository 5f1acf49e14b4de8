#pragma once
// Marks and chrome: the overlay markers the chart controller owns and rebuilds from
// its own state. Marks are the player's position (cost, brackets, fills, waves), the
// strategy levels, the drill lines and the minute-day dots; chrome is the pane
// titles, the high/low labels and the start line. Each family is removed and added
// again only by its owner. The rebuilding itself is VtChartController::applyMarks
// and applyChrome; here are the rules they share with tests.

#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace vt {

struct VtIndicatorParams;
struct VtExtraMetric;

namespace vtmarks {

// Ids the marks own: "pos-cost", "pos-tp", "pos-sl", and every id starting with
// "pos-fill-", "pos-wave-", "strat-", "drill-" or "mday-".
bool isOurs(const QString& id);
// Ids the chrome owns: those starting with "chrome-".
bool isChrome(const QString& id);

// A wave's label: "+" for a rise, the change with one decimal, "%".
QString waveText(double pct);

// The title of a pane from its id; "" for panes without one.
QString panelTitle(const QString& paneId, const VtIndicatorParams& params, const std::optional<VtExtraMetric>& metric);

// Alignment of a high (v = -1, above) or low (v = +1, below) label whose anchor sits
// `x` px from the graph area's left edge: to the right of the anchor when a centred
// block would cross the left edge, to the left when it would cross the right edge.
QPointF extremeAlignment(double x, double blockWidth, double areaWidth, double v);

// Horizontal shift in px that moves `block` 4 px clear of the first wave label it
// overlaps, to the side that needs the smaller shift and stays inside `area` (left
// on a tie); flush to an edge when neither side fits. 0 when it overlaps none.
double waveDodge(const QRectF& area, const QRectF& block, const std::vector<QRectF>& waveLabels);

}  // namespace vtmarks
}  // namespace vt
