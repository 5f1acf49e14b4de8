#pragma once
// The figures of habit evidence (split, bars, rate, progress and the paired histogram that
// answers the pointer) and the operation cards of "你的每一局".

#include "features/profile/model/profile_parts.h"

#include <QColor>
#include <QLineF>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QPainter;

namespace vt {

// One bar of a bars evidence: a track, the span of the value and, when signed, a line
// at the middle standing 2 px out above and below.
struct EvidenceBarPainter {
    double fraction = 0;  // -1 … 1 after clamping
    bool isSigned = false;
    QColor trackColor, barColor, zeroColor;

    // Left and right end of the bar: signed bars grow from the middle.
    static std::pair<double, double> span(bool isSigned, double fraction, double width);
    void paint(QPainter& p, double w, double h) const;
    bool shouldRepaint(const EvidenceBarPainter& old) const;
};

// A bar filled to `fraction` over hatching that shows only on the part still missing.
struct ProgressPainter {
    double fraction = 0;  // 0 … 1 after clamping
    QColor fillColor, lineColor;

    // The hatching lines: from (x, h) to (x + h, 0) for x = v·w − h, then every 5 px while x < w.
    static std::vector<QLineF> hatch(double fraction, double w, double h);
    void paint(QPainter& p, double w, double h) const;
    bool shouldRepaint(const ProgressPainter& old) const;
};

// The shown segments of a split bar `width` wide: the parts above 0 side by side, each
// its share of the total, 2 px apart. None when the total is 0.
std::vector<QRectF> splitSegments(const SplitEvidence& e, double width, double height = 8);

// The figure of the evidence's kind, filling the width it is given.
QWidget* habitEvidenceFigure(const HabitEvidence& evidence);

// Where the parts of a histogram stand in a chart `width` wide.
struct HistGeometry {
    int bins = 0;
    double width = 0;
    double slot = 0;  // W / n
    double bar = 0;   // clamp((slot - 8) / 2, 2, 14)

    static HistGeometry of(int bins, double width);
    // The bin under x, clamped into the bins.
    int binAt(double x) const;
    QRectF barA(int bin, int count, int peak) const;
    QRectF barB(int bin, int count, int peak) const;
    // The 1.5 px zero line, centred on the boundary after bin `zero`.
    QRectF zeroLine(int zero) const;
    // The box of edge label k, centred on the boundary between bins k and k + 1.
    QRectF tick(int k) const;
    // The readout over the hot bin: at most 240 wide, kept inside the chart.
    QRectF readout(int hot, double height) const;
};

// The paired histogram with its legend. Hovering a bin highlights it with a readout; a
// click keeps that readout, a tap on a touch screen shows it and a second tap hides it;
// leaving the chart clears it.
class OpsHistFigure : public QWidget {
    Q_OBJECT
public:
    explicit OpsHistFigure(HistEvidence evidence, QWidget* parent = nullptr);
    std::optional<int> hot() const;
    QWidget* chart() const { return chart_; }

private:
    QWidget* chart_;
};

// The cards of "你的每一局": on a narrow window with more than two cards, two cards and a
// button that shows the rest.
class ProfileOpsCards : public QWidget {
    Q_OBJECT
public:
    ProfileOpsCards(std::vector<OpsCard> cards, bool narrow, bool open = false, QWidget* parent = nullptr);
    bool open() const { return open_; }

signals:
    void openChanged(bool open);

private:
    void build();
    std::vector<OpsCard> cards_;
    bool narrow_;
    bool open_;
    QWidget* grid_ = nullptr;
    QAbstractButton* more_ = nullptr;
};

QWidget* profileOpsCard(const OpsCard& card);

}  // namespace vt
