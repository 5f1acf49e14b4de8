/*
 * Turns habit evidence into small widgets (a segmented bar, value bars, a rate bar, a progress bar
 * or a histogram) and sets them into cards with a title, a headline and lines of text.
 * ProfileOpsCards::build makes one profileOpsCard per shown card, and each card with evidence asks
 * habitEvidenceFigure for the figure that fits its type. The figures copy what they draw into a
 * paint closure or into HistChart, since painting happens long after the builder has returned.
 * Positions come from functions of plain numbers (span, hatch, splitSegments, HistGeometry); the
 * histogram uses the same geometry to draw and to find the bin under the pointer, so the two must
 * change together.
 */
#include "features/profile/ui/evidence_figures.h"

#include "design/box.h"
#include "design/flow_layout.h"
#include "design/layout.h"
#include "design/text.h"
#include "design/theme.h"
#include "design/tile_grid.h"
#include "features/profile/ui/profile_texts.h"
#include "features/profile/ui/profile_widgets.h"
#include "features/strategy/api.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointingDevice>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

// Heights in pixels from the top of the chart: bars stand on y = 88 and are at most 84 high, which
// leaves 4 px free above the tallest. The edge labels take the rest, from y = 90 down to 106.
constexpr double kHistPlot = 88;
constexpr double kHistBars = 84;
constexpr int kHistHeight = 106;

// Two NaNs count as equal here. With a plain != a NaN fraction would differ from itself, and
// shouldRepaint would ask for a repaint on each comparison.
bool sameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Neutral leaves the switch and shares the muted colour at the end with a value outside the enum.
QColor toneColor(const VtPalette& p, EvidenceTone t) {
    switch (t) {
    case EvidenceTone::good: return p.text;
    case EvidenceTone::bad: return p.accent;
    case EvidenceTone::neutral: break;
    }
    return p.textMuted;
}

// A widget drawn by a function of its size and the current palette.
class PaintBox final : public QWidget {
public:
    using Paint = std::function<void(QPainter&, QSizeF, const VtPalette&)>;
    // The closure is kept for the widget's life and run on each paint, so it must own what it
    // captures. It gets the palette of that moment, so colours should be looked up inside it and
    // not captured.
    PaintBox(int height, Paint paint, QWidget* parent = nullptr) : QWidget(parent), paint_(std::move(paint)) {
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return QSize(120, height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paint_(p, QSizeF(size()), vtPalette(this));
    }

private:
    Paint paint_;
};

// Keeps the colour it was built with. With `filled` false it paints nothing but still takes up its
// square; a fractional size is cut to whole pixels.
class Dot final : public QWidget {
public:
    Dot(double size, QColor color, bool filled = true, QWidget* parent = nullptr)
        : QWidget(parent), color_(std::move(color)), filled_(filled) {
        setFixedSize(static_cast<int>(size), static_cast<int>(size));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (filled_) {
            p.setPen(Qt::NoPen);
            p.setBrush(color_);
            p.drawEllipse(QRectF(rect()));
        }
    }

private:
    QColor color_;
    bool filled_;
};

// The 10 × 10 key of a histogram series: filled, or a 1 px outline.
class Swatch final : public QWidget {
public:
    // Stores the colour's role and not the colour, so the palette is asked again at each paint.
    Swatch(bool filled, VtColor role, QWidget* parent = nullptr) : QWidget(parent), filled_(filled), role_(role) { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor c = vtPalette(this).color(role_);
        if (filled_) {
            p.fillRect(rect(), c);
        } else {
            p.setPen(QPen(c, 1));
            // The half-pixel inset centres the 1 px pen on pixel middles: the outline covers 0 to
            // 10 exactly, sharp and inside the widget.
            p.drawRect(QRectF(0.5, 0.5, 9, 9));
        }
    }

private:
    bool filled_;
    VtColor role_;
};

// Adding the mark to the row's layout hands it over to the row. Wrapping is off so that an entry
// stays on one line beside its mark and a flow layout breaks between entries.
QWidget* legendEntry(QWidget* mark, const QString& text, VtTextStyle style) {
    QWidget* row = profileRow(2);
    profileBox(row)->addWidget(mark, 0, Qt::AlignVCenter);
    auto* t = profileText(text, style);
    t->setWordWrap(false);
    profileBox(row)->addWidget(t, 0, Qt::AlignVCenter);
    return row;
}

QWidget* splitFigure(const SplitEvidence& e) {
    QWidget* col = profileColumn(4);
    col->setObjectName(QStringLiteral("evidence-split"));
    QStringList parts;
    for (const SplitPart& part : e.parts) parts << splitPartText(part, e.unit);
    // Captures the evidence by value, because `e` is a reference that may be gone when the bar is
    // painted.
    auto* bar = new PaintBox(8, [e](QPainter& p, QSizeF size, const VtPalette& pal) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(QPointF(0, 0), size), 4, 4);
        // The clip rounds the bar as a whole, so the segments can be plain rectangles and only the
        // outer ends come out round.
        p.setClipPath(clip);
        // Without any counts there are no segments to show, so the whole bar becomes an empty
        // track.
        if (e.total() == 0) {
            p.fillRect(QRectF(QPointF(0, 0), size), pal.border);
            return;
        }
        p.fillRect(QRectF(QPointF(0, 0), size), pal.surfaceHigh);  // the gaps
        const auto rects = splitSegments(e, size.width(), size.height());
        std::size_t i = 0;
        for (const SplitPart& part : e.parts) {
            // Must skip the same parts as splitSegments, which returns no rectangle for them.
            // Otherwise `i` would give later parts the wrong segment and run past the end of
            // `rects`.
            if (part.n <= 0) continue;
            p.fillRect(rects[i++], toneColor(pal, part.tone));
        }
    });
    bar->setAccessibleName(parts.join(QStringLiteral("，")));
    profileBox(col)->addWidget(bar);
    auto* legend = new QWidget;
    auto* flow = new VtFlowLayout(legend, 12, 2);
    const VtPalette& pal = vtPalette(nullptr);
    for (const SplitPart& part : e.parts)
        flow->addWidget(legendEntry(new Dot(8, toneColor(pal, part.tone)), splitPartText(part, e.unit), profileCaption()));
    profileBox(col)->addWidget(legend);
    return col;
}

// For signed values zero gets the muted colour, and so does NaN, as both comparisons are false for
// it.
QColor barsTextColor(const VtPalette& p, bool isSigned, double v) {
    if (!isSigned) return p.text;
    return v > 0 ? p.up : v < 0 ? p.down : p.textMuted;
}

QWidget* barsFigure(const BarsEvidence& e) {
    QWidget* col = profileColumn(0);
    col->setObjectName(QStringLiteral("evidence-bars"));
    // All bars share one scale, set by the largest magnitude. Values 4 and -2 give a peak of 4 and
    // fractions 1 and -0.5, so lengths compare across rows whatever their sign.
    double peak = 0;
    for (const BarsItem& i : e.items) peak = std::max(peak, std::abs(i.value));
    bool first = true;
    for (const BarsItem& item : e.items) {
        if (!first) profileBox(col)->addSpacing(4);
        first = false;
        QWidget* row = profileRow(8);
        profileBox(row)->addWidget(profileText(item.label, profileCaption()), 1);
        const VtColor role = !e.isSigned ? VtColor::text : item.value > 0 ? VtColor::up : item.value < 0 ? VtColor::down : VtColor::textMuted;
        auto* value = profileText(item.text, profileCaption(role));
        value->setWordWrap(false);
        profileBox(row)->addWidget(value);
        profileBox(col)->addWidget(row);
        profileBox(col)->addSpacing(2);
        // When every value is zero the peak is zero too; the fraction is then set to 0 and the row
        // shows just its track.
        const double fraction = peak > 0 ? item.value / peak : 0;
        const bool isSigned = e.isSigned;
        // The colour is chosen while painting from the copied value, with the same sign rule as
        // the number beside the label, so bar and number match.
        auto* bar = new PaintBox(8, [fraction, isSigned, value = item.value](QPainter& p, QSizeF size, const VtPalette& pal) {
            EvidenceBarPainter painter{fraction, isSigned, pal.border, isSigned ? barsTextColor(pal, true, value) : pal.textMuted,
                                       pal.textSubtle};
            painter.paint(p, size.width(), size.height());
        });
        bar->setAccessibleName(item.label + QStringLiteral(" ") + item.text);
        profileBox(col)->addWidget(bar);
    }
    return col;
}

// Needs e.n above zero, since the rate is hits / n. The bar draws the rate together with the range
// from lo to hi, and the accessible name says the same in words.
QWidget* rateFigure(const RateEvidence& e) {
    QWidget* col = profileColumn(0);
    col->setObjectName(QStringLiteral("evidence-rate"));
    QWidget* row = profileRow(8);
    profileBox(row)->addWidget(profileText(rateHead(e), profileCaption(VtColor::text)), 1);
    auto* range = profileText(QStringLiteral("区间 ") + e.rangeText, profileCaption());
    range->setWordWrap(false);
    profileBox(row)->addWidget(range);
    profileBox(col)->addWidget(row);
    profileBox(col)->addSpacing(2);
    // The cast forces a fractional division: 3 hits of 4 give 0.75, not 0.
    const double rate = double(e.hits) / e.n;
    auto* bar = new PaintBox(12, [rate, lo = e.lo, hi = e.hi](QPainter& p, QSizeF size, const VtPalette& pal) {
        const StrategyWinRateBarPainter painter{rate, lo, hi, pal.border, vtWithAlpha(pal.textMuted, 0.45), pal.text, pal.textSubtle};
        painter.paint(p, size.width(), size.height());
    });
    bar->setAccessibleName(rateHead(e) + QStringLiteral("，区间 ") + e.rangeText);
    profileBox(col)->addWidget(bar);
    // Three labels of equal stretch, aligned left, centre and right, so they stand under the
    // start, the middle and the end of the bar.
    QWidget* scale = profileRow(0);
    const VtTextStyle subtle = profileCaption(VtColor::textSubtle);
    auto* zero = profileText(QStringLiteral("0"), subtle);
    auto* mid = profileText(QStringLiteral("五成"), subtle);
    auto* all = profileText(QStringLiteral("全部"), subtle);
    mid->setAlignment(Qt::AlignHCenter);
    all->setAlignment(Qt::AlignRight);
    profileBox(scale)->addWidget(zero, 1);
    profileBox(scale)->addWidget(mid, 1);
    profileBox(scale)->addWidget(all, 1);
    profileBox(col)->addWidget(scale);
    return col;
}

QWidget* progressFigure(const ProgressEvidence& e) {
    QWidget* col = profileColumn(2);
    col->setObjectName(QStringLiteral("evidence-progress"));
    // A need of zero or less counts as no progress. 3 of 12 gives 0.25; having more than needed
    // gives a value above 1, which ProgressPainter clamps to a full bar.
    const double fraction = e.need > 0 ? double(e.have) / e.need : 0;
    auto* bar = new PaintBox(8, [fraction](QPainter& p, QSizeF size, const VtPalette& pal) {
        ProgressPainter{fraction, pal.textMuted, pal.border}.paint(p, size.width(), size.height());
    });
    bar->setAccessibleName(progressText(e));
    profileBox(col)->addWidget(bar);
    profileBox(col)->addWidget(profileText(progressText(e), profileCaption()));
    return col;
}

// The 106 px chart of a histogram with its pointer rules.
class HistChart final : public QWidget {
public:
    explicit HistChart(HistEvidence e, QWidget* parent = nullptr) : QWidget(parent), e_(std::move(e)) {
        setObjectName(QStringLiteral("hist-chart"));
        setFixedHeight(kHistHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Without tracking, Qt sends move events only while a button is held, and hovering would
        // not show the readout.
        setMouseTracking(true);
        readout_ = new VtBox(VtColor::surfaceHigh, VtColor::border, VtBox::Corners::medium, this);
        readout_->setObjectName(QStringLiteral("hist-readout"));
        // The readout lies on top of the chart. Letting mouse events through keeps the pointer on
        // the chart; otherwise the box would cause a leave event, hide itself and come back on the
        // next move.
        readout_->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* l = new QVBoxLayout(readout_);
        l->setContentsMargins(8, 2, 8, 2);
        readoutText_ = profileText({}, VtTextStyle(12, 400, VtColor::text));
        l->addWidget(readoutText_);
        readout_->hide();
        // The bars are only painted, so the texts of all bins are joined into the description for
        // screen readers.
        QStringList names;
        for (const HistBin& b : e_.bins) names << b.text;
        setAccessibleDescription(names.join(QStringLiteral("；")));
    }
    std::optional<int> hot() const { return hot_; }
    QSize sizeHint() const override { return QSize(240, kHistHeight); }

protected:
    void mouseMoveEvent(QMouseEvent* e) override { setHot(geometry().binAt(e->position().x())); }
    void leaveEvent(QEvent*) override { setHot(std::nullopt); }
    void mousePressEvent(QMouseEvent* e) override {
        const int bin = geometry().binAt(e->position().x());
        // A mouse click lands on the bin it hovers: its readout stays. On a touch screen a
        // tap is the only way to point, so a second tap on the bin hides it.
        const bool touch = e->source() != Qt::MouseEventNotSynthesized ||
                           (e->pointingDevice() && e->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen);
        // For a mouse the bin is already hot from hovering, so setHot finds no change and the
        // readout stays. A touch on the hot bin clears it, and on another bin moves it there.
        setHot(touch && hot_ == bin ? std::nullopt : std::optional<int>(bin));
    }
    // The slot width follows the widget's width, so a visible readout has to move along.
    void resizeEvent(QResizeEvent*) override { placeReadout(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        const HistGeometry g = geometry();
        const int peak = e_.peak();
        // Painted first, so the highlight of the hovered slot lies behind the bars.
        if (hot_) p.fillRect(QRectF(*hot_ * g.slot, 0, g.slot, kHistPlot), pal.surface);
        for (int i = 0; i < g.bins; ++i) {
            const HistBin& b = e_.bins[std::size_t(i)];
            const QRectF a = g.barA(i, b.a, peak);
            if (a.height() > 0) p.fillRect(a, pal.text);
            const QRectF bb = g.barB(i, b.b, peak);
            if (bb.height() > 0) {
                p.setPen(QPen(pal.textMuted, 1));
                p.setBrush(Qt::NoBrush);
                // Pulled in by half a pixel on each side, so the 1 px outline stays within the
                // bar's box and has the same outer size as a filled bar.
                p.drawRect(bb.adjusted(0.5, 0.5, -0.5, -0.5));
            }
        }
        // The base line takes the last pixel row of the plot and is drawn after the bars, so it
        // runs across their feet unbroken.
        p.fillRect(QRectF(0, kHistPlot - 1, width(), 1), pal.border);
        if (e_.zero) p.fillRect(g.zeroLine(*e_.zero), pal.textSubtle);
        const QFont base = VtTextStyle(12).withTabular().font(vtTextScale(this));
        // Label k belongs to the boundary between bin k and bin k + 1; the chart's two outer ends
        // have no label.
        for (int k = 0; k < int(e_.edges.size()); ++k) {
            const QRectF box = g.tick(k);
            QFont f = base;
            // Measured at the normal size first. A label 60 px wide in a 45 px slot at 12 px is
            // set to floor(12 × 45 / 60) = 9 px, and `f` starts afresh from `base` so that one
            // long label does not shrink the next.
            const double natural = QFontMetricsF(f).horizontalAdvance(e_.edges[std::size_t(k)]);
            // Shrink a label that is longer than its box; it stays on one line.
            if (natural > box.width() && box.width() > 0)
                f.setPixelSize(std::max(1, static_cast<int>(std::floor(f.pixelSize() * box.width() / natural))));
            p.setFont(f);
            // `zero` is an index into the edges, the same one zeroLine uses, so the stronger label
            // stands under the stronger line.
            p.setPen(e_.zero && *e_.zero == k ? pal.textMuted : pal.textSubtle);
            p.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, e_.edges[std::size_t(k)]);
        }
    }

private:
    // Hides QWidget::geometry() within this class. It is worked out from the current width at each
    // call, so there is no stored layout to refresh.
    HistGeometry geometry() const { return HistGeometry::of(static_cast<int>(e_.bins.size()), width()); }
    // The one place that changes hot_. Moves within the same bin return at once; otherwise the
    // text is set before the box is placed, because its height depends on the text.
    void setHot(std::optional<int> hot) {
        if (hot == hot_) return;
        hot_ = hot;
        if (hot_) readoutText_->setText(e_.bins[std::size_t(*hot_)].text);
        readout_->setVisible(hot_.has_value());
        placeReadout();
        update();
    }
    // Only x and width are taken from the geometry, hence the height of 0 passed in. The real
    // height is asked of the box for that width, so long text wraps and makes it taller.
    void placeReadout() {
        if (!hot_) return;
        const QRectF r = geometry().readout(*hot_, 0);
        const int h = readout_->heightForWidth(static_cast<int>(r.width()));
        readout_->setGeometry(QRectF(r.x(), 0, r.width(), h).toRect());
        readout_->raise();
    }

    HistEvidence e_;
    // Index of the bin whose readout is shown; empty when it is hidden.
    std::optional<int> hot_;
    VtBox* readout_;
    VtText* readoutText_;
};

}  // namespace

// Returns the left and right end of the bar. Unsigned bars start at 0 and use the magnitude;
// signed ones grow from the middle. With width 200, a signed -0.5 gives 50 to 100 and an unsigned
// 0.5 gives 0 to 100. NaN is caught first, as std::clamp would let it through, and yields a bar of
// no length.
std::pair<double, double> EvidenceBarPainter::span(bool isSigned, double fraction, double width) {
    const double f = std::isnan(fraction) ? 0 : std::clamp(fraction, -1.0, 1.0);
    if (!isSigned) return {0, std::abs(f) * width};
    const double m = width / 2;
    return f >= 0 ? std::pair{m, m + f * m} : std::pair{m + f * m, m};
}

void EvidenceBarPainter::paint(QPainter& p, double w, double h) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColor);
    p.drawRoundedRect(QRectF(0, 0, w, h), h / 2, h / 2);
    const auto [left, right] = span(isSigned, fraction, w);
    // A span of no length is left out, so only the track and, for signed bars, the zero mark
    // remain.
    if (left < right) {
        p.setBrush(barColor);
        p.drawRoundedRect(QRectF(left, 0, right - left, h), h / 2, h / 2);
    }
    if (isSigned) {
        p.setPen(QPen(zeroColor, 1));
        // Reaches 2 px beyond the track at top and bottom. In a PaintBox of the track's own height
        // the widget's edge cuts those ends off.
        p.drawLine(QPointF(w / 2, -2), QPointF(w / 2, h + 2));
    }
    p.restore();
}

bool EvidenceBarPainter::shouldRepaint(const EvidenceBarPainter& old) const {
    return !sameNumber(fraction, old.fraction) || isSigned != old.isSigned || trackColor != old.trackColor ||
           barColor != old.barColor || zeroColor != old.zeroColor;
}

std::vector<QLineF> ProgressPainter::hatch(double fraction, double w, double h) {
    const double v = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    std::vector<QLineF> out;
    for (double x = v * w - h; x < w; x += 5) out.emplace_back(x, h, x + h, 0);
    return out;
}

void ProgressPainter::paint(QPainter& p, double w, double h) const {
    const double v = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    QPainterPath r;
    r.addRoundedRect(QRectF(0, 0, w, h), h / 2, h / 2);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Keeps both the hatching and the square-ended fill inside the rounded track.
    p.setClipPath(r);
    p.setPen(QPen(lineColor, 1.5));
    for (const QLineF& l : hatch(v, w, h)) p.drawLine(l);
    // Drawn over the hatching, whose first lines begin left of the fill's edge; in the other order
    // they would show on the filled part.
    p.fillRect(QRectF(0, 0, v * w, h), fillColor);
    p.restore();
    // The outline comes after restore() has dropped the clip, which would otherwise cut away the
    // outer half of its line.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(lineColor, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(r);
    p.restore();
}

bool ProgressPainter::shouldRepaint(const ProgressPainter& old) const {
    return !sameNumber(fraction, old.fraction) || fillColor != old.fillColor || lineColor != old.lineColor;
}

// Returns one rectangle for each part with a count above zero, in the order of the parts, with 2
// px between neighbours. Without a positive total the result is empty, so callers must check
// before indexing.
std::vector<QRectF> splitSegments(const SplitEvidence& e, double width, double height) {
    std::vector<QRectF> out;
    const int total = e.total();
    if (total <= 0) return out;
    const int shown = static_cast<int>(std::count_if(e.parts.begin(), e.parts.end(), [](const SplitPart& p) { return p.n > 0; }));
    // The gaps are taken off before the width is shared out, so the last segment ends at the right
    // edge. Counts 3, 0 and 1 with a total of 4 in 100 px leave 98 px: 73.5 px at x = 0 and 24.5
    // px at x = 75.5. A width smaller than the gaps gives segments of no width.
    const double room = std::max(0.0, width - 2.0 * (shown - 1));
    double x = 0;
    for (const SplitPart& part : e.parts) {
        if (part.n <= 0) continue;
        if (!out.empty()) x += 2;
        const double w = room * part.n / total;
        out.emplace_back(x, 0, w, height);
        x += w;
    }
    return out;
}

// Tries the types in turn and takes whatever is left for a histogram, dereferencing it unchecked.
// A new kind of evidence therefore needs its own branch above the last line.
QWidget* habitEvidenceFigure(const HabitEvidence& evidence) {
    if (const auto* e = evidence.as<SplitEvidence>()) return splitFigure(*e);
    if (const auto* e = evidence.as<BarsEvidence>()) return barsFigure(*e);
    if (const auto* e = evidence.as<RateEvidence>()) return rateFigure(*e);
    if (const auto* e = evidence.as<ProgressEvidence>()) return progressFigure(*e);
    return new OpsHistFigure(*evidence.as<HistEvidence>());
}

// Each slot holds two bars, 2 px between them and 3 px at either side, which makes the 8. A width
// of 240 with 8 bins gives slots of 30 and bars of 11. Bars stay between 2 and 14 px, so in slots
// narrower than 12 px the side margins shrink. Without bins the slot is the whole width, which
// avoids dividing by zero.
HistGeometry HistGeometry::of(int bins, double width) {
    HistGeometry g;
    g.bins = bins;
    g.width = width;
    g.slot = bins > 0 ? width / bins : width;
    g.bar = std::clamp((g.slot - 8) / 2, 2.0, 14.0);
    return g;
}

// Positions outside the chart count as the nearest end bin. With 8 slots of 30 px, x = 65 gives
// bin 2, and x = 240, just past the last slot, gives 7 and not 8.
int HistGeometry::binAt(double x) const {
    if (bins <= 0 || slot <= 0) return 0;
    return std::clamp(static_cast<int>(std::floor(x / slot)), 0, bins - 1);
}

// Height is the count's share of the peak, measured up from the base line: 3 of 6 is 42 px high
// with its top at y = 46. The pair of bars is centred in the slot, so a slot of 30 with bars of 11
// starts 3 px in.
QRectF HistGeometry::barA(int bin, int count, int peak) const {
    const double h = peak > 0 ? double(count) / peak * kHistBars : 0;
    const double left = bin * slot + (slot - (2 * bar + 2)) / 2;
    return QRectF(left, kHistPlot - h, bar, h);
}

// Takes the first series' bar for this count and shifts it right by one bar and the 2 px gap, so
// both series share scale and base line.
QRectF HistGeometry::barB(int bin, int count, int peak) const {
    const QRectF a = barA(bin, count, peak);
    return QRectF(a.left() + bar + 2, a.bottom() - a.height(), bar, a.height());
}

// Centred on the right-hand boundary of bin `zero`: with slots of 30, index 3 gives 119.25 to
// 120.75.
QRectF HistGeometry::zeroLine(int zero) const { return QRectF((zero + 1) * slot - 0.75, 0, 1.5, kHistPlot); }

// A box one slot wide, centred on the boundary after bin k, so neighbouring labels touch but do
// not overlap. With slots of 30, k = 3 spans 105 to 135.
QRectF HistGeometry::tick(int k) const { return QRectF((k + 1) * slot - slot / 2, 90, slot, kHistHeight - 90); }

// Centred over the bin, then pushed back inside the chart. In a 400 px chart with slots of 50, bin
// 0 would start at -95 and is moved to 0, and bin 7 would start at 255 and is moved to 160. A
// chart under 240 px gives its full width.
QRectF HistGeometry::readout(int hot, double height) const {
    const double w = std::min(width, 240.0);
    const double x = std::clamp((hot + 0.5) * slot - w / 2, 0.0, std::max(0.0, width - w));
    return QRectF(x, 0, w, height);
}

OpsHistFigure::OpsHistFigure(HistEvidence evidence, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("evidence-hist"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    QWidget* legend = profileRow(12);
    const VtTextStyle name = profileCaption(VtColor::textSubtle);
    profileBox(legend)->addWidget(legendEntry(new Swatch(true, VtColor::text), evidence.series.first, name));
    profileBox(legend)->addWidget(legendEntry(new Swatch(false, VtColor::textMuted), evidence.series.second, name));
    profileBox(legend)->addStretch(1);
    col->addWidget(legend);
    // Moves the evidence away, so the legend above has to read the series names first.
    chart_ = new HistChart(std::move(evidence), this);
    col->addWidget(chart_);
}

// The constructor sets chart_ to a HistChart, which is what makes the unchecked cast valid; that
// class is local to this file.
std::optional<int> OpsHistFigure::hot() const { return static_cast<HistChart*>(chart_)->hot(); }

QWidget* profileOpsCard(const OpsCard& card) {
    QWidget* col = profileColumn(0);
    QWidget* head = profileRow(8);
    profileBox(head)->addWidget(profileText(card.title, VtTextStyle(14, 600, VtColor::text)), 1, Qt::AlignTop);
    auto* n = profileText(QString::number(card.n) + QStringLiteral(" ") + card.unit, profileCaption(VtColor::textSubtle));
    n->setWordWrap(false);
    profileBox(head)->addWidget(n, 0, Qt::AlignTop);
    profileBox(col)->addWidget(head);
    if (card.headline) {
        profileBox(col)->addSpacing(2);
        profileBox(col)->addWidget(profileText(*card.headline, VtTextStyle(14, 400, VtColor::text), QStringLiteral("ops-headline-") + card.id));
    }
    if (card.evidence) {
        profileBox(col)->addSpacing(8);
        QWidget* figure = habitEvidenceFigure(*card.evidence);
        // The figure already carries an object name for its kind, so a holder around it carries
        // the one made from the card's id.
        auto* holder = profileColumn(0);
        holder->setObjectName(QStringLiteral("ops-figure-") + card.id);
        profileBox(holder)->addWidget(figure);
        profileBox(col)->addWidget(holder);
    }
    profileBox(col)->addSpacing(8);
    for (const QString& line : card.lines) {
        profileBox(col)->addSpacing(2);
        profileBox(col)->addWidget(profileText(line, VtTextStyle(12, 400, VtColor::textMuted)));
    }
    QWidget* tile = profileRaisedTile(col);
    tile->setObjectName(QStringLiteral("ops-") + card.id);
    return tile;
}

ProfileOpsCards::ProfileOpsCards(std::vector<OpsCard> cards, bool narrow, bool open, QWidget* parent)
    : QWidget(parent), cards_(std::move(cards)), narrow_(narrow), open_(open) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    build();
    // The toggle exists only where build() can fold the cards; this condition and `foldable` there
    // must agree.
    if (!(narrow_ && cards_.size() > 2)) return;
    more_ = new ProfileTextToggle(opsMoreText(cards_, open_), this);
    more_->setObjectName(QStringLiteral("ops-more"));
    // open_ is flipped first because build() and the label both read it. The signal goes out last,
    // when the grid and the label already show the new state.
    connect(more_, &QAbstractButton::clicked, this, [this] {
        open_ = !open_;
        build();
        more_->setText(opsMoreText(cards_, open_));
        more_->updateGeometry();
        emit openChanged(open_);
    });
    col->addWidget(more_, 0, Qt::AlignLeft);
}

// Makes all shown cards anew, so a histogram readout that was open is gone afterwards. Five cards
// in a narrow view give 2 when closed and 5 when open; a wide view shows them all in either state.
void ProfileOpsCards::build() {
    const bool foldable = narrow_ && cards_.size() > 2;
    const std::size_t shown = foldable && !open_ ? 2 : cards_.size();
    auto* grid = new VtTileGrid(300, 460, 3, 8);
    grid->setObjectName(QStringLiteral("ops-grid"));
    for (std::size_t i = 0; i < shown; ++i) grid->addTile(profileOpsCard(cards_[i]));
    // Deleting the old grid also takes it out of the layout and destroys its cards. The toggle is
    // not inside the grid, so this is fine during its own click handler.
    delete grid_;
    grid_ = grid;
    // Position 0 keeps the new grid above the toggle, which is already in the layout on later
    // calls.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, grid);
}

}  // namespace vt
