#pragma once
// What lies under the cursor: the values of one bar, the legend items of the price
// overlays and indicator panes, short readout lines for one pane, the volume text
// and where the readout box goes next to the pointer. The panels that show them are
// in vt_cursor_readout_panel.h.

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cmath>
#include <optional>

namespace vt {

enum class VtSubIndicator;

// The values of one row. Missing values are NaN.
struct VtBarReadout {
    int row = 0;
    double open = NAN;
    double high = NAN;
    double low = NAN;
    double close = NAN;
    double volume = NAN;
    std::optional<double> changePct;    // close against the previous row's close
    bool isWarmup = false;
    std::optional<double> volumeRatio;  // volume against the mean of the five rows before
    std::optional<double> extra;        // the bar's third metric
    bool hasIntraday = false;
    std::optional<int> barNumber;       // the x-axis number; none for warm-up rows
};

struct VtLegendEntry {
    QString label;
    double value = NAN;
    QColor color;
    QString suffix;
    std::optional<int> digits;  // none: the price rule

    // "—" for a missing value, else the value with its decimals and the suffix.
    QString text() const;
};

struct VtPaneReadoutLine {
    QColor color;
    QString label;
    QString text;
    bool operator==(const VtPaneReadoutLine&) const = default;
};

// "—" for NaN; 1.23亿 from a hundred million, 5.7万 from ten thousand, else whole units.
QString vtVolumeText(double x);

// Width of the readout boxes.
inline constexpr double kVtReadoutWidth = 148;

// Top-left corner of a readout box of height `boxHeight` for the pointer at `pointer`
// (relative to the pane's graph area of size `paneSize`): beside the pointer, flipped
// to its other side past 62 % of the pane, kept inside the pane.
QPointF vtCursorReadoutRect(QPointF pointer, QSizeF paneSize, double boxHeight);

// The indicator of a sub pane ("p-macd" → macd); none for other panes.
std::optional<VtSubIndicator> vtSubOfPanel(const QString& paneId);

// "+1.25%" / "-0.40%": the change text of the cursor readout.
QString vtChangePctText(double pct);

}  // namespace vt
