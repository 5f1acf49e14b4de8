/*
 * Draws small line charts and a movable vertical marker. MiniScale fits all series and the
 * baseline into one value range; miniSegments turns values into lines, thinned to what a pixel
 * column can show, and miniDashes cuts those into dashes. MiniLineChart renders the result into a
 * pixmap and copies from it until data, size or pixel ratio change. MiniPointLine paints the
 * marker as a widget of its own, so moving it leaves that pixmap valid.
 */
#include "design/mini_line_chart.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <limits>

namespace vt {

namespace {

constexpr double kDash = 3;  // on and off alike

// NaN differs even from NaN, so setting a NaN baseline again still drops the cached picture.
bool sameBaseline(double a, double b) { return !std::isnan(a) && !std::isnan(b) && a == b; }

}  // namespace

MiniSeries::MiniSeries(std::vector<double> values, QColor color, double width, std::optional<double> dash)
    : MiniSeries(std::make_shared<const std::vector<double>>(std::move(values)), color, width, dash) {}

MiniSeries::MiniSeries(std::shared_ptr<const std::vector<double>> values, QColor color, double width,
                       std::optional<double> dash)
    : values(std::move(values)), color(color), width(width), dash(dash) {}

// Compares which vector is shared, not the numbers in it. That is quick for long series, but equal
// values in a separate vector count as a change.
bool MiniSeries::operator==(const MiniSeries& o) const {
    return values == o.values && color == o.color && width == o.width && dash == o.dash;
}

// Values of 2 to 5 with a baseline of 0 give lo 0, hi 5 and span 5. With a NaN baseline the same
// values give lo 2 and span 3.
MiniScale MiniScale::of(const std::vector<MiniSeries>& series, double baseline, QSizeF size) {
    MiniScale s;
    // Starting from the opposite infinities lets the first finite value set both ends.
    double lo = std::isfinite(baseline) ? baseline : std::numeric_limits<double>::infinity();
    double hi = std::isfinite(baseline) ? baseline : -std::numeric_limits<double>::infinity();
    for (const MiniSeries& one : series) {
        if (!one.values) continue;
        for (double v : *one.values) {
            if (!std::isfinite(v)) continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    if (lo > hi) lo = hi = 0;  // nothing finite at all
    s.lo = lo;
    s.hi = hi;
    // A flat range gets span 1, so dividing by the span cannot meet zero.
    s.span = std::fabs(hi - lo) < 1e-9 ? 1 : hi - lo;
    s.count = series.empty() ? 0 : static_cast<int>(series.front().size());
    s.width = size.width();
    s.height = size.height();
    return s;
}

// Finds the value nearest to x. With width 200 and 5 values, x 50 gives index 1 and x 75 gives
// 1.5, rounded to 2; positions outside the box clamp to the first or last index.
std::optional<int> miniIndexAt(double x, double width, int count) {
    // Written as a negation so that a NaN width is refused too.
    if (count < 2 || !(width > 0) || std::isnan(x)) return std::nullopt;
    const double at = std::round(x / width * (count - 1));  // halves away from zero
    return static_cast<int>(std::clamp(at, 0.0, static_cast<double>(count - 1)));
}

// Keeps at most the extremes of each device pixel column, plus the first and last point of a run,
// so the line count follows the chart's width and not the number of values. Values that are not
// finite split the line into runs. A run of a single value has no length and gives no line.
std::vector<QLineF> miniSegments(const std::vector<double>& values, const MiniScale& scale, double devicePixelRatio) {
    std::vector<QLineF> out;
    out.reserve(std::min(values.size(), static_cast<std::size_t>(std::max(0.0, scale.width * devicePixelRatio) * 2 + 4)));
    const double dpr = devicePixelRatio > 0 ? devicePixelRatio : 1;
    QPointF prev;
    bool drawing = false;  // prev ends the line so far
    auto to = [&](QPointF pt) {
        // The first point after a gap is just remembered, and repeated points add no empty
        // segment.
        if (drawing && pt != prev) out.emplace_back(prev, pt);
        prev = pt;
        drawing = true;
    };
    // The points of the current pixel column: where it starts and its two extremes.
    struct Column {
        double index = 0;
        QPointF top, bottom, last;
        int topAt = 0, bottomAt = 0, lastAt = 0;
    };
    std::optional<Column> col;
    bool runStart = true;
    auto flush = [&](bool runEnd) {
        if (!col) return;
        const Column& c = *col;
        // The extremes are visited in the order they occurred. For points with y 5, 9, 1, 4 in one
        // column, 9 came before 1, so the line runs 5, 9, 1 and, if the run ends there, 4.
        if (c.topAt <= c.bottomAt) {
            to(c.top);
            to(c.bottom);
        } else {
            to(c.bottom);
            to(c.top);
        }
        // A line ends where its last value is, not at a column extreme.
        if (runEnd) to(c.last);
        col.reset();
    };
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        if (!std::isfinite(v)) {
            flush(true);
            drawing = false;
            runStart = true;
            continue;
        }
        const QPointF pt(scale.x(static_cast<int>(i)), scale.y(v));
        // Columns are counted in device pixels: at a ratio of 2, x 10.3 falls in column 20 and x
        // 10.6 in column 21.
        const double column = std::floor(pt.x() * dpr);
        const int at = static_cast<int>(i);
        // The finished column must be emitted before the new point is recorded, or the points
        // would be joined out of order.
        if (col && col->index != column) flush(false);
        if (runStart) {
            to(pt);  // a line starts where its first value is
            runStart = false;
        }
        if (!col) {
            col = Column{column, pt, pt, pt, at, at, at};
            continue;
        }
        // The strict comparisons keep the earliest point among equal heights.
        if (pt.y() < col->top.y()) col->top = pt, col->topAt = at;
        if (pt.y() > col->bottom.y()) col->bottom = pt, col->bottomAt = at;
        col->last = pt;
        col->lastAt = at;
    }
    flush(true);
    return out;
}

// Walks along the segments and carries the pattern over from one to the next where they touch. A
// segment of length 10 gives dashes at 0 to 3 and 6 to 9, then 1 of a gap; a connected segment
// goes on with the remaining 2 of that gap.
std::vector<QLineF> miniDashes(const std::vector<QLineF>& segments) {
    std::vector<QLineF> out;
    bool inDash = true;
    double left = kDash;  // of the current dash or gap
    std::optional<QPointF> dashFrom;  // where the dash being drawn began
    QPointF end;
    bool connected = false;
    for (const QLineF& seg : segments) {
        if (!connected || seg.p1() != end) {
            // A new stretch starts with a dash.
            inDash = true;
            left = kDash;
            // Nothing is lost here: a dash still open at the end of a segment has already been
            // emitted up to that end.
            dashFrom.reset();
        }
        const double len = seg.length();
        double t = 0;
        // The tolerance stops rounding remainders from making tiny extra steps, and it skips
        // segments without length, which would divide by zero below.
        while (len - t > 1e-9) {
            const double step = std::min(left, len - t);
            if (inDash && !dashFrom) dashFrom = seg.pointAt(t / len);
            left -= step;
            t += step;
            if (left <= 1e-9) {
                if (inDash) {
                    out.emplace_back(*dashFrom, seg.pointAt(t / len));
                    dashFrom.reset();
                }
                inDash = !inDash;
                left = kDash;
            } else if (inDash && t >= len - 1e-9) {
                // The dash turns a corner: this piece ends here, the next goes on from it.
                out.emplace_back(*dashFrom, seg.p2());
                dashFrom = seg.p2();
            }
        }
        end = seg.p2();
        connected = true;
    }
    return out;
}

MiniLineChart::MiniLineChart(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

MiniLineChart::MiniLineChart(std::vector<MiniSeries> series, double baseline, QColor baselineColor, double height,
                             QWidget* parent)
    : MiniLineChart(parent) {
    series_ = std::move(series);
    baseline_ = baseline;
    baselineColor_ = baselineColor;
    height_ = height;
}

// A chart can be drawn when there is a series, the first has at least two values and the others
// have as many. Otherwise the widget paints nothing and asks for no room.
bool MiniLineChart::ok(const std::vector<MiniSeries>& series) {
    if (series.empty() || series.front().size() < 2) return false;
    const std::size_t n = series.front().size();
    for (const MiniSeries& s : series)
        if (s.size() != n) return false;
    return true;
}

void MiniLineChart::setSeries(std::vector<MiniSeries> series) {
    if (series == series_) return;
    const bool wasOk = ok(series_);
    series_ = std::move(series);
    // The size hint depends on the height and on whether the series can be drawn, so new values
    // alone need no layout pass.
    if (wasOk != ok(series_)) updateGeometry();
    changed();
}

void MiniLineChart::setBaseline(double baseline, QColor color) {
    if (sameBaseline(baseline, baseline_) && color == baselineColor_) return;
    baseline_ = baseline;
    baselineColor_ = color;
    changed();
}

void MiniLineChart::setChartHeight(double height) {
    if (height == height_) return;
    height_ = height;
    updateGeometry();
    changed();
}

QSize MiniLineChart::sizeHint() const {
    if (!ok(series_)) return QSize(0, 0);
    // The width hint is 0 because the expanding policy takes whatever width there is.
    return QSize(0, static_cast<int>(std::ceil(height_)));
}

QSize MiniLineChart::minimumSizeHint() const { return sizeHint(); }

void MiniLineChart::paint(QPainter& p, QSizeF size, const std::vector<MiniSeries>& series, double baseline,
                          QColor baselineColor) {
    if (!ok(series) || size.isEmpty()) return;
    const MiniScale scale = MiniScale::of(series, baseline, size);
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // Drawn first, so the series lie on top of it; a baseline that is not finite is left out.
    if (std::isfinite(baseline)) {
        p.setPen(QPen(baselineColor, 1, Qt::SolidLine, Qt::FlatCap));
        const double y = scale.y(baseline);
        p.drawLine(QPointF(0, y), QPointF(size.width(), y));
    }
    std::vector<QPointF> joints;
    for (const MiniSeries& s : series) {
        // Separate segments take the painter's fast way for wide lines; one stroked
        // polyline of thousands of points takes tens of milliseconds.
        const std::vector<QLineF> segments = miniSegments(*s.values, scale, dpr);
        p.setPen(QPen(s.color, s.width, Qt::SolidLine, Qt::FlatCap));
        if (s.dash) {
            const std::vector<QLineF> dashes = miniDashes(segments);
            p.drawLines(dashes.data(), static_cast<int>(dashes.size()));
            continue;
        }
        p.drawLines(segments.data(), static_cast<int>(segments.size()));
        // Round joins where segments are long enough for a corner to show.
        if (segments.size() * 2 > static_cast<std::size_t>(size.width())) continue;
        joints.clear();
        for (std::size_t i = 1; i < segments.size(); ++i)
            if (segments[i].p1() == segments[i - 1].p2()) joints.push_back(segments[i].p1());
        // A point drawn with a round cap is a disc as wide as the line, which fills the notch
        // between two flat ends.
        p.setPen(QPen(s.color, s.width, Qt::SolidLine, Qt::RoundCap));
        p.drawPoints(joints.data(), static_cast<int>(joints.size()));
    }
    p.restore();
}

void MiniLineChart::changed() {
    pictureValid_ = false;
    update();
}

void MiniLineChart::paintEvent(QPaintEvent* e) {
    if (!ok(series_)) return;
    const double dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    // Setters clear pictureValid_; a resize or a move to a screen with another pixel ratio is
    // caught by the comparisons.
    if (!pictureValid_ || picture_.size() != pixels || picture_.devicePixelRatio() != dpr) {
        picture_ = QPixmap(pixels);
        // Set before painting, so paint() can work in logical coordinates.
        picture_.setDevicePixelRatio(dpr);
        picture_.fill(Qt::transparent);
        QPainter pp(&picture_);
        paint(pp, QSizeF(size()), series_, baseline_, baselineColor_);
        pictureValid_ = true;
        // Counts renderings of the picture, not paint events.
        ++paints_;
    }
    QPainter p(this);
    const QRect r = e->rect();
    // The source rectangle is in the pixmap's own pixels: at a ratio of 2, an exposed area at x 10
    // and 20 wide is copied from x 20, 40 wide.
    p.drawPixmap(r, picture_, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr).toRect());
}

MiniPointLine::MiniPointLine(QWidget* parent) : QWidget(parent) {
    // Mouse events pass through to whatever lies beneath the marker.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void MiniPointLine::setPoint(std::optional<int> index, int count) {
    if (index == index_ && count == count_) return;
    // Must be taken before the index changes, or the old line would stay on screen.
    const QRect before = lineRect();
    index_ = index;
    count_ = count;
    if (!before.isEmpty()) update(before);
    const QRect after = lineRect();
    if (!after.isEmpty()) update(after);
}

void MiniPointLine::setColor(QColor color) {
    if (color == color_) return;
    color_ = color;
    const QRect r = lineRect();
    if (!r.isEmpty()) update(r);
}

// The reverse of miniIndexAt: index 1 of 5 at width 200 lies at x 50. Fewer than two values would
// divide by zero and give no position.
std::optional<double> MiniPointLine::lineX(double width) const {
    if (!index_ || count_ < 2) return std::nullopt;
    return width * *index_ / (count_ - 1);
}

QRect MiniPointLine::lineRect() const {
    const auto x = lineX(width());
    if (!x) return {};
    // Three pixels cover a line one pixel wide at any fraction: x 50.7 reaches from 50.2 to 51.2,
    // within pixels 49 to 51.
    return QRect(static_cast<int>(std::floor(*x)) - 1, 0, 3, height());
}

void MiniPointLine::paintEvent(QPaintEvent*) {
    const auto x = lineX(width());
    if (!x) return;
    QPainter p(this);
    // Kept inside the box so a line at either end stays a whole pixel wide.
    const double at = std::clamp(*x, 0.5, std::max(0.5, width() - 0.5));
    p.setPen(QPen(color_, 1, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(at, 0), QPointF(at, height()));
}

}  // namespace vt
