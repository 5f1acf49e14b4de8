/*
 * Stacks rows vertically without a QLayout. heightOf measures a row or answers from its small
 * cache, and append, heightForWidth and place all build on it. A layout request from a row clears
 * that row's cache before everything is placed again. Hidden rows take neither height nor gap.
 */
#include "design/rows_view.h"

#include <QEvent>

namespace vt {

VtRowsView::VtRowsView(int gap, QWidget* parent) : QWidget(parent), gap_(gap) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void VtRowsView::append(QWidget* row) {
    // Below the last shown row; the rows above keep their places.
    int y = 0;
    // isHidden() tests for an explicit hide, so rows still count while the list itself is not on
    // screen.
    for (auto it = rows_.rbegin(); it != rows_.rend(); ++it) {
        if (it->widget->isHidden()) continue;
        // QRect::bottom() is top + height - 1, hence the + 1: a row at 0 with height 40 and a gap
        // of 8 puts the next at 48.
        y = it->widget->geometry().bottom() + 1 + gap_;
        break;
    }
    row->setParent(this);
    row->installEventFilter(this);
    rows_.push_back(Row{row});
    row->setGeometry(0, y, width(), heightOf(rows_.back(), width()));
    row->show();
    updateGeometry();
}

int VtRowsView::heightOf(const Row& r, int width) const {
    for (int i = 0; i < 2; ++i)
        if (r.width[i] == width) return r.height[i];
    const int h = r.widget->hasHeightForWidth() ? r.widget->heightForWidth(width) : r.widget->sizeHint().height();
    // The two slots are overwritten in turn. Asking for 480, 472 and 480 again measures twice, and
    // a third width replaces the older entry.
    const int at = r.next;
    r.width[at] = width;
    r.height[at] = std::max(h, r.widget->minimumHeight());
    r.next = 1 - at;
    return r.height[at];
}

QSize VtRowsView::sizeHint() const { return QSize(480, heightForWidth(480)); }

int VtRowsView::heightForWidth(int width) const {
    int y = 0;
    for (const Row& r : rows_) {
        if (r.widget->isHidden()) continue;
        y += heightOf(r, width) + gap_;
    }
    // Takes off the gap after the last row: heights 40 and 30 with a gap of 8 add up to 86, giving
    // 78.
    return y > 0 ? y - gap_ : 0;
}

void VtRowsView::place() {
    const int w = width();
    int y = 0;
    for (const Row& r : rows_) {
        if (r.widget->isHidden()) continue;
        const int h = heightOf(r, w);
        const QRect want(0, y, w, h);
        // Unchanged rows are skipped, which spares them needless geometry work in a long list.
        if (r.widget->geometry() != want) r.widget->setGeometry(want);
        y += h + gap_;
    }
}

bool VtRowsView::eventFilter(QObject* watched, QEvent* e) {
    // A row whose content changed is measured again, and only that row.
    if (e->type() == QEvent::LayoutRequest) {
        for (Row& r : rows_)
            if (r.widget == watched) r.width[0] = r.width[1] = -1;
        // Tells the parent layout that the height may differ; place() then moves the rows below
        // without waiting for it.
        updateGeometry();
        place();
    }
    return QWidget::eventFilter(watched, e);
}

bool VtRowsView::event(QEvent* e) {
    // With no QLayout installed, the list has to answer its own layout requests.
    if (e->type() == QEvent::LayoutRequest) place();
    return QWidget::event(e);
}

void VtRowsView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    place();
}

}  // namespace vt
