/*
 * Draws a single line of mixed-style text that shrinks to its width. The size hint asks for the
 * natural width, but the minimum hint lets a layout give less; shownScale() then works out one
 * factor for all runs and paintEvent measures and draws at it. Changes to the runs or theme ask
 * for both a new layout and a repaint.
 */
#include "features/training/ui/parts/fit_line.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vt {

FitLine::FitLine(std::vector<FitRun> runs, Qt::Alignment align, QWidget* parent)
    : QWidget(parent), runs_(std::move(runs)), align_(align) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    vtOnThemeChange(this, [this] {
        updateGeometry();
        update();
    });
}

void FitLine::setRuns(std::vector<FitRun> runs) {
    // Setting equal runs again costs no layout or repaint, so callers may do so freely.
    if (runs == runs_) return;
    runs_ = std::move(runs);
    updateGeometry();
    update();
}

void FitLine::setText(const QString& text, const VtTextStyle& style) { setRuns({{text, style}}); }

QString FitLine::text() const {
    QString s;
    for (const FitRun& r : runs_) s += r.text;
    return s;
}

double FitLine::naturalWidth() const {
    const double scale = vtTextScale(this);
    double w = 0;
    for (const FitRun& r : runs_) w += QFontMetricsF(r.style.font(scale)).horizontalAdvance(r.text);
    return w;
}

double FitLine::lineHeight() const {
    const double scale = vtTextScale(this);
    double h = 0;
    for (const FitRun& r : runs_) h = std::max(h, QFontMetricsF(r.style.font(scale)).lineSpacing());
    return h;
}

// A natural width of 200 in a width of 150 gives 0.75. In a width of 100 it would give 0.5, which
// is raised to 0.6, and paintEvent cuts what still overflows. An empty line returns 1 before the
// division.
double FitLine::shownScale() const {
    const double natural = naturalWidth();
    if (natural <= 0 || natural <= width()) return 1.0;
    return std::max(kMinScale, width() / natural);
}

QSize FitLine::sizeHint() const {
    // Rounding up and adding 1 keeps a fraction of a pixel from starting the shrinking: 100.3
    // becomes 102.
    return QSize(static_cast<int>(std::ceil(naturalWidth())) + 1, static_cast<int>(std::ceil(lineHeight())));
}

QSize FitLine::minimumSizeHint() const { return QSize(0, static_cast<int>(std::ceil(lineHeight()))); }

void FitLine::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(e);
}

void FitLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const VtPalette& pal = vtPalette(this);
    const double scale = vtTextScale(this) * shownScale();
    // Widths and the common baseline at the drawn size.
    double total = 0;
    // Measured again at the drawn scale, since font metrics need not shrink in exact proportion.
    // The largest ascent and descent give runs of different sizes one baseline.
    double ascent = 0;
    double descent = 0;
    for (const FitRun& r : runs_) {
        const QFontMetricsF fm(r.style.font(scale));
        total += fm.horizontalAdvance(r.text);
        ascent = std::max(ascent, fm.ascent());
        descent = std::max(descent, fm.descent());
    }
    double x = 0;
    if (align_ & Qt::AlignRight) x = width() - total;
    else if (align_ & Qt::AlignHCenter) x = (width() - total) / 2;
    // Overflowing text starts at the left edge under any alignment, so its beginning stays visible
    // and the end is cut.
    x = std::max(0.0, x);
    // Centres the line in the height: with height 20, ascent 12 and descent 4 the baseline is at 2
    // + 12 = 14.
    const double baseline = (height() - (ascent + descent)) / 2 + ascent;
    double room = width() - x;
    for (const FitRun& r : runs_) {
        if (room <= 0) break;
        const QFont f = r.style.font(scale);
        const QFontMetricsF fm(f);
        QString t = r.text;
        double w = fm.horizontalAdvance(t);
        // The first run that does not fit is cut to the room left. Later runs get what remains,
        // and the loop stops once nothing does.
        if (w > room) {
            t = fm.elidedText(t, Qt::ElideRight, room);
            w = fm.horizontalAdvance(t);
        }
        p.setFont(f);
        p.setPen(r.style.resolve(pal));
        p.drawText(QPointF(x, baseline), t);
        x += w;
        room -= w;
    }
}

}  // namespace vt
