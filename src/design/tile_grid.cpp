/*
 * Arranges tiles of equal width in rows, with the column count worked out by vtTileColumns from
 * the width on offer. VtTileGridLayout measures and positions through one routine, so the height
 * it reports matches the rows it sets. VtLazyTileGrid follows the same column rule but keeps a
 * table of widgets by index that fills up as rows come near the viewport: show, move, resize and
 * scroll events lead to makeVisible, which creates rows and then places the tiles that exist.
 * Heights of rows not made yet are estimates, so its total can change as tiles appear.
 */
#include "design/tile_grid.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace vt {

// Takes as many columns of at least minTile as fit, then shares out the width; the extra gap added
// to the width pairs each tile with one gap. Width 500, minTile 100 and gap 10 give floor(510 /
// 110) = 4 columns of 117.5. When tiles come out wider than maxTile, more columns are tried: for 2
// tiles and maxTile 200 the first result is 245, ceil(510 / 210) = 3 is cut back to 2, and the
// tiles stop at 200.
VtTileColumns vtTileColumns(double width, int count, double minTile, double maxTile, int maxColumns, double gap) {
    if (count <= 0) return {};
    auto clampCols = [&](double c) {
        // Clamped while still a double, because converting an out-of-range double to int is
        // undefined. One column is the least, so a width below minTile gives a single tile
        // narrower than minTile.
        int cols = static_cast<int>(std::clamp(c, 1.0, static_cast<double>(std::max(1, maxColumns))));
        return std::min(cols, count);
    };
    int columns = clampCols(std::floor((width + gap) / (minTile + gap)));
    double tile = (width - (columns - 1) * gap) / columns;
    if (tile > maxTile) {
        columns = clampCols(std::ceil((width + gap) / (maxTile + gap)));
        tile = std::min((width - (columns - 1) * gap) / columns, maxTile);
    }
    return {columns, tile};
}

VtTileGridLayout::VtTileGridLayout(QWidget* parent, double minTile, double maxTile, int maxColumns, double gap)
    : QLayout(parent), min_(minTile), max_(maxTile), gap_(gap), maxColumns_(maxColumns) {
    setContentsMargins(0, 0, 0, 0);
}

VtTileGridLayout::~VtTileGridLayout() {
    // The layout owns its items until takeAt hands one to the caller and drops it from the list.
    for (auto* it : items_) delete it;
}

void VtTileGridLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* VtTileGridLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<size_t>(index)] : nullptr;
}

QLayoutItem* VtTileGridLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    auto* it = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    return it;
}

QSize VtTileGridLayout::sizeHint() const {
    if (items_.empty()) return QSize(0, 0);
    // Rounded up, so that the whole-pixel width still holds these columns at their minimum width.
    const int w = static_cast<int>(std::ceil(min_ * std::min<int>(maxColumns_, count()) +
                                             gap_ * (std::min<int>(maxColumns_, count()) - 1)));
    return QSize(w, heightForWidth(w));
}

QSize VtTileGridLayout::minimumSize() const {
    if (items_.empty()) return QSize(0, 0);
    return QSize(0, heightForWidth(static_cast<int>(min_)));
}

// A dry run of place(): the rows are measured but no item is moved.
int VtTileGridLayout::heightForWidth(int width) const { return place(QRect(0, 0, width, 0), false); }

void VtTileGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

int VtTileGridLayout::place(const QRect& rect, bool apply) const {
    const auto cols = vtTileColumns(rect.width(), count(), min_, max_, maxColumns_, gap_);
    if (cols.columns == 0) return 0;
    // The width is rounded down, but positions use the unrounded tile, so lost fractions do not
    // add up along a row: 117.5 with gap 10 puts tiles at 0, 128, 255 and 383, and the last ends
    // at 500.
    const int tileW = static_cast<int>(std::floor(cols.tile));
    double y = rect.top();
    for (size_t row = 0; row * cols.columns < items_.size(); ++row) {
        int rowH = 0;
        const size_t first = row * cols.columns;
        const size_t last = std::min(items_.size(), first + cols.columns);
        for (size_t i = first; i < last; ++i) {
            auto* it = items_[i];
            rowH = std::max(rowH, it->hasHeightForWidth() ? it->heightForWidth(tileW) : it->sizeHint().height());
        }
        if (apply) {
            for (size_t i = first; i < last; ++i) {
                const double x = rect.left() + (i - first) * (cols.tile + gap_);
                items_[i]->setGeometry(QRect(static_cast<int>(std::round(x)), static_cast<int>(std::round(y)), tileW, rowH));
            }
        }
        // The gap goes between rows, with none after the last one.
        y += rowH + (last < items_.size() ? gap_ : 0);
    }
    return static_cast<int>(std::ceil(y - rect.top()));
}

VtTileGrid::VtTileGrid(double minTile, double maxTile, int maxColumns, double gap, QWidget* parent)
    : QWidget(parent) {
    // A layout built with a widget as parent installs itself there, which is what lets addTile go
    // through layout().
    new VtTileGridLayout(this, minTile, maxTile, maxColumns, gap);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void VtTileGrid::addTile(QWidget* tile) { layout()->addWidget(tile); }

}  // namespace vt

namespace vt {

namespace {
constexpr int kUnknownTileHeight = 160;
}  // namespace

// count_ is declared before tiles_ and so is set first; the table must be sized from this clamped
// value, since a negative count turned into size_t would be huge.
VtLazyTileGrid::VtLazyTileGrid(int count, std::function<QWidget*(int)> make, double minTile, double maxTile,
                               int maxColumns, double gap, QWidget* parent)
    : QWidget(parent), count_(std::max(0, count)), make_(std::move(make)), min_(minTile), max_(maxTile), gap_(gap),
      maxColumns_(maxColumns), tiles_(static_cast<std::size_t>(count_), nullptr) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

QWidget* VtLazyTileGrid::tile(int index) const {
    return index >= 0 && index < count_ ? tiles_[static_cast<std::size_t>(index)] : nullptr;
}

int VtLazyTileGrid::madeCount() const {
    return static_cast<int>(std::count_if(tiles_.begin(), tiles_.end(), [](QWidget* w) { return w != nullptr; }));
}

void VtLazyTileGrid::makeAll() {
    // A grid that has no width yet is treated as 1 pixel wide, which still yields one column and
    // lets the loop reach every index.
    const VtTileColumns c = vtTileColumns(std::max(width(), 1), count_, min_, max_, maxColumns_, gap_);
    if (c.columns == 0) return;
    for (int row = 0; row * c.columns < count_; ++row) makeRow(row, c);
    updateGeometry();
    place();
}

// Height of the tallest made tile in the row, or -1 when none is made, which keeps such a row
// apart from one of height 0. A row can be partly made after the column count changes.
int VtLazyTileGrid::rowHeight(int row, const VtTileColumns& c) const {
    const int tileW = static_cast<int>(std::floor(c.tile));
    int h = 0;
    bool any = false;
    for (int i = row * c.columns; i < std::min(count_, (row + 1) * c.columns); ++i) {
        QWidget* t = tiles_[static_cast<std::size_t>(i)];
        if (!t) continue;
        any = true;
        h = std::max(h, t->hasHeightForWidth() ? t->heightForWidth(tileW) : t->sizeHint().height());
    }
    return any ? h : -1;
}

VtLazyTileGrid::Rows VtLazyTileGrid::rowsFor(int width) const {
    Rows r;
    r.columns = vtTileColumns(width, count_, min_, max_, maxColumns_, gap_);
    if (r.columns.columns == 0) return r;
    const int rows = (count_ + r.columns.columns - 1) / r.columns.columns;
    long long sum = 0;
    int made = 0;
    for (int row = 0; row < rows; ++row) {
        const int h = rowHeight(row, r.columns);
        r.heights.push_back(h);
        if (h >= 0) sum += h, ++made;
    }
    // With made rows of 100 and 140 and a third not made, the third counts as 120; a gap of 10
    // then gives a total of 360 + 20 = 380.
    const int guess = made ? static_cast<int>(sum / made) : kUnknownTileHeight;
    for (int& h : r.heights) {
        if (h < 0) h = guess;
        r.total += h;
    }
    r.total += static_cast<int>(std::ceil(gap_ * (rows - 1)));
    return r;
}

QSize VtLazyTileGrid::sizeHint() const {
    if (count_ == 0) return QSize(0, 0);
    const int cols = std::min(maxColumns_, count_);
    const int w = static_cast<int>(std::ceil(min_ * cols + gap_ * (cols - 1)));
    return QSize(w, heightForWidth(w));
}

int VtLazyTileGrid::heightForWidth(int width) const { return rowsFor(width).total; }

// Fills only the empty slots of the row, so repeated calls are harmless to tiles already made.
// make_ has to return a widget for each index; setParent leaves it hidden, hence the explicit
// show().
void VtLazyTileGrid::makeRow(int row, const VtTileColumns& c) {
    const int tileW = static_cast<int>(std::floor(c.tile));
    for (int i = row * c.columns; i < std::min(count_, (row + 1) * c.columns); ++i) {
        QWidget*& t = tiles_[static_cast<std::size_t>(i)];
        if (t) continue;
        t = make_(i);
        t->setParent(this);
        // Sized before it shows: a widget shown without a size is laid out at its hint first.
        t->resize(tileW, t->hasHeightForWidth() ? t->heightForWidth(tileW) : t->sizeHint().height());
        t->show();
    }
}

// Made tiles are positioned below the estimated heights of unmade rows, so they shift when those
// estimates change.
void VtLazyTileGrid::place() {
    const Rows r = rowsFor(width());
    if (r.columns.columns == 0) return;
    const int tileW = static_cast<int>(std::floor(r.columns.tile));
    double y = 0;
    for (std::size_t row = 0; row < r.heights.size(); ++row) {
        for (int col = 0; col < r.columns.columns; ++col) {
            const int i = static_cast<int>(row) * r.columns.columns + col;
            if (i >= count_) break;
            if (QWidget* t = tiles_[static_cast<std::size_t>(i)]) {
                const double x = col * (r.columns.tile + gap_);
                t->setGeometry(QRect(static_cast<int>(std::round(x)), static_cast<int>(std::round(y)), tileW, r.heights[row]));
            }
        }
        y += r.heights[row] + gap_;
    }
}

void VtLazyTileGrid::makeVisible() {
    // placing_ stops re-entry: creating and showing tiles can cause events that lead back here
    // while the rows are being walked.
    if (placing_ || count_ == 0 || width() <= 0) return;
    follow();
    // Not in a scroll area (yet): everything once shown, nothing before.
    if (!viewport_ && !isVisible()) return;
    placing_ = true;
    const Rows r = rowsFor(width());
    QRect wanted(0, 0, width(), std::max(height(), r.total));
    if (viewport_) {
        // What shows now; the quarter screen below it follows on the next turn.
        const QRect vis(mapFrom(viewport_, QPoint(0, 0)), viewport_->size());
        // Cut to the grid's own rectangle; a grid scrolled out of view gets an empty one, and the
        // loop below then makes nothing.
        wanted = vis.adjusted(0, 0, 0, ahead_ ? vis.height() / 4 : 0) & rect();
        // Queued once in the grid's life, as aheadQueued_ is not cleared, and the later turn keeps
        // ahead_ set. With the grid as context object, Qt drops the call if the grid is destroyed
        // first.
        if (!ahead_ && !aheadQueued_) {
            aheadQueued_ = true;
            QMetaObject::invokeMethod(this, [this] {
                ahead_ = true;
                makeVisible();
            }, Qt::QueuedConnection);
        }
    }

    bool made = false;
    double y = 0;
    for (std::size_t row = 0; row < r.heights.size(); ++row) {
        const double bottom = y + r.heights[row];
        if (bottom >= wanted.top() && y <= wanted.bottom() && !wanted.isEmpty()) {
            const int before = madeCount();
            makeRow(static_cast<int>(row), r.columns);
            made = made || madeCount() != before;
        }
        y = bottom + gap_;
    }
    placing_ = false;
    // Asked for only when tiles were added, since the new total may make the parent layout resize
    // the grid, which leads back here. Placing happens regardless, because a changed width moves
    // existing tiles too.
    if (made) updateGeometry();
    place();
}

// Searched again on each check until an enclosing scroll area is found, as the grid may be built
// before it is put into one. The QPointer turns null if the viewport is destroyed, which reopens
// the search.
void VtLazyTileGrid::follow() {
    if (viewport_) return;
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p)) {
            viewport_ = area->viewport();
            // The view can grow, and whatever holds the grid can move (a list above it
            // settling its height), without this grid being resized or moved.
            for (QWidget* w = parentWidget(); w && w != area; w = w->parentWidget()) w->installEventFilter(this);
            connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { makeVisible(); });
            return;
        }
    }
}

void VtLazyTileGrid::resizeEvent(QResizeEvent*) { makeVisible(); }

void VtLazyTileGrid::moveEvent(QMoveEvent*) { makeVisible(); }

// Many moves and resizes in one layout pass lead to a single check, run once the event loop is
// reached again. The flag is cleared before makeVisible so that changes it causes can queue
// another.
bool VtLazyTileGrid::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && !checkQueued_) {
        checkQueued_ = true;
        QMetaObject::invokeMethod(this, [this] {
            checkQueued_ = false;
            makeVisible();
        }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void VtLazyTileGrid::showEvent(QShowEvent*) { makeVisible(); }

}  // namespace vt
