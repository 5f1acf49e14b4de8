#pragma once
// The app's one small line chart: series of numbers drawn as polylines across the full
// width of a fixed-height box, over a thin horizontal baseline. No axes, labels or
// legend: every text around it belongs to the caller.

#include <QColor>
#include <QLineF>
#include <QPixmap>
#include <QSizeF>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace vt {

// One line. The values are shared so that a caller that rebuilds often can hand the
// same list again; a new list always counts as a change, even with the same numbers.
struct MiniSeries {
    MiniSeries() = default;
    MiniSeries(std::vector<double> values, QColor color, double width = 1.2, std::optional<double> dash = std::nullopt);
    MiniSeries(std::shared_ptr<const std::vector<double>> values, QColor color, double width = 1.2,
               std::optional<double> dash = std::nullopt);

    std::shared_ptr<const std::vector<double>> values;  // evenly spaced, left to right
    QColor color;
    double width = 1.2;
    // Present: 3 px dashes with 3 px gaps, whatever the number.
    std::optional<double> dash;

    std::size_t size() const { return values ? values->size() : 0; }
    // Same list object, colour, width and dash.
    bool operator==(const MiniSeries& o) const;
};

// Where values and points fall in a box of a given size.
struct MiniScale {
    double lo = 0;
    double hi = 0;
    double span = 1;  // hi - lo, or 1 when they (nearly) coincide
    int count = 0;    // points of the first series
    double width = 0;
    double height = 0;

    // The range covers the baseline and every finite value of every series.
    static MiniScale of(const std::vector<MiniSeries>& series, double baseline, QSizeF size);

    // The highest value lies on the top edge, the lowest on the bottom edge.
    double y(double v) const { return (1 - (v - lo) / span) * height; }
    // The first point on the left edge, the last on the right edge.
    double x(int i) const { return count > 1 ? i * width / (count - 1) : 0; }
};

// The point nearest to x in a box of this width holding `count` evenly spaced points:
// halfway between two points picks the later one; clamped into 0 … count − 1. None
// for fewer than two points or a box without width.
std::optional<int> miniIndexAt(double x, double width, int count);

// The segments that draw one series in the scale, left to right. Points that fall into
// one device pixel column are folded to the column's lowest and highest (in their
// order), so a long series costs what the pixels can show. A value that is not finite
// breaks the line.
std::vector<QLineF> miniSegments(const std::vector<double>& values, const MiniScale& scale, double devicePixelRatio = 1);
// The dashes of a run of segments: the pieces from d to min(d + 3, L) for d = 0, 6, 12, …
// along each connected stretch, L being its length.
std::vector<QLineF> miniDashes(const std::vector<QLineF>& segments);

class MiniLineChart : public QWidget {
    Q_OBJECT
public:
    explicit MiniLineChart(QWidget* parent = nullptr);
    MiniLineChart(std::vector<MiniSeries> series, double baseline, QColor baselineColor, double height,
                  QWidget* parent = nullptr);

    // Drawable: at least one series, two or more values in the first, and every series
    // as long as the first.
    static bool ok(const std::vector<MiniSeries>& series);

    // Each asks for a repaint only when the value differs (a NaN baseline always does).
    void setSeries(std::vector<MiniSeries> series);
    void setBaseline(double baseline, QColor color);
    void setChartHeight(double height);

    const std::vector<MiniSeries>& series() const { return series_; }
    double baseline() const { return baseline_; }
    QColor baselineColor() const { return baselineColor_; }
    double chartHeight() const { return height_; }
    // Pictures drawn since the widget was made (copying a kept one does not count).
    int paintCount() const { return paints_; }

    // Not drawable: no room at all. Otherwise any width, the chart height.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Baseline first, then the series in list order, into a box of `size` at the origin.
    static void paint(QPainter& p, QSizeF size, const std::vector<MiniSeries>& series, double baseline,
                      QColor baselineColor);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void changed();

    std::vector<MiniSeries> series_;
    double baseline_ = 0;
    QColor baselineColor_;
    double height_ = 84;
    // The picture of the current inputs at the current size: a pointer line moving over
    // the chart repaints a sliver, copied from here instead of drawn again.
    QPixmap picture_;
    bool pictureValid_ = false;
    int paints_ = 0;
};

// A thin vertical line over a MiniLineChart at one of its points (the point under the
// pointer); takes no pointer input. Repaints only where the line was and where it goes.
class MiniPointLine : public QWidget {
    Q_OBJECT
public:
    explicit MiniPointLine(QWidget* parent = nullptr);

    // None hides the line; nothing is drawn for fewer than two points.
    void setPoint(std::optional<int> index, int count);
    void setColor(QColor color);
    std::optional<int> index() const { return index_; }
    // The line's x in a box of this width, or none when nothing is drawn.
    std::optional<double> lineX(double width) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QRect lineRect() const;
    std::optional<int> index_;
    int count_ = 0;
    QColor color_;
};

}  // namespace vt
