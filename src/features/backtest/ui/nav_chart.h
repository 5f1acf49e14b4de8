#pragma once
// The equity curve of a back-test report: the line over its filled area, a line at 1.0,
// the deepest drawdown shaded, and the highest and lowest values at the right.

#include "features/backtest/model/report_texts.h"

#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include <memory>

namespace vt {

struct NavPainterColors {
    QColor line, fill, drawdown, grid, label;
    bool operator==(const NavPainterColors&) const = default;
};

// Holds only its inputs; the curve's path is kept while the size and the series stay.
class NavPainter {
public:
    NavPainter(std::shared_ptr<const NavSeries> series, NavPainterColors colors);
    void paint(QPainter& p, const QSizeF& size) const;
    // Only another series (not an equal copy) or another line colour redraws.
    bool shouldRepaint(const NavPainter& old) const;
    const NavPainterColors& colors() const { return colors_; }

private:
    std::shared_ptr<const NavSeries> series_;
    NavPainterColors colors_;
    mutable QSizeF builtFor_;
    mutable QPainterPath line_, area_;
};

class NavChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 160;
    static constexpr int kMinPlotWidth = 84;

    explicit NavChart(std::shared_ptr<const NavSeries> series, QWidget* parent = nullptr);
    // The band's colour is the caption's too: the fall colour.
    static QString drawdownCaption();

    QSize sizeHint() const override { return QSize(320, kHeight); }
    QSize minimumSizeHint() const override { return QSize(0, kHeight); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::shared_ptr<const NavSeries> series_;
    std::unique_ptr<NavPainter> painter_;
};

}  // namespace vt
