/*
 * Turns a figure's data, a text scale and a width into the geometry and label boxes that the
 * painter draws. Builder::build runs its steps in a fixed order, each leaving members the next
 * ones read: the price range decides the axis gutter, the gutter fixes the plot width and candle
 * slots, the slots place the marks in rows, and the number of rows sets the vertical bands and the
 * lower panel. With the canvas size known, the labels are placed and moved inside it. Texts are
 * measured through learnChartText, which shortens those over a limit.
 */
#include "features/learn/ui/learn_chart_layout.h"

#include "kline/chart/chart_theme.h"
#include "kline/view/chart_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vt {

namespace {

// The panel heights do not follow the text scale; the text rows around them do.
constexpr double kPriceHeight = 168;
constexpr double kVolumeHeight = 56;
constexpr double kIndicatorHeight = 64;
// With few bars a slot stops growing here, and the candles sit as a group in the middle of the
// plot.
constexpr double kSlotCap = 40;
constexpr double kBodyCap = 28;

// Must match the painter's style in size, weight and last argument, or the boxes would not fit the
// drawn text. The colour is left empty because it has no part in measuring.
ChartTextStyle styleAt(double fontSize) { return vtCanvasText(fontSize, {}, 400, true); }

QString elide(const QString& text, const ChartTextStyle& style, double limit) {
    static const QString dots = QStringLiteral("…");
    // When not even the dots fit, the result is an empty text.
    if (charttext::measure(dots, style).width() > limit) return {};
    // The longest start of the text that fits with the dots after it.
    qsizetype lo = 0, hi = text.size();
    // Invariant: lo characters are known to fit, or lo is 0. Rounding mid up makes lo = mid always
    // advance, so the loop ends. With 10 characters of which 6 fit, mid runs 5, 8, 6, 7 and lo
    // ends at 6.
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (charttext::measure(text.left(mid) + dots, style).width() <= limit)
            lo = mid;
        else
            hi = mid - 1;
    }
    // Avoids cutting a surrogate pair in half, which would leave an invalid character before the
    // dots.
    if (lo > 0 && text.at(lo - 1).isHighSurrogate()) --lo;
    return text.left(lo) + dots;
}

// Strict: touching edges do not overlap.
bool overlaps(const QRectF& a, const QRectF& b) {
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

// Starts inverted, so the first finite value sets both ends; until then known() is false.
struct Range {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void widen(double v) {
        // One NaN or infinite value would otherwise spoil the scale of the whole panel.
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    void widen(const std::optional<double>& v) {
        if (v) widen(*v);
    }
    void widen(const LearnSeries& values, std::size_t n) {
        for (std::size_t k = 0; k < values.size() && k < n; ++k) widen(values[k]);
    }
    bool known() const { return std::isfinite(lo) && std::isfinite(hi); }
    // A flat range opens by 1 % of its value (at least 0.01) on each side, then pads.
    Range padded(double fraction) const {
        // With no value at all the range is 0 to 1. A flat 50 opens to 49.5 and 50.5, and a
        // fraction of 0.04 then pads it to 49.46 and 50.54. The opening keeps the span from being
        // zero.
        Range r = known() ? *this : Range{0, 1};
        if (r.hi - r.lo < 1e-9) {
            const double e = std::max(std::abs(r.lo) * 0.01, 0.01);
            r.lo -= e;
            r.hi += e;
        }
        const double pad = (r.hi - r.lo) * fraction;
        return {r.lo - pad, r.hi + pad};
    }
};

// One mark's box in a row of its side.
struct MarkPlace {
    // Points into the data's own marks, so it is valid while that data lives.
    const LearnMark* mark;
    QRectF box;  // horizontal extent; y is set once the bands are known
    // Row 0 is the one nearest the candles, on either side.
    int row = 0;
};

// The panel level text: whole numbers without decimals, others with two, "−" for minus.
QString panelLevelText(double v) {
    const double a = std::abs(v);
    // 20 gives "20" and -0.5 gives "−0.50".
    const QString digits = a == std::floor(a) && a < 1e15 ? QString::number(a, 'f', 0) : QString::number(a, 'f', 2);
    return v < 0 ? QStringLiteral("\u2212") + digits : digits;
}

// Good for one build: the data is held by reference, and build() moves the result out.
class Builder {
public:
    Builder(const LearnChartData& data, double scale, double width) : d_(data), width_(width) {
        out_.scale = scale;
        markSize_ = learnLabelFontSize(LearnLabelKind::mark, scale);
        axisSize_ = learnLabelFontSize(LearnLabelKind::axis, scale);
        // One sample glyph sets the row height for all marks, tags, zones, levels and legend
        // chips, so rows line up whatever their texts.
        rowHeight_ = learnChartText(QStringLiteral("量"), markSize_).size.height();
        pitch_ = rowHeight_ + 4;
        n_ = static_cast<int>(d_.bars.size());
    }

    LearnChartLayout build() {
        priceRange();
        horizontal();
        // The rows are counted before bands() runs, since their number decides how far down the
        // main panel starts and where its band ends.
        const auto above = rowsFor(true, rowsAbove_);
        const auto below = rowsFor(false, rowsBelow_);
        bands();
        panel();
        // Set before any label step, because inCanvas reads it.
        out_.size = QSizeF(width_, out_.sub ? out_.sub->bottom() : bandBottom_);
        candles();
        zoneBands();
        zoneLabels();
        markLabels(above, true);
        markLabels(below, false);
        tagLabels();
        // After zones, marks and tags, because a level label looks for a place free of the labels
        // already added.
        levelLabels();
        axisLabels();
        legendLabels();
        panelLevelLabels();
        return std::move(out_);
    }

private:
    double textWidth(const QString& text, double size, std::optional<double> limit = std::nullopt) const {
        return learnChartText(text, size, limit).size.width();
    }

    void priceRange() {
        Range r;
        for (const KlineBar& b : d_.bars) {
            r.widen(b.low);
            r.widen(b.high);
        }
        // Lines, levels and tags widen the range too, so that none of them falls outside the
        // panel.
        for (const LearnLine& l : d_.lines) r.widen(l.values, d_.bars.size());
        for (const LearnLevel& l : d_.levels) r.widen(l.price);
        for (const LearnTag& t : d_.tags) r.widen(t.price);
        if (!r.known()) r = Range{0, 1};
        rawLo_ = r.lo;
        rawHi_ = r.hi;
        const Range p = r.padded(0.04);
        out_.lo = p.lo;
        out_.hi = p.hi;

        // The axis shows the top, middle and bottom of the unpadded range, for instance 10.5, 10
        // and 9.5. A flat range makes all three equal, and one is kept.
        for (double v : {rawHi_, (rawHi_ + rawLo_) / 2, rawLo_})
            if (std::find(axisValues_.begin(), axisValues_.end(), v) == axisValues_.end()) axisValues_.push_back(v);
        double widest = 0;
        for (double v : axisValues_) {
            axisTexts_.push_back(QString::number(v, 'f', vtPriceDigits(v)));
            widest = std::max(widest, textWidth(axisTexts_.back(), axisSize_));
        }
        gutter_ = widest + 8;
        // The axis is dropped when it would leave the plot less than half the width. A gutter of
        // 38 leaves 282 of 320 and stays; of 70 it leaves 32, under 35, and goes.
        axisKept_ = !(width_ - gutter_ < width_ / 2);
        if (!axisKept_) gutter_ = 0;
    }

    void horizontal() {
        plotRight_ = std::max(width_ - gutter_, 1.0);
        plotWidth_ = plotRight_;
        // In a plot of 282, 20 bars get slots of 14.1. Five bars would get 56.4, are capped at 40,
        // and x0 becomes (282 - 200) / 2 + 20 = 61, the centre of the first candle.
        out_.slot = std::min(plotWidth_ / n_, kSlotCap);
        out_.x0 = (plotWidth_ - n_ * out_.slot) / 2 + out_.slot / 2;
        bodyWidth_ = std::max(std::min(out_.slot * 0.7, kBodyCap), 1.0);
    }

    std::vector<MarkPlace> rowsFor(bool above, int& rows) const {
        std::vector<const LearnMark*> side;
        for (const LearnMark& m : d_.marks)
            if (m.above == above) side.push_back(&m);
        // Going left to right fills the rows in reading order; the stable sort keeps marks on the
        // same bar in the data's order.
        std::stable_sort(side.begin(), side.end(), [](const LearnMark* a, const LearnMark* b) { return a->i < b->i; });
        std::vector<MarkPlace> placed;
        rows = 0;
        for (const LearnMark* m : side) {
            // The 4 px of padding is taken off the limit first, so the box does not outgrow a
            // normal plot.
            const double w = textWidth(m->text, markSize_, std::max(plotWidth_ - 4, 0.0)) + 4;
            // Centred on the candle, then pushed into the plot. The inner max keeps std::clamp's
            // bounds in order when the box is wider than the plot.
            const double left = std::clamp(out_.xOf(m->i) - w / 2, 0.0, std::max(0.0, plotRight_ - w));
            const QRectF trial(left, 0, w, rowHeight_);
            int row = 0;
            // All boxes have the same y here, so the test is horizontal, with 2 px of air. Rows 0
            // and 1 are tried, and row 2 takes whatever is left without a test, which limits a
            // side to three rows.
            auto collides = [&] {
                for (const MarkPlace& p : placed)
                    if (p.row == row && overlaps(p.box.adjusted(-2, -2, 2, 2), trial)) return true;
                return false;
            };
            while (row < 2 && collides()) ++row;
            placed.push_back({m, trial, row});
            rows = std::max(rows, row + 1);
        }
        return placed;
    }

    void bands() {
        // Half an axis label plus 4: the least room above and below the main panel, so that the
        // top and bottom price labels have space.
        half_ = (axisKept_ ? learnChartText(QStringLiteral("0"), axisSize_).size.height() / 2 : 0) + 4;
        // With a row height of 15 and so a pitch of 19, zones and one row of marks give 23 + 4 +
        // 19 = 46. The main panel then runs from 46 to 214.
        double top = (d_.zones.empty() ? 0 : rowHeight_ + 8) + 4 + rowsAbove_ * pitch_;
        top = std::max(top, half_);
        out_.main = QRectF(QPointF(0, top), QPointF(plotRight_, top + kPriceHeight));
        bandBottom_ = out_.main.bottom() + std::max(rowsBelow_ * pitch_ + 4, half_);
    }

    void panel() {
        if (!d_.sub) return;
        const LearnChartSub& s = *d_.sub;
        // A volume panel needs no value range or legend here; the painter scales it by the largest
        // volume.
        if (s.isVolume()) {
            out_.subIsVolume = true;
            out_.sub = QRectF(QPointF(0, bandBottom_ + 8), QPointF(plotRight_, bandBottom_ + 8 + kVolumeHeight));
            return;
        }
        double x = 0;
        int row = 0;
        for (std::size_t k = 0; k < s.series.size(); ++k) {
            const double tw = textWidth(s.series[k].first, markSize_, std::max(plotWidth_ - 8, 0.0));
            const double chip = std::min(tw + 8, plotWidth_);
            // Wraps a chip that would pass the plot's right edge, unless it is the first in its
            // row.
            if (x > 0 && x + chip > plotRight_) {
                x = 0;
                ++row;
            }
            legend_.push_back({static_cast<int>(k), QRectF(x, bandBottom_ + 8 + row * pitch_, chip, rowHeight_)});
            x += chip + 4;
        }
        // Without series there is no legend, and the panel moves up by that row.
        const double panelTop = bandBottom_ + 8 + (s.series.empty() ? 0 : (row + 1) * pitch_);
        out_.sub = QRectF(QPointF(0, panelTop), QPointF(plotRight_, panelTop + kIndicatorHeight));

        Range r;
        const auto n = d_.bars.size();
        for (const auto& [name, values] : s.series) r.widen(values, n);
        if (s.hist) {
            // Bars are drawn from zero, so zero has to lie in the range even when all values are
            // on one side of it.
            r.widen(0.0);
            r.widen(*s.hist, n);
        }
        for (double v : s.levels) r.widen(v);
        const Range p = r.padded(0.06);
        out_.subLo = p.lo;
        out_.subHi = p.hi;
    }

    void candles() {
        out_.candles.reserve(d_.bars.size());
        for (int k = 0; k < n_; ++k) {
            const KlineBar& b = d_.bars[static_cast<std::size_t>(k)];
            LearnCandleGeom g;
            g.x = out_.xOf(k);
            const double top = out_.yOf(std::max(b.open, b.close));
            // y grows downwards, so the higher price is the top. The extra pixel keeps a bar with
            // equal open and close visible.
            const double bottom = std::max(out_.yOf(std::min(b.open, b.close)), top + 1);
            g.body = QRectF(QPointF(g.x - bodyWidth_ / 2, top), QPointF(g.x + bodyWidth_ / 2, bottom));
            g.highY = out_.yOf(b.high);
            g.lowY = out_.yOf(b.low);
            out_.candles.push_back(g);
        }
    }

    // One band per zone, also for zones without text, because zoneLabels finds its band by the
    // zone's index. Both end bars are included: with slots of 14, bars 3 to 5 give a band 42 wide.
    // It ends above the lower panel.
    void zoneBands() {
        for (const LearnZone& z : d_.zones)
            out_.zones.push_back(
                QRectF(QPointF(out_.xOf(z.from) - out_.slot / 2, 0), QPointF(out_.xOf(z.to) + out_.slot / 2, bandBottom_)));
    }

    // Moves a box back inside without resizing it, so one larger than the canvas still sticks out
    // on one side.
    QRectF inCanvas(QRectF box) const {
        const QSizeF& s = out_.size;
        if (box.left() < 0)
            box.translate(-box.left(), 0);
        else if (box.right() > s.width())
            box.translate(s.width() - box.right(), 0);
        if (box.top() < 0)
            box.translate(0, -box.top());
        else if (box.bottom() > s.height())
            box.translate(0, s.height() - box.bottom());
        return box;
    }

    // The order of adding is also the order in which the painter draws the labels.
    void add(LearnLabelKind kind, const QString& text, const QRectF& rect, std::optional<QLineF> leader = std::nullopt,
             std::optional<int> colorIndex = std::nullopt) {
        out_.labels.push_back({kind, text, colorIndex, rect, leader});
    }

    void zoneLabels() {
        for (std::size_t k = 0; k < d_.zones.size(); ++k) {
            const LearnZone& z = d_.zones[k];
            if (z.text.isEmpty()) continue;
            const QRectF& band = out_.zones[k];
            const double room = band.width() - 8;
            // A band with less room than a row is high gets no label. A band 60 wide has 52 of
            // room, which leaves the text at most 44.
            if (room < rowHeight_) continue;
            const double w = std::min(textWidth(z.text, markSize_, std::max(room - 8, 0.0)) + 8, room);
            add(LearnLabelKind::zone, z.text, inCanvas(QRectF(band.left() + 4, 4, w, rowHeight_)));
        }
    }

    void markLabels(const std::vector<MarkPlace>& places, bool above) {
        for (const MarkPlace& p : places) {
            // With the main panel's top at 46 and a pitch of 19, row 0 starts at 27 and row 1 at
            // 8; below the panel the rows count downwards.
            const double top = above ? out_.main.top() - (p.row + 1) * pitch_ : out_.main.bottom() + 4 + p.row * pitch_;
            const QRectF box = inCanvas(QRectF(p.box.left(), top, p.box.width(), rowHeight_));
            const LearnCandleGeom& c = out_.candles[static_cast<std::size_t>(p.mark->i)];
            std::optional<QLineF> leader;
            // The leader stays 2 px clear of the wick and is left out when the box is already that
            // close.
            if (above && box.bottom() < c.highY - 2) leader = QLineF(c.x, c.highY - 2, c.x, box.bottom());
            if (!above && box.top() > c.lowY + 2) leader = QLineF(c.x, c.lowY + 2, c.x, box.top());
            add(LearnLabelKind::mark, p.mark->text, box, leader);
        }
    }

    // Counts the candles under a box, each taken as its full height from high to low in body
    // width, so wicks count like bodies.
    int candleHits(const QRectF& box) const {
        int hits = 0;
        for (const LearnCandleGeom& c : out_.candles)
            if (overlaps(QRectF(QPointF(c.x - bodyWidth_ / 2, c.highY), QPointF(c.x + bodyWidth_ / 2, c.lowY)), box)) ++hits;
        return hits;
    }

    void tagLabels() {
        std::vector<const LearnTag*> tags;
        for (const LearnTag& t : d_.tags) tags.push_back(&t);
        // Highest price first, so that pushing a colliding tag down moves it towards the tags
        // still to come.
        std::stable_sort(tags.begin(), tags.end(), [](const LearnTag* a, const LearnTag* b) { return a->price > b->price; });
        std::vector<QRectF> placed;
        for (const LearnTag* t : tags) {
            const double x = out_.xOf(t->i);
            const double y = out_.yOf(t->price);
            const double w = textWidth(t->text, markSize_, std::max(plotWidth_ / 2, 0.0)) + 8;
            auto at = [&](bool right) {
                const double left = right ? x + bodyWidth_ / 2 + 8 : x - bodyWidth_ / 2 - 8 - w;
                return QRectF(std::clamp(left, 0.0, std::max(0.0, plotRight_ - w)), y - rowHeight_ / 2, w, rowHeight_);
            };
            // A tag prefers the side away from the middle of the plot. The other side wins only
            // when it covers strictly fewer candles, so a tie keeps the preference.
            const bool right = x >= plotWidth_ / 2;
            QRectF box = at(right);
            const QRectF other = at(!right);
            if (candleHits(other) < candleHits(box)) box = other;
            for (const QRectF& earlier : placed)
                if (overlaps(box, earlier)) box.moveTop(earlier.bottom() + 1);
            // Keeps a pushed tag out of the lower panel, even if it then meets an earlier tag
            // again.
            if (box.bottom() > bandBottom_) box.moveBottom(bandBottom_);
            box = inCanvas(box);
            placed.push_back(box);
            const double endX = box.center().x() > x ? box.left() : box.right();
            // The leader starts at the edge of the body that faces the box.
            const double startX = endX > x ? x + bodyWidth_ / 2 : x - bodyWidth_ / 2;
            add(LearnLabelKind::tag, t->text, box, QLineF(startX, y, endX, box.center().y()));
        }
    }

    void levelLabels() {
        for (const LearnLevel& l : d_.levels) {
            if (l.text.isEmpty()) continue;
            const double w = textWidth(l.text, markSize_, std::max(plotWidth_ - 8, 0.0)) + 8;
            const double y = out_.yOf(l.price);
            const double right = plotRight_ - 4 - w;
            // In order of preference: right end above the line, right end below it, then the same
            // two at the left. If none is free, the first is used.
            const QRectF candidates[] = {
                inCanvas(QRectF(right, y - rowHeight_ - 1, w, rowHeight_)),
                inCanvas(QRectF(right, y + 1, w, rowHeight_)),
                inCanvas(QRectF(4, y - rowHeight_ - 1, w, rowHeight_)),
                inCanvas(QRectF(4, y + 1, w, rowHeight_)),
            };
            QRectF chosen = candidates[0];
            for (const QRectF& c : candidates) {
                const bool free = std::none_of(out_.labels.begin(), out_.labels.end(),
                                               [&](const LearnChartLabel& placed) { return overlaps(placed.rect, c); });
                if (free) {
                    chosen = c;
                    break;
                }
            }
            add(LearnLabelKind::level, l.text, chosen);
        }
    }

    void axisLabels() {
        // Without the axis no grid heights are recorded either, so the painter draws no grid
        // lines.
        if (!axisKept_) return;
        for (std::size_t k = 0; k < axisValues_.size(); ++k) {
            const double y = out_.yOf(axisValues_[k]);
            out_.gridYs.push_back(y);
            const QSizeF s = learnChartText(axisTexts_[k], axisSize_).size;
            add(LearnLabelKind::axis, axisTexts_[k],
                inCanvas(QRectF(width_ - 4 - s.width(), y - s.height() / 2, s.width(), s.height())));
        }
    }

    void legendLabels() {
        // The boxes come from panel(); k goes along as the colour index, so a chip gets its
        // curve's colour.
        for (const auto& [k, box] : legend_)
            add(LearnLabelKind::subLegend, d_.sub->series[static_cast<std::size_t>(k)].first, inCanvas(box), std::nullopt, k);
    }

    void panelLevelLabels() {
        if (!d_.sub || d_.sub->isVolume()) return;
        std::vector<double> levels = d_.sub->levels;
        // From the top down, since a label that meets an earlier one is moved below it.
        std::stable_sort(levels.begin(), levels.end(), std::greater<>());
        // In the axis gutter when there is one, otherwise inside the plot's right edge.
        const double right = axisKept_ ? width_ - 4 : plotRight_ - 4;
        std::vector<QRectF> placed;
        for (double v : levels) {
            const QString text = panelLevelText(v);
            const QSizeF s = learnChartText(text, axisSize_).size;
            QRectF box(right - s.width(), out_.ySub(v) - s.height() / 2, s.width(), s.height());
            for (const QRectF& earlier : placed)
                if (overlaps(box, earlier)) box.moveTop(earlier.bottom() + 1);
            box = inCanvas(box);
            placed.push_back(box);
            add(LearnLabelKind::subLevel, text, box);
        }
    }

    const LearnChartData& d_;
    double width_;
    LearnChartLayout out_;
    int n_ = 0;
    double markSize_ = 11, axisSize_ = 10, rowHeight_ = 0, pitch_ = 0;
    // The range before padding, from which the axis values are taken.
    double rawLo_ = 0, rawHi_ = 1;
    std::vector<double> axisValues_;
    std::vector<QString> axisTexts_;
    double gutter_ = 0;
    bool axisKept_ = true;
    double plotRight_ = 1, plotWidth_ = 1, bodyWidth_ = 1;
    int rowsAbove_ = 0, rowsBelow_ = 0;
    double half_ = 4, bandBottom_ = 0;
    std::vector<std::pair<int, QRectF>> legend_;
};

}  // namespace

LearnChartText learnChartText(const QString& text, double fontSize, std::optional<double> maxWidth) {
    const ChartTextStyle style = styleAt(fontSize);
    const QSizeF natural = charttext::measure(text, style);
    if (!maxWidth) return {text, natural};
    const double limit = std::max(*maxWidth, 0.0);
    if (natural.width() <= limit) return {text, natural};
    // The reported width is the limit and not that of the shortened text: a text 80 wide with a
    // limit of 50 gets a box of 50.
    return {elide(text, style, limit), QSizeF(limit, natural.height())};
}

LearnChartLayout LearnChartLayout::compute(const LearnChartData& data, double scale, double width) {
    return Builder(data, scale, width).build();
}

}  // namespace vt
