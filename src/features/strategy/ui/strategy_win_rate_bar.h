#pragma once
// A small bar with the win rate, its interval and the 50% mark.

#include <QColor>
#include <QWidget>

class QPainter;

namespace vt {

struct StrategyWinRateGeometry {
    double bandStart = 0;
    double bandEnd = 0;
    double marker = 0;
    bool operator==(const StrategyWinRateGeometry&) const = default;
};

// Painted at any size: the record line draws it 64 × 8, the profile's rate evidence larger.
struct StrategyWinRateBarPainter {
    double rate = 0;
    double lo = 0;
    double hi = 0;
    QColor trackColor;
    QColor bandColor;
    QColor markerColor;
    QColor midColor;

    void paint(QPainter& p, double width, double height) const;
    // A NaN counts as changed.
    bool shouldRepaint(const StrategyWinRateBarPainter& old) const;
};

class StrategyWinRateBar : public QWidget {
    Q_OBJECT
public:
    StrategyWinRateBar(double rate, double lo, double hi, QWidget* parent = nullptr);

    // Each share clamped to 0..1, times the width.
    static StrategyWinRateGeometry geometry(double rate, double lo, double hi, double width);
    // The painter with the current theme's colours.
    StrategyWinRateBarPainter painter() const;

    QSize sizeHint() const override { return QSize(64, 8); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double rate_, lo_, hi_;
};

}  // namespace vt
