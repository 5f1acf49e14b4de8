/*
 * Draws the ability block of the profile page: a radar of scores from 0 to 10 with its legend,
 * axis list, score cards, figures and verdicts, and apart from it a folding list of the reasons
 * behind each score. profileAbility copies the items into one shared list and hands it to the
 * radar widget, which wraps it with the theme's colours in a painter. That painter works out
 * positions through the geometry and the free radar functions, and its picture is kept in a pixmap
 * until items, colours, size or pixel ratio change. The folding list keeps its own copy.
 */
#include "features/profile/ui/ability_views.h"

#include "design/placed_layout.h"
#include "design/button.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/measure.h"
#include "design/text.h"
#include "design/theme.h"
#include "features/profile/ui/profile_texts.h"
#include "features/profile/ui/profile_widgets.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace vt {

namespace {

constexpr double kPi = std::numbers::pi;

// A score as a share of the radius: 7.5 gives 0.75, while 12 is held at 1 and -1 at 0, so no point
// leaves the outer ring.
double unit(double v) { return std::clamp(v / 10, 0.0, 1.0); }

// Children in equal columns whose count comes from the width.
class ColumnsLayout final : public VtPlacedLayout {
public:
    using Columns = std::function<int(double width)>;
    ColumnsLayout(QWidget* parent, int hGap, int vGap, Columns columns)
        : VtPlacedLayout(parent), hGap_(hGap), vGap_(vGap), columns_(std::move(columns)) {}
    // The height depends on the width, so the hint is worked out for a nominal width of 320.
    QSize sizeHint() const override { return QSize(320, heightForWidth(320)); }

private:
    // Lays the items out row by row and returns the height they take; with apply false it measures
    // the same way but moves nothing.
    int place(const QRect& r, bool apply) const override {
        // At least one column, because k divides the width and the item index below.
        const int k = std::max(1, columns_(r.width()));
        // The cell stays fractional so that rounding doesn't add up across a row: 320 wide with 3
        // columns and a gap of 12 gives 98.67, so items are 98 wide and start at 0, 110 and 221.
        const double cell = k > 1 ? (r.width() - (k - 1) * hGap_) / double(k) : r.width();
        int y = r.top(), rowHeight = 0;
        for (int i = 0; i < count(); ++i) {
            const int col = i % k;
            if (col == 0 && i > 0) {
                y += rowHeight + vGap_;
                rowHeight = 0;
            }
            QLayoutItem* item = items()[std::size_t(i)];
            // In a single column an item keeps its preferred width, cut to the space there is,
            // instead of being stretched.
            const int w = k > 1 ? static_cast<int>(cell) : std::min(r.width(), item->sizeHint().width());
            const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
            if (apply) item->setGeometry(QRect(r.left() + static_cast<int>(col * (cell + hGap_)), y, w, h));
            rowHeight = std::max(rowHeight, h);
        }
        // A gap is added only when a new row starts, so none trails the last one; an empty layout
        // is 0 high.
        return count() ? y + rowHeight - r.top() : 0;
    }
    int hGap_, vGap_;
    Columns columns_;
};

enum class LegendKind { dot, line, dash };

class LegendMark final : public QWidget {
public:
    // The fixed size is what the coordinates in paintEvent count on: (8, 5) is the middle and 16
    // the right edge.
    LegendMark(LegendKind kind, VtColor role, QWidget* parent = nullptr) : QWidget(parent), kind_(kind), role_(role) { setFixedSize(16, 10); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The ma5 colour comes from vtOf, the other roles from the palette.
        const QColor c = role_ == VtColor::ma5 ? vtOf(this).ma5() : vtPalette(this).color(role_);
        switch (kind_) {
        case LegendKind::dot:
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawEllipse(QPointF(8, 5), 2.6, 2.6);
            break;
        case LegendKind::line:
            p.setPen(QPen(c, 1, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(0, 5), QPointF(16, 5));
            break;
        case LegendKind::dash:
            p.setPen(QPen(c, 1.2, Qt::SolidLine, Qt::FlatCap));
            // Four on, three off, as on the radar's untested spokes: 0 to 4, 7 to 11, then 14 to
            // 16, where the last dash is cut at the edge.
            for (double x = 0; x < 16; x += 7) p.drawLine(QPointF(x, 5), QPointF(std::min(x + 4, 16.0), 5));
            break;
        }
    }

private:
    LegendKind kind_;
    VtColor role_;
};

QWidget* legendEntry(LegendKind kind, VtColor role, const QString& label) {
    QWidget* row = profileRow(4);
    profileBox(row)->addWidget(new LegendMark(kind, role), 0, Qt::AlignVCenter);
    auto* t = profileText(label, VtTextStyle(12, 400, VtColor::textMuted));
    t->setWordWrap(false);
    profileBox(row)->addWidget(t, 0, Qt::AlignVCenter);
    return row;
}

QWidget* scoreCard(const QString& id, const QString& label, std::optional<double> score, std::optional<double> weight,
                   std::optional<double> target) {
    QWidget* col = profileColumn(0);
    col->setObjectName(QStringLiteral("ability-") + id);
    profileBox(col)->addWidget(profileText(label, VtTextStyle(12, 400, VtColor::textMuted)));
    // A score equal to its target already counts as reached. Without a target a score keeps the
    // plain text colour, and without a score the card is subtle whatever the target.
    const VtColor role = !score ? VtColor::textSubtle : target && *score >= *target ? VtColor::accent : VtColor::text;
    auto* value = profileText(abilityScore(score), VtTextStyle(24, 600, role).withTabular(), QStringLiteral("ability-") + id + QStringLiteral("-value"));
    value->setWordWrap(false);
    profileBox(col)->addWidget(value);
    if (const auto sub = abilityScoreSub(weight, target)) profileBox(col)->addWidget(profileText(*sub, profileCaption(VtColor::textSubtle)));
    return col;
}

// The index counts from 0 in the object names but is shown from 1. The label takes the spare width
// and is held to one line, so the value keeps its place at the end of the row.
QWidget* axisRow(int index, const AbilityItem& item) {
    QWidget* row = profileRow(4);
    row->setObjectName(QStringLiteral("ability-axis-%1").arg(index));
    const VtColor role = item.scored() ? VtColor::textMuted : VtColor::textSubtle;
    auto* label = profileText(QString::number(index + 1) + QStringLiteral(" ") + item.name, VtTextStyle(12, 400, role));
    label->setMaxLines(1);
    profileBox(row)->addWidget(label, 1);
    auto* value = profileText(abilityAxisValue(item), VtTextStyle(12, 400, role).withTabular(),
                              QStringLiteral("ability-axis-%1-value").arg(index));
    value->setWordWrap(false);
    profileBox(row)->addWidget(value);
    return row;
}

}  // namespace

// ---- geometry ------------------------------------------------------------------------

RadarGeometry RadarGeometry::of(int axes, QSizeF size) {
    RadarGeometry g;
    g.n = axes;
    g.centre = QPointF(size.width() / 2, size.height() / 2);
    // The radius is 60% of half the shorter side, which leaves the rest for the axis names: a 300
    // by 300 area gives a radius of 90 around (150, 150).
    g.radius = std::min(size.width(), size.height()) / 2 * 0.6;
    return g;
}

// Axis 0 points straight up, and since y grows downwards the others follow clockwise: with 5 axes,
// axis 1 lies at -18 degrees. Without axes the result is still up, not a division by zero.
double RadarGeometry::angle(int axis) const { return n > 0 ? axis * 2 * kPi / n - kPi / 2 : -kPi / 2; }

// A share of 1 lies on the outer ring; nothing is clamped here, so the names can be anchored
// beyond it at 1.1.
QPointF RadarGeometry::end(int axis, double share) const {
    const double a = angle(axis);
    return centre + QPointF(std::cos(a), std::sin(a)) * share * radius;
}

QPointF RadarGeometry::at(int axis, double value) const { return end(axis, unit(value)); }

// Groups neighbouring scored axes, so that a line is never drawn across an untested one. The axes
// form a circle: with 6 axes of which 0, 1, 3 and 5 are scored, the runs are first 0-1, 3 and 5,
// then 5-0-1 and 3.
std::vector<std::vector<int>> radarRuns(const std::vector<AbilityItem>& items) {
    std::vector<std::vector<int>> runs;
    const int n = static_cast<int>(items.size());
    for (int i = 0; i < n; ++i) {
        const AbilityItem& it = items[std::size_t(i)];
        // Both tests are needed, as paint dereferences the score of each axis in a run.
        if (!it.scored() || !it.score) continue;
        if (runs.empty() || runs.back().back() != i - 1) runs.emplace_back();
        runs.back().push_back(i);
    }
    // Two runs at least: when all axes are scored, the one run holds both the first and the last
    // axis and would be joined to itself.
    if (runs.size() >= 2 && runs.front().front() == 0 && runs.back().back() == n - 1) {
        std::vector<int> joined = runs.back();
        // The last run goes in front, so the points keep their order around the circle when the
        // line passes axis 0.
        joined.insert(joined.end(), runs.front().begin(), runs.front().end());
        runs.pop_back();
        runs.front() = std::move(joined);
    }
    return runs;
}

// The indices of up to three lowest scores, lowest first. The stable sort keeps axis order among
// equals: scores of 6, 4, 4, 5 and 4 give axes 1, 2 and 4. Axes without a score don't take part.
std::vector<int> radarWeakest(const std::vector<AbilityItem>& items) {
    std::vector<int> scored;
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        if (items[std::size_t(i)].scored() && items[std::size_t(i)].score) scored.push_back(i);
    std::stable_sort(scored.begin(), scored.end(), [&](int a, int b) { return *items[std::size_t(a)].score < *items[std::size_t(b)].score; });
    if (scored.size() > 3) scored.resize(3);
    return scored;
}

// Start and end distances of the dashes along a spoke of length r, the last one cut at r: a length
// of 10 gives 0 to 4 and 7 to 10. A length of 0 gives none.
std::vector<std::pair<double, double>> radarSpokeDashes(double r) {
    std::vector<std::pair<double, double>> out;
    for (double t = 0; t < r; t = std::min(t + 4, r) + 3) out.emplace_back(t, std::min(t + 4, r));
    return out;
}

// Places one box per name, in axis order, so a later name gives way to the earlier ones. The
// result has the order and length of the sizes, and the number of sizes sets the angles, so pass
// one for each axis, even for an empty name.
std::vector<QRectF> radarNameBoxes(const std::vector<QSizeF>& sizes, QSizeF paint) {
    const int n = static_cast<int>(sizes.size());
    const RadarGeometry g = RadarGeometry::of(n, paint);
    const double W = paint.width(), H = paint.height();
    std::vector<QRectF> placed;
    for (int i = 0; i < n; ++i) {
        const QSizeF s = sizes[std::size_t(i)];
        const QPointF anchor = g.end(i, 1.1);
        const double c = std::cos(g.angle(i));
        // A name right of the centre starts at its anchor and one left of it ends there, each 2
        // away; near the vertical, with a cosine within 0.3, it is centred on the anchor.
        double left = c > 0.3 ? anchor.x() + 2 : c < -0.3 ? anchor.x() - 2 - s.width() : anchor.x() - s.width() / 2;
        // Never a clamp with its ends crossed: a name wider than the area keeps its left at 1.5.
        left = std::max(1.5, std::min(left, W - s.width() - 1.5));
        QRectF box(left, anchor.y() - s.height() / 2, s.width(), s.height());
        // The first direction tried is away from the middle: down in the lower half, up in the
        // upper.
        double step = box.center().y() >= H / 2 ? 4 : -4;
        auto overlaps = [&](const QRectF& b) {
            return std::any_of(placed.begin(), placed.end(), [&](const QRectF& o) { return o.intersects(b); });
        };
        // A move that would leave the area turns the search round; the second such failure ends
        // it, and the box stays where it is even if it still overlaps. Without that count a
        // crowded chart would loop forever.
        int failed = 0;
        while (overlaps(box) && failed < 2) {
            const QRectF moved = box.translated(0, step);
            if (moved.top() >= 1.5 && moved.bottom() <= H - 1.5) {
                box = moved;
            } else {
                ++failed;
                step = -step;
            }
        }
        placed.push_back(box);
    }
    return placed;
}

// Draws a shape on a layer of its own and lays that over the target once. The bounds are in the
// painter's coordinates and must cover all that draw paints, pen width included, or the edges are
// cut off.
void paintTranslucent(QPainter& p, const QRectF& bounds, const std::function<void(QPainter&)>& draw) {
    const QTransform toDevice = p.deviceTransform();
    // Rounded outwards to whole device pixels and cut to the device, so the layer is no larger
    // than what can show; nothing is allocated when that is empty.
    const QRect box = toDevice.mapRect(bounds).toAlignedRect() & QRect(0, 0, p.device()->width(), p.device()->height());
    if (box.isEmpty()) return;
    QImage layer(box.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter l(&layer);
        l.setRenderHint(QPainter::Antialiasing);
        // Source mode replaces the layer's pixels instead of blending into them; the blending with
        // the picture below happens when the layer is drawn.
        l.setCompositionMode(QPainter::CompositionMode_Source);
        // The left transform applies first: coordinates go to device pixels, then shift so that
        // the box's corner becomes the layer's origin.
        l.setTransform(toDevice * QTransform::fromTranslate(-box.x(), -box.y()));
        draw(l);
    }
    // The inverse below cancels the painter's view and scale as well as its world transform, so
    // the corner of the box is read as a device position; restore gives the caller its own
    // transform back.
    p.save();
    // In device pixels, so the layer is copied pixel for pixel.
    p.setWorldTransform(toDevice.inverted() * p.worldTransform());
    p.drawImage(box.topLeft(), layer);
    p.restore();
}

// ---- painter --------------------------------------------------------------------------

std::vector<int> AbilityRadarPainter::weakestAxes() const { return items ? radarWeakest(*items) : std::vector<int>{}; }

QString AbilityRadarPainter::fittedName(const QString& name, const QFont& font, double width) {
    return fittedName(name, QFontMetricsF(font), width);
}

QString AbilityRadarPainter::fittedName(const QString& name, const QFontMetricsF& fm, double width) {
    // The 3 is the margin of 1.5 that radarNameBoxes keeps on either side, so a fitted name can
    // stay inside the area.
    const double room = width - 3;
    if (fm.horizontalAdvance(name) <= room) return name;
    // An area narrower than the margins leaves a width of 0, not a negative one.
    return fm.elidedText(name, Qt::ElideRight, std::max(0.0, room));
}

// Paints from back to front: rings, spokes, targets, scores, ring values and names, so the text
// stays on top. Fewer than three axes or an empty area paint nothing, which also keeps n and the
// radius above zero for the divisions below.
void AbilityRadarPainter::paint(QPainter& p, QSizeF size) const {
    const int n = items ? static_cast<int>(items->size()) : 0;
    if (n < 3 || size.width() <= 0 || size.height() <= 0) return;
    const std::vector<AbilityItem>& it = *items;
    const RadarGeometry g = RadarGeometry::of(n, size);
    const double r = g.radius;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Inside a clip rectangle Qt draws thin lines straight into the pixels; without one it
    // hands the pixels of every long translucent line to its thread pool and waits.
    p.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);

    // Rings.
    p.setBrush(Qt::NoBrush);
    // Five rings at equal steps, standing for 2, 4, 6, 8 and 10; the outermost takes the stronger
    // axis colour.
    for (int k = 1; k <= 5; ++k) {
        p.setPen(QPen(k == 5 ? axisColor : gridColor, 1));
        p.drawEllipse(g.centre, r * k / 5, r * k / 5);
    }
    // Spokes.
    for (int i = 0; i < n; ++i) {
        const QPointF end = g.end(i, 1);
        if (it[std::size_t(i)].scored()) {
            p.setPen(QPen(axisColor, 1));
            p.drawLine(g.centre, end);
            continue;
        }
        p.setPen(QPen(untestedColor, 1.2, Qt::SolidLine, Qt::FlatCap));
        // Divided by the radius this is a step of length 1, so the dash distances can be used as
        // they are.
        const QPointF dir = (end - g.centre) / r;
        for (const auto& [a, b] : radarSpokeDashes(r)) p.drawLine(g.centre + dir * a, g.centre + dir * b);
    }
    // Targets.
    QPolygonF target;
    // An axis without a target is passed over and its neighbours are joined directly, unlike the
    // scores, which break there. With fewer than three targets no outline is drawn.
    for (int i = 0; i < n; ++i)
        if (it[std::size_t(i)].target) target << g.at(i, *it[std::size_t(i)].target);
    if (target.size() >= 3) {
        paintTranslucent(p, target.boundingRect().adjusted(-1, -1, 1, 1), [&](QPainter& l) {
            l.setPen(Qt::NoPen);
            l.setBrush(vtWithAlpha(targetColor, 0.12));
            l.drawPolygon(target);
        });
        p.setPen(QPen(targetColor, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(target);
    }
    // Scores.
    for (const std::vector<int>& run : radarRuns(it)) {
        const int k = static_cast<int>(run.size());
        // A run as long as the list goes all the way round, so its outline can close on itself.
        const bool all = k == n;
        QPolygonF pts;
        for (int i : run) pts << g.at(i, *it[std::size_t(i)].score);
        // The number of points decides what is drawn: three or more get a fill, a line and dots,
        // two a line and dots, one just its dot.
        if (k >= 3) {
            QPainterPath area;
            area.moveTo(pts.front());
            for (int j = 1; j < k; ++j) area.lineTo(pts[j]);
            // A partial run is filled as a fan that returns through the centre, so the area
            // doesn't cut straight across the untested axes.
            if (!all) area.lineTo(g.centre);
            area.closeSubpath();
            paintTranslucent(p, area.boundingRect().adjusted(-1, -1, 1, 1), [&](QPainter& l) {
                l.setPen(Qt::NoPen);
                l.setBrush(vtWithAlpha(valueColor, 0.18));
                l.drawPath(area);
            });
        }
        if (k >= 2) {
            QPainterPath line;
            line.moveTo(pts.front());
            for (int j = 1; j < k; ++j) line.lineTo(pts[j]);
            if (all) line.closeSubpath();
            // The glow: a wide faint stroke stands in for a blurred one.
            paintTranslucent(p, line.boundingRect().adjusted(-4, -4, 4, 4), [&](QPainter& l) {
                // A stroke 6 wide reaches 3 beyond the path, hence the bounds widened by 4 above:
                // the stroke plus one for the soft edge.
                l.setPen(QPen(vtWithAlpha(valueColor, 0.22), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                l.drawPath(line);
            });
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(valueColor, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(line);
        }
        p.setPen(Qt::NoPen);
        for (const QPointF& pt : pts) {
            // The larger disc goes first and leaves a rim of 1.4 around the dot, which sets it off
            // from the line beneath.
            p.setBrush(haloColor);
            p.drawEllipse(pt, 4, 4);
            p.setBrush(valueColor);
            p.drawEllipse(pt, 2.6, 2.6);
        }
    }
    // Ring values, between the last axis and axis 0.
    VtTextStyle digits(9, 400);
    digits.tabular = true;
    const QFont digitFont = digits.font();
    p.setFont(digitFont);
    const QFontMetricsF dm(digitFont);
    // Half a step before axis 0, so the digits stand between two spokes: with 6 axes, at -120
    // degrees, between -150 and -90.
    const double a = -kPi / 2 - kPi / n;
    const QPointF dir(std::cos(a), std::sin(a));
    // Centres a number at a share of the radius, on a patch of the halo colour that covers the
    // ring behind it. drawText wants the baseline, hence the ascent added to the top.
    auto tick = [&](const QString& text, double share) {
        const QPointF at = g.centre + dir * share * r;
        const QSizeF s(dm.horizontalAdvance(text), dm.height());
        const QRectF box(at.x() - s.width() / 2, at.y() - s.height() / 2, s.width(), s.height());
        p.setPen(Qt::NoPen);
        p.setBrush(haloColor);
        p.drawRect(box.adjusted(-1.5, -1.5, 1.5, 1.5));
        p.setPen(labelColor);
        p.drawText(QPointF(box.left(), box.top() + dm.ascent()), text);
    };
    // The same scale as the points: 2k of 10 is a share of k / 5, so 6 sits on the third ring.
    for (int k = 1; k <= 5; ++k) tick(QString::number(2 * k), k / 5.0);
    // The zero stands a tenth of the way out, beside the centre where the spokes meet.
    tick(QStringLiteral("0"), 0.1);

    // Axis names.
    const std::vector<int> weak = weakestAxes();
    std::vector<QString> names;
    std::vector<QSizeF> sizes;
    std::vector<bool> weakness;
    // Two fonts serve every name: measured once per paint, not once per name.
    const QFont plainFont = VtTextStyle(10, 500).font(), weakFont = VtTextStyle(10, 600).font();
    const QFontMetricsF plainMetrics(plainFont), weakMetrics(weakFont);
    for (int i = 0; i < n; ++i) {
        const bool isWeak = std::find(weak.begin(), weak.end(), i) != weak.end();
        const QFontMetricsF& fm = isWeak ? weakMetrics : plainMetrics;
        // Shortened before it is measured, and with the font it will be drawn in, so the box
        // matches the text that is painted.
        const QString name = fittedName(it[std::size_t(i)].name, fm, size.width());
        names.push_back(name);
        sizes.emplace_back(fm.horizontalAdvance(name), fm.height());
        weakness.push_back(isWeak);
    }
    // All boxes are settled before the first name is painted, since placing one depends on those
    // before it.
    const std::vector<QRectF> boxes = radarNameBoxes(sizes, size);
    for (int i = 0; i < n; ++i) {
        const AbilityItem& item = it[std::size_t(i)];
        const bool isWeak = weakness[std::size_t(i)];
        // Being among the weakest comes before the rest; otherwise a measured axis takes the name
        // colour and an unmeasured one the untested colour.
        const QColor color = isWeak ? weakColor : item.measured ? nameColor : untestedColor;
        const QRectF& box = boxes[std::size_t(i)];
        p.setPen(Qt::NoPen);
        p.setBrush(haloColor);
        p.drawRect(box.adjusted(-2, -2, 2, 2));
        p.setFont(isWeak ? weakFont : plainFont);
        p.setPen(color);
        p.drawText(QPointF(box.left(), box.top() + (isWeak ? weakMetrics : plainMetrics).ascent()), names[std::size_t(i)]);
    }
    p.restore();
}

// The items are compared as pointers, not by content: a new list with equal scores repaints, and a
// list must be replaced, not changed in place, for the radar to notice.
bool AbilityRadarPainter::shouldRepaint(const AbilityRadarPainter& o) const {
    return items != o.items || axisColor != o.axisColor || gridColor != o.gridColor || untestedColor != o.untestedColor ||
           targetColor != o.targetColor || valueColor != o.valueColor || labelColor != o.labelColor ||
           nameColor != o.nameColor || weakColor != o.weakColor || haloColor != o.haloColor;
}

// The items must not be null: the description read out by a screen reader is made from them here.
AbilityRadar::AbilityRadar(std::shared_ptr<const std::vector<AbilityItem>> items, QWidget* parent)
    : QWidget(parent), items_(std::move(items)) {
    setObjectName(QStringLiteral("ability-radar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMaximumWidth(520);
    QStringList names;
    for (const AbilityItem& i : *items_) names << abilityItemTitle(i);
    setAccessibleName(QStringLiteral("能力雷达"));
    setAccessibleDescription(names.join(QStringLiteral("，")));
}

AbilityRadarPainter AbilityRadar::painter() const {
    const VtPalette& p = vtPalette(this);
    // These values are positional, so their order must follow the painter's fields. Made anew at
    // each paint event, they let a change of theme show up in shouldRepaint.
    return {items_,
            vtWithAlpha(p.textMuted, 0.55),
            vtWithAlpha(p.textMuted, 0.25),
            p.textSubtle,
            p.textMuted,
            vtOf(this).ma5(),
            p.textSubtle,
            p.textMuted,
            p.text,
            p.surface};
}

void AbilityRadar::paintEvent(QPaintEvent*) {
    const int side = std::min(width(), height());
    const AbilityRadarPainter now = painter();
    // Scrolling repaints the radar often; it is drawn again only when its painter or its
    // size says so.
    const double dpr = devicePixelRatioF();
    // drawn_ is tested first because shouldRepaint dereferences it. The pixel ratio is checked
    // too, as a move to another screen can change it while the side stays the same.
    if (!drawn_ || drawnSide_ != side || cache_.devicePixelRatio() != dpr || now.shouldRepaint(*drawn_)) {
        // Sized in device pixels, so a side of 300 at a ratio of 2 gives 600. The ratio must be
        // set before the painter opens, so that paint can go on working in widget units, and the
        // fill is needed because a new pixmap's content is undefined.
        cache_ = QPixmap(QSize(side, side) * dpr);
        cache_.setDevicePixelRatio(dpr);
        cache_.fill(Qt::transparent);
        QPainter c(&cache_);
        now.paint(c, QSizeF(side, side));
        drawn_ = now;
        drawnSide_ = side;
    }
    QPainter p(this);
    // Centred across the widget but held to its top, so spare height falls below the radar.
    p.drawPixmap(QPointF((width() - side) / 2.0, 0), cache_);
}

// ---- the block -------------------------------------------------------------------------

QWidget* profileAbility(const TrainAbility& a) {
    // Each optional section adds its spacing together with its content, so one that is left out
    // leaves no gap.
    QWidget* col = profileColumn(0);
    col->setObjectName(QStringLiteral("profile-ability"));
    QBoxLayout* l = profileBox(col);
    // A shared copy, so the radar can outlive the argument.
    auto items = std::make_shared<const std::vector<AbilityItem>>(a.items);
    l->addWidget(new AbilityRadar(items), 0, Qt::AlignHCenter);

    l->addSpacing(8);
    auto* legend = new QWidget;
    legend->setObjectName(QStringLiteral("ability-legend"));
    auto* flow = new VtFlowLayout(legend, 12, 2);
    flow->addWidget(legendEntry(LegendKind::dot, VtColor::ma5, QStringLiteral("你现在的分")));
    flow->addWidget(legendEntry(LegendKind::line, VtColor::textMuted, QStringLiteral("目标")));
    flow->addWidget(legendEntry(LegendKind::dash, VtColor::textSubtle, QStringLiteral("还没练到")));
    l->addWidget(legend);
    const VtTextStyle note(12, 400, VtColor::textSubtle);
    if (!a.items.empty()) {
        l->addSpacing(2);
        l->addWidget(profileText(QStringLiteral("名字就印在图上：从正上方起顺时针，与下面这排同序，墨最重的三项就是最弱的。刻度：圆心是 0 分，最外圈是 10 分。"), note));
    }
    l->addSpacing(8);
    if (!a.items.empty()) {
        const VtTextStyle cell(12, 400);
        // Columns are planned with the wider of these two texts as the width of a value.
        const double vw = vtWidestText(col, {QStringLiteral("未测"), QStringLiteral("10.0")}, cell.withTabular());
        QStringList labels;
        // Must be the same text that axisRow builds, or the columns are planned for the wrong
        // width.
        for (std::size_t i = 0; i < a.items.size(); ++i) labels << QString::number(i + 1) + QStringLiteral(" ") + a.items[i].name;
        const double lw = vtWidestText(col, labels, cell);
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("ability-axes"));
        // The widths are captured by value because the layout calls this long after the function
        // has returned.
        auto* grid = new ColumnsLayout(list, 12, 4, [lw, vw](double w) { return abilityAxisColumns(w, lw, vw); });
        for (std::size_t i = 0; i < a.items.size(); ++i) grid->addWidget(axisRow(static_cast<int>(i), a.items[i]));
        l->addWidget(list);
    }
    l->addSpacing(12);
    auto* cards = new QWidget;
    cards->setObjectName(QStringLiteral("ability-scores"));
    // The text scale is read whenever the columns are worked out, not fixed here, so a later
    // change of scale counts at the next layout.
    auto* grid = new ColumnsLayout(cards, 16, 8, [cards](double w) { return abilityScoreColumns(w, vtTextScale(cards)); });
    // The total has no weight of its own, and its target is kept under the key "total"; a band's
    // is looked up by the band's key.
    grid->addWidget(scoreCard(QStringLiteral("total"), QStringLiteral("总分"), a.total, std::nullopt, abilityThreshold(a, QStringLiteral("total"))));
    for (const AbilityBand& b : a.bands)
        grid->addWidget(scoreCard(QStringLiteral("band-") + b.key, b.name, b.score, b.weight, abilityThreshold(a, b.key)));
    l->addWidget(cards);

    const VtTextStyle figures = profileCaption(VtColor::textSubtle);
    const std::vector<QString> thresholds = abilityThresholds(a);
    if (!thresholds.empty()) {
        l->addSpacing(8);
        QStringList parts;
        for (const QString& t : thresholds) parts << t;
        l->addWidget(profileText(QStringLiteral("训练参考目标：") + parts.join(QStringLiteral(" · ")), figures, QStringLiteral("ability-thresholds")));
    }
    if (const auto coverage = abilityCoverageLine(a)) {
        l->addSpacing(2);
        l->addWidget(profileText(*coverage, figures, QStringLiteral("ability-coverage")));
        // Counts on abilityCoverageLine giving a line only when a.coverage is set, as it is
        // dereferenced without a check.
        if (!a.coverage->note.isEmpty()) {
            l->addSpacing(2);
            l->addWidget(profileText(a.coverage->note, note, QStringLiteral("ability-coverage-note")));
        }
    }
    if (const auto goals = abilityGoalLine(a)) {
        l->addSpacing(2);
        l->addWidget(profileText(*goals, figures, QStringLiteral("ability-goal-tally")));
    }
    if (!a.verdicts.empty()) {
        l->addSpacing(12);
        QWidget* verdicts = profileColumn(4);
        verdicts->setObjectName(QStringLiteral("ability-verdicts"));
        profileBox(verdicts)->addWidget(profileText(QStringLiteral("诊断"), VtTextStyle(14, 600, VtColor::textMuted)));
        for (std::size_t i = 0; i < a.verdicts.size(); ++i) {
            const AbilityVerdict& v = a.verdicts[i];
            QWidget* row = profileRow(8);
            row->setObjectName(QStringLiteral("ability-verdict-%1").arg(i));
            // Only the exact text "warn" gets the accent colour and the error icon; any other
            // level is shown as a quiet remark.
            const bool warn = v.level == QLatin1String("warn");
            profileBox(row)->addWidget(new VtIcon(warn ? icons::errorOutline : icons::moreHoriz, 16, warn ? VtColor::accent : VtColor::textSubtle),
                                       0, Qt::AlignTop);
            profileBox(row)->addWidget(profileText(v.text, VtTextStyle(14, 400, VtColor::text)), 1);
            profileBox(verdicts)->addWidget(row);
        }
        l->addWidget(verdicts);
    }
    return col;
}

ProfileAbilityItems::ProfileAbilityItems(const TrainAbility& a, bool open, QWidget* parent) : QWidget(parent), open_(open) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Without items the widget stays empty: no header, no chevron and no list, which is why
    // setOpen tests the pointers.
    if (a.items.empty()) return;
    col->addSpacing(12);
    auto* header = new ProfileTapArea(this);
    header->setObjectName(QStringLiteral("ability-items-toggle"));
        auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* title = profileText(QStringLiteral("每一项为什么是这个分"), VtTextStyle(14, 600, VtColor::textMuted));
    title->setWordWrap(false);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addWidget(profileText(abilityItemsSummary(a), VtTextStyle(12, 400, VtColor::textSubtle), QStringLiteral("ability-items-summary")), 1,
                   Qt::AlignVCenter);
    chevron_ = new VtIcon(icons::expandMore, 20, VtColor::textSubtle);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
    connect(header, &QAbstractButton::clicked, this, [this] {
        // The state changes before the signal goes out, so listeners get the new one. Calling
        // setOpen directly, as the constructor does, emits nothing.
        setOpen(!open_);
        emit openChanged(open_);
    });
    col->addWidget(header);
    // Must come before setOpen, which builds the list from these items at once when the widget
    // starts open.
    items_ = a.items;
    setOpen(open_);
}

// Made on the first opening: most players never unfold it.
void ProfileAbilityItems::buildList() {
    list_ = profileColumn(0);
    list_->setObjectName(QStringLiteral("ability-items"));
    for (const AbilityItem& item : items_) {
        QBoxLayout* l = profileBox(list_);
        l->addSpacing(8);
        const VtColor role = item.scored() ? VtColor::text : VtColor::textSubtle;
        // A scored item shows its score; any other shows the same text as its row in the axis
        // list.
        const QString value = item.scored() ? abilityScore(item.score) : abilityAxisValue(item);
        l->addWidget(profileText(item.name + QStringLiteral(" ") + value, VtTextStyle(12, 600, role).withTabular()));
        if (!item.measures.isEmpty()) l->addWidget(profileText(item.measures, VtTextStyle(12, 400, VtColor::textSubtle)));
        l->addWidget(profileText(item.why, VtTextStyle(12, 400, VtColor::textMuted)));
        for (const AbilityFacet& f : item.facets) {
            l->addSpacing(2);
            l->addWidget(profileText(QStringLiteral("· ") + f.label + QStringLiteral("：") + f.text,
                                     VtTextStyle(12, 400, f.measured ? VtColor::textMuted : VtColor::textSubtle),
                                     QStringLiteral("ability-facet-") + item.key + QStringLiteral("-") + f.key));
        }
    }
    // The cast relies on the constructor having installed a QVBoxLayout on this widget.
    static_cast<QVBoxLayout*>(layout())->addWidget(list_);
}

void ProfileAbilityItems::setOpen(bool open) {
    open_ = open;
    // The list is built at most once: closing just hides it, so opening again costs little. While
    // it has never been opened, list_ stays null.
    if (open_ && !list_ && !items_.empty()) buildList();
    if (list_) list_->setVisible(open_);
    if (chevron_) chevron_->setGlyph(open_ ? icons::expandLess : icons::expandMore);
}

}  // namespace vt
