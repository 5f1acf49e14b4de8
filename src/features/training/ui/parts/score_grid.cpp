/*
 * Shows the score figures as painted cells in a grid laid out by hand, without a QLayout. The
 * constructor makes one cell per stat item, and place() then serves both the height queries and
 * the resize event, so the reported height and the real arrangement come from the same arithmetic.
 * Each cell measures itself from font metrics and paints with the same fonts and gaps, so its
 * measuring and painting code have to change together.
 */
#include "features/training/ui/parts/score_grid.h"

#include "design/measure.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/training/ui/reveal_texts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vt {

namespace {

constexpr int kGap = 8;

// One score cell: label, value shrunk to fit on one line, and a two-line note box.
class Cell final : public QWidget {
public:
    Cell(const StatItem& item, QWidget* parent) : QWidget(parent), item_(item) {
        setObjectName(QStringLiteral("score-cell"));
        setAccessibleName(item.label + QStringLiteral(" ") + item.value);
    }
    // The height depends on the text scale and on whether there is a note, but not on the width,
    // because label and value stay on one line and the note always reserves two. The sum is
    // rounded up so that fractional font heights are not cut off.
    int heightFor() const {
        const double scale = vtTextScale(this);
        const double label = QFontMetricsF(vtThemeData(this).textTheme.labelSmall.font(scale)).height();
        const double value = QFontMetricsF(VtTextStyle(15, 600).withTabular().font(scale)).height();
        const double note = item_.note ? vtLinesHeight(this, VtTextStyle(12, 400, VtColor::textSubtle), 2) : 0;
        return static_cast<int>(std::ceil(8 + label + 2 + value + (item_.note ? 2 + note : 0) + 8));
    }
    const StatItem& item() const { return item_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        vtPaintDecoration(p, rect(), VtDecoration{pal.surface, VtSide{1, pal.border}, vtOf(this).brSm()});
        const double scale = vtTextScale(this);
        const VtTextStyle ls = vtThemeData(this).textTheme.labelSmall;
        const QRectF inner = QRectF(rect()).adjusted(12, 8, -12, -8);
        QFont lf = ls.font(scale);
        p.setFont(lf);
        p.setPen(ls.resolve(pal));
        const double lh = QFontMetricsF(lf).height();
        p.drawText(QRectF(inner.left(), inner.top(), inner.width(), lh), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(lf).elidedText(item_.label, Qt::ElideRight, inner.width()));
        QFont vf = VtTextStyle(15, 600).withTabular().font(scale);
        const double vw = QFontMetricsF(vf).horizontalAdvance(item_.value);
        // Scales the font by the ratio of room to text, with 8 px as the floor: a 15 px value 120
        // wide in a room of 100 gives 12.5, floored to 12. The width test also keeps a cell
        // without inner room from producing a zero or negative size.
        if (vw > inner.width() && inner.width() > 0)
            vf.setPixelSize(std::max(8, static_cast<int>(std::floor(vf.pixelSize() * inner.width() / vw))));
        // Taken from the unshrunk font, so the note below starts at the height heightFor() counted
        // even when the value was made smaller.
        const double vh = QFontMetricsF(VtTextStyle(15, 600).withTabular().font(scale)).height();
        p.setFont(vf);
        p.setPen(pal.text);
        const double vy = inner.top() + lh + 2;
        p.drawText(QRectF(inner.left(), vy, inner.width(), vh), Qt::AlignLeft | Qt::AlignVCenter, item_.value);
        if (item_.note) {
            const VtTextStyle ns(12, 400, VtColor::textSubtle);
            p.setFont(ns.font(scale));
            p.setPen(pal.textSubtle);
            const QRectF nr(inner.left(), vy + vh + 2, inner.width(), vtLinesHeight(this, ns, 2));
            const QFontMetricsF fm(ns.font(scale));
            // The note is cut to two line widths less 8 before it wraps, which leaves some slack
            // for lines that break early at a word: 120 wide allows 232.
            p.drawText(nr, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       fm.elidedText(*item_.note, Qt::ElideRight, nr.width() * 2 - 8));
        }
    }

private:
    StatItem item_;
};

}  // namespace

ScoreGrid::ScoreGrid(const Scorecard& score, int elapsedSec, const QString& barUnit, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("score-grid"));
    for (const StatItem& item : revealStatItems(score, barUnit, elapsedSec)) cells_.push_back(new Cell(item, this));
}

int ScoreGrid::heightForWidth(int w) const { return place(w, false); }
QSize ScoreGrid::sizeHint() const { return QSize(520, heightForWidth(520)); }
void ScoreGrid::resizeEvent(QResizeEvent*) { place(width(), true); }

int ScoreGrid::place(int width, bool apply) const {
    const auto rows = balancedRows(static_cast<int>(cells_.size()), scoreGridPerRow(width, vtTextScale(this)));
    int y = 0;
    std::size_t next = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int k = rows[r];
        // The gaps come off first and the rest is shared as a fraction: 500 wide with 3 cells
        // gives 161.33, so the cells start at 0, 169 and 339, each 161 wide. Rounding each start
        // from the exact value keeps errors from adding up along the row.
        const double cw = (width - (k - 1) * kGap) / static_cast<double>(k);
        int h = 0;
        // The tallest cell sets the height of its whole row. The cast holds because the
        // constructor puts only Cell objects into cells_.
        for (int i = 0; i < k; ++i) h = std::max(h, static_cast<const Cell*>(cells_[next + i])->heightFor());
        if (apply)
            for (int i = 0; i < k; ++i)
                cells_[next + i]->setGeometry(static_cast<int>(std::round(i * (cw + kGap))), y,
                                              static_cast<int>(std::round(cw)), h);
        next += static_cast<std::size_t>(k);
        y += h + (r + 1 < rows.size() ? kGap : 0);
    }
    return y;
}

}  // namespace vt
