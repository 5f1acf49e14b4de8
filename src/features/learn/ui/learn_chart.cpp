/*
 * Paints a lesson figure from a computed layout and hosts it in a widget with a legend on top. A
 * resize or theme change runs LearnChart::relayout, which makes the canvas compute and keep a
 * layout for the new width and then places it under the legend. The canvas's paintEvent hands that
 * kept layout to learnPaintChart, so painting measures no geometry of its own. Candles and bars
 * are matched by index, so data and layout must belong together. The legend is laid out afresh by
 * legendEntries for both measuring and painting, which keeps the two in step.
 */
#include "features/learn/ui/learn_chart.h"

#include "design/theme.h"
#include "kline/chart/chart_theme.h"
#include "kline/view/chart_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

constexpr double kLegendGap = 4;     // between the legend and the canvas
constexpr double kEntryGap = 12;     // between legend entries
constexpr double kRunGap = 2;        // between legend rows
constexpr double kSwatchWidth = 12;
constexpr double kSwatchGap = 4;
constexpr double kLegendText = 12;

// Screen readers meet the figure as one image named by its caption.
QAccessibleInterface* chartAccessible(const QString& key, QObject* object) {
    // The key is the meta-object's class name with its namespace, so renaming or moving the class
    // needs the same change here.
    if (key == QLatin1String("vt::LearnChart") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    // Null leaves the object to Qt's other accessibility factories.
    return nullptr;
}

void installAccessible() {
    // The static's initialiser runs once per process, however many figures are built.
    static const bool installed = [] {
        QAccessible::installFactory(chartAccessible);
        return true;
    }();
    (void)installed;
}

QFont legendFont(double scale) { return VtTextStyle(kLegendText).font(scale); }

// Entries of the legend laid out in rows within `width`: (line index, box of the entry).
std::vector<std::pair<int, QRectF>> legendEntries(const LearnChartData& data, double width, double scale) {
    // Measured in the font that LearnChart::paintEvent sets, so the boxes fit the painted labels.
    const QFontMetricsF fm(legendFont(scale));
    std::vector<std::pair<int, QRectF>> out;
    double x = 0, y = 0;
    for (std::size_t k = 0; k < data.lines.size(); ++k) {
        const QString& label = data.lines[k].label;
        // A line without a label gets no entry, but k still counts it, so the later entries keep
        // the colours of their curves.
        if (label.isEmpty()) continue;
        const double w = kSwatchWidth + kSwatchGap + fm.horizontalAdvance(label);
        // The x > 0 test lets an entry wider than the whole row stay on its own row instead of
        // leaving an empty one first. In a width of 320, entries 60 wide start at 0, 72, 144 and
        // 216; the fifth would end at 348 and wraps.
        if (x > 0 && x + w > width) {
            x = 0;
            y += fm.height() + kRunGap;
        }
        out.emplace_back(static_cast<int>(k), QRectF(x, y, w, fm.height()));
        x += w + kEntryGap;
    }
    return out;
}

// Filled areas and straight 1 px lines sit on whole pixels: crisp, and cheap to fill.
QRect snapped(const QRectF& r) {
    const int left = static_cast<int>(std::lround(r.left()));
    // Keeps at least one pixel: edges 10.1 and 10.4 both round to 10, and the right one becomes
    // 11. The - 1 below is there because QRect's corner is inclusive, so edges 10.4 and 14.6 give
    // columns 10 to 14.
    const int right = std::max(static_cast<int>(std::lround(r.right())), left + 1);
    const int top = static_cast<int>(std::lround(r.top()));
    const int bottom = std::max(static_cast<int>(std::lround(r.bottom())), top + 1);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// A 1 px line centred on a half covers one whole pixel row or column: 20.7 gives 20.5.
double pixelCentre(double v) { return std::floor(v) + 0.5; }

// A tall translucent fill in bands of 64 rows: the raster engine hands taller ones to its
// thread pool, which for a figure this small costs more than it saves.
void fillInBands(QPainter& p, const QRect& r, const QColor& color) {
    // QRect's bottom is inclusive, hence the + 1: a height of 150 splits into 64, 64 and 22. The
    // bands must not overlap, since a translucent colour laid twice would show as a darker stripe.
    for (int y = r.top(); y <= r.bottom(); y += 64) p.fillRect(QRect(r.left(), y, r.width(), std::min(64, r.bottom() + 1 - y)), color);
}

void dashedHLine(QPainter& p, double y, double left, double right, const QColor& color) {
    p.setPen(QPen(color, 1));
    y = pixelCentre(y);
    QVector<QLineF> dashes;
    dashes.reserve(static_cast<qsizetype>((right - left) / 8) + 1);
    // Dashes of 4 px every 8 px, the last one cut at the right edge.
    for (double x = left; x < right; x += 8) dashes.append(QLineF(x, y, std::min(x + 4, right), y));
    p.drawLines(dashes);
}

// Each run of present values is one polyline; a missing value lifts the pen. One pixel
// wide: the raster engine's thin-line path draws it several times faster than a wider pen.
template <class Map>
void polyline(QPainter& p, const LearnSeries& values, std::size_t bars, Map map, const QColor& color) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, 1));
    QVector<QPointF> run;
    // A lone value between two gaps has no segment to draw, so its run is dropped.
    const auto flush = [&] {
        if (run.size() > 1) p.drawPolyline(run.constData(), static_cast<int>(run.size()));
        run.clear();
    };
    // Stops at the shorter of the two: values past the last bar have no place on the x axis.
    for (std::size_t k = 0; k < bars && k < values.size(); ++k) {
        if (!values[k]) {
            flush();
            continue;
        }
        run.append(map(static_cast<int>(k), *values[k]));
    }
    flush();
}

// The padding is the space on each side of the text. It must stay half of what the layout adds to
// the text width for that kind: 4 for marks, 8 for tags, levels, zones and panel legend chips.
struct LabelLook {
    QColor color;
    double padding = 0;
    bool background = false;
};

LabelLook lookOf(const LearnChartLabel& l, const VtPalette& pal) {
    switch (l.kind) {
    case LearnLabelKind::mark: return {pal.text, 2, false};
    case LearnLabelKind::tag: return {pal.text, 4, true};
    case LearnLabelKind::level: return {pal.textMuted, 4, true};
    case LearnLabelKind::zone: return {pal.textMuted, 4, false};
    // The same colour function and index as the panel's curve, so a name matches its line.
    case LearnLabelKind::subLegend: return {learnLineColor(pal, l.text, l.colorIndex.value_or(0)), 4, false};
    case LearnLabelKind::axis:
    case LearnLabelKind::subLevel: return {pal.textMuted, 0, false};
    }
    return {pal.text, 0, false};
}

}  // namespace

QColor learnBarColor(const VtPalette& palette, const std::vector<KlineBar>& bars, int i) {
    const KlineBar& b = bars[static_cast<std::size_t>(i)];
    double against = b.open;
    if (b.close == b.open) {
        // The first bar has no previous close to compare with, so an unchanged one stays muted.
        if (i == 0) return palette.textMuted;
        // With open and close both 10 and a previous close of 9.8, the bar counts as up.
        against = bars[static_cast<std::size_t>(i - 1)].close;
    }
    if (b.close > against) return palette.up;
    if (b.close < against) return palette.down;
    return palette.textMuted;
}

QColor learnLineColor(const VtPalette& palette, const QString& label, int i) {
    if (label == QLatin1String("MA5")) return palette.ma5;
    if (label == QLatin1String("MA10")) return palette.accent;
    if (label == QLatin1String("MA20")) return palette.ma20;
    // The second step brings a negative i into 0 to 3 as well: -1 % 4 is -1, plus 4 gives 3, the
    // muted colour.
    switch (((i % 4) + 4) % 4) {
    case 0: return palette.ma5;
    case 1: return palette.accent;
    case 2: return palette.ma20;
    default: return palette.textMuted;
    }
}

// Later steps cover earlier ones, so the order is the stacking: zones, grid, levels, candles,
// lines, lower panel, leaders, labels.
void learnPaintChart(QPainter& p, const LearnChartData& data, const LearnChartLayout& layout, const VtPalette& pal) {
    p.save();
    // Off while straight edges are drawn on whole pixels, then on for the curves and the label
    // shapes.
    p.setRenderHint(QPainter::Antialiasing, false);
    const std::size_t n = data.bars.size();

    for (std::size_t k = 0; k < layout.zones.size(); ++k) {
        const QRect z = snapped(layout.zones[k]);
        // Alternating strengths keep two adjoining zones apart.
        fillInBands(p, z, vtWithAlpha(pal.text, k % 2 == 0 ? 0.04 : 0.08));
        p.setPen(QPen(pal.border, 1));
        p.drawLine(QLineF(z.left() + 0.5, z.top(), z.left() + 0.5, z.bottom() + 1));
        p.drawLine(QLineF(z.right() + 0.5, z.top(), z.right() + 0.5, z.bottom() + 1));
    }

    p.setPen(QPen(pal.grid, 1));
    for (double y : layout.gridYs)
        p.drawLine(QLineF(layout.main.left(), pixelCentre(y), layout.main.right(), pixelCentre(y)));

    for (const LearnLevel& l : data.levels)
        dashedHLine(p, layout.yOf(l.price), layout.main.left(), layout.main.right(), pal.textMuted);

    // Wicks under bodies; one batch per colour.
    std::vector<QRect> bodies(layout.candles.size());
    // Worked out once per bar, then used for both the wick batches and the bodies.
    std::vector<QColor> colors(layout.candles.size());
    for (std::size_t k = 0; k < layout.candles.size(); ++k) {
        bodies[k] = snapped(layout.candles[k].body);
        colors[k] = learnBarColor(pal, data.bars, static_cast<int>(k));
    }
    // These three are the colours learnBarColor can return, so each candle finds its batch; a
    // further colour there would have to be added here.
    for (const QColor& color : {pal.up, pal.down, pal.textMuted}) {
        QVector<QLineF> wicks;
        for (std::size_t k = 0; k < bodies.size(); ++k) {
            if (colors[k] != color) continue;
            // On the body's middle pixel column (between two for an even width).
            const double x = bodies[k].width() % 2 ? bodies[k].left() + bodies[k].width() / 2 + 0.5
                                                   : bodies[k].left() + bodies[k].width() / 2;
            // A body 5 wide from column 10 gives x = 12.5, the centre of column 12; one 4 wide
            // gives 12, the edge between columns 11 and 12.
            wicks.append(QLineF(x, layout.candles[k].highY, x, layout.candles[k].lowY));
        }
        p.setPen(QPen(color, 1));
        p.drawLines(wicks);
    }
    for (std::size_t k = 0; k < bodies.size(); ++k) p.fillRect(bodies[k], colors[k]);

    p.setRenderHint(QPainter::Antialiasing);
    const auto priceAt = [&](int k, double v) { return QPointF(layout.xOf(k), layout.yOf(v)); };
    for (std::size_t k = 0; k < data.lines.size(); ++k)
        polyline(p, data.lines[k].values, n, priceAt, learnLineColor(pal, data.lines[k].label, static_cast<int>(k)));

    if (const auto vol = layout.volRect()) {
        double maxVolume = 0;
        for (const KlineBar& b : data.bars) maxVolume = std::max(maxVolume, b.volume);
        // Without a positive volume there is no scale to divide by, and the panel stays empty.
        if (maxVolume > 0) {
            for (std::size_t k = 0; k < n; ++k) {
                const KlineBar& b = data.bars[k];
                // Written as a negation so that NaN is skipped along with zero and negative
                // volumes.
                if (!(b.volume > 0)) continue;
                const QRectF& body = layout.candles[k].body;
                // The largest volume stops 1 px short of the panel's top: in a panel 56 high it
                // gets 55, and half of it gets 27.5.
                const double h = b.volume / maxVolume * (vol->height() - 1);
                p.fillRect(snapped(QRectF(body.left(), vol->bottom() - h, body.width(), h)),
                           vtWithAlpha(learnBarColor(pal, data.bars, static_cast<int>(k)), 0.55));
            }
        }
    } else if (data.sub && layout.sub) {
        const LearnChartSub& s = *data.sub;
        const QRectF& panel = *layout.sub;
        for (double v : s.levels) dashedHLine(p, layout.ySub(v), panel.left(), panel.right(), pal.textSubtle);
        if (s.hist) {
            // Histogram bars grow up or down from this line. The layout widens the panel's range
            // to take in 0 whenever there is a histogram, so the line lies inside the panel.
            const double zero = layout.ySub(0);
            for (std::size_t k = 0; k < s.hist->size() && k < n; ++k) {
                const auto& v = (*s.hist)[k];
                if (!v || *v == 0) continue;
                const QRectF& body = layout.candles[k].body;
                // Narrower than the candle but at least 1 px: a body of 7 gives 4.2. std::clamp
                // needs its bounds in order, which relies on the layout's minimum body width of 1.
                const double w = std::clamp(body.width() * 0.6, 1.0, body.width());
                const double y = layout.ySub(*v);
                p.fillRect(snapped(QRectF(QPointF(layout.candles[k].x - w / 2, std::min(y, zero)),
                                          QPointF(layout.candles[k].x + w / 2, std::max(y, zero)))),
                           *v > 0 ? pal.up : pal.down);
            }
        }
        const auto subAt = [&](int k, double v) { return QPointF(layout.xOf(k), layout.ySub(v)); };
        for (std::size_t k = 0; k < s.series.size(); ++k)
            polyline(p, s.series[k].second, n, subAt, learnLineColor(pal, s.series[k].first, static_cast<int>(k)));
    }

    // Leaders come before all labels, so a tag's background covers any leader running beneath it.
    p.setPen(QPen(pal.textSubtle, 1));
    for (const LearnChartLabel& l : layout.labels)
        if (l.leader) p.drawLine(*l.leader);

    for (const LearnChartLabel& l : layout.labels) {
        const LabelLook look = lookOf(l, pal);
        if (look.background) {
            p.setPen(Qt::NoPen);
            p.setBrush(vtWithAlpha(pal.surface, 0.88));
            p.drawRoundedRect(l.rect, pal.radius, pal.radius);
        }
        const double size = learnLabelFontSize(l.kind, layout.scale);
        // Labels carry their full text, and shortening happens here, at the font size the layout
        // measured with. The spare 1 px keeps rounding from eliding a text that just fits its box.
        const LearnChartText t = learnChartText(l.text, size, std::max(l.rect.width() - 2 * look.padding + 1, 0.0));
        charttext::draw(p, QPointF(l.rect.left() + look.padding, l.rect.center().y() - t.size.height() / 2), t.text,
                        vtCanvasText(size, look.color, 400, true));
    }
    p.restore();
}

// ---- canvas ----

LearnChartCanvas::LearnChartCanvas(std::shared_ptr<const LearnChartData> data, QWidget* parent)
    : QWidget(parent), data_(std::move(data)) {
    setObjectName(QStringLiteral("learn-chart-canvas"));
}

// Must run before the first paint and after each change of width or text scale, because paintEvent
// uses whatever layout is kept. It neither resizes nor repaints the canvas; relayout does both.
double LearnChartCanvas::layoutAt(double width) {
    layout_ = LearnChartLayout::compute(*data_, vtTextScale(this), width);
    return layout_.size.height();
}

void LearnChartCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    learnPaintChart(p, *data_, layout_, vtPalette(this));
}

// ---- view ----

LearnChart::LearnChart(std::shared_ptr<const LearnChartData> data, std::optional<QString> caption, QWidget* parent)
    : QWidget(parent), data_(std::move(data)), canvas_(new LearnChartCanvas(data_, this)) {
    installAccessible();
    setAccessibleName(caption && !caption->isEmpty() ? *caption : QStringLiteral("K 线示意图"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Without this flag, parent layouts would go by sizeHint and not ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The widget's size may stay the same, in which case no resize event comes, so the relayout is
    // done here. updateGeometry makes the parent ask for the height again, and update repaints the
    // legend.
    vtOnThemeChange(this, [this] {
        updateGeometry();
        relayout();
        update();
    });
}

// Rows run downwards, so the last entry's bottom is the height of them all; with no labelled line
// it is 0.
int LearnChart::legendHeight(int width) const {
    const auto entries = legendEntries(*data_, width, vtTextScale(this));
    return entries.empty() ? 0 : static_cast<int>(std::ceil(entries.back().second.bottom()));
}

// Computes a throwaway layout, so asking for other widths leaves the canvas's kept one alone. The
// sum must agree with relayout: legend 15, gap 4 and chart 240.3 give 260 here, and there a top of
// 19 plus 241.
int LearnChart::heightForWidth(int width) const {
    const double legend = data_->lines.empty() ? 0 : legendHeight(width) + kLegendGap;
    const double chart = LearnChartLayout::compute(*data_, vtTextScale(this), width).size.height();
    return static_cast<int>(std::ceil(legend + chart));
}

QSize LearnChart::sizeHint() const { return {kLearnChartUnboundedWidth, heightForWidth(kLearnChartUnboundedWidth)}; }

void LearnChart::resizeEvent(QResizeEvent*) { relayout(); }

void LearnChart::relayout() {
    const int top = data_->lines.empty() ? 0 : legendHeight(width()) + static_cast<int>(kLegendGap);
    // The layout comes first because it yields the height for the geometry. The explicit update
    // below covers the case where the geometry is unchanged and Qt would not repaint.
    const double h = canvas_->layoutAt(width());
    canvas_->setGeometry(0, top, width(), static_cast<int>(std::ceil(h)));
    canvas_->update();
}

void LearnChart::paintEvent(QPaintEvent*) {
    if (data_->lines.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    const double scale = vtTextScale(this);
    p.setFont(legendFont(scale));
    for (const auto& [k, box] : legendEntries(*data_, width(), scale)) {
        const QString& label = data_->lines[static_cast<std::size_t>(k)].label;
        // Coloured by the line's index in the data, as the curve is, and not by its place in the
        // legend.
        p.fillRect(QRectF(box.left(), box.center().y() - 1, kSwatchWidth, 2), learnLineColor(pal, label, k));
        p.setPen(pal.textMuted);
        p.drawText(QRectF(box.left() + kSwatchWidth + kSwatchGap, box.top(), box.width(), box.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, label);
    }
}

}  // namespace vt
