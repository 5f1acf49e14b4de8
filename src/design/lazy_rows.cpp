#include "design/lazy_rows.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace vt {

namespace {
// The height a row counts with before any row was measured.
constexpr int kFirstGuess = 48;
}  // namespace

VtLazyRows::VtLazyRows(int gap, std::function<QWidget*(int)> make, QWidget* parent)
    : QWidget(parent), make_(std::move(make)), gap_(gap) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    tops_.push_back(0);
}

QWidget* VtLazyRows::row(int index) const {
    return index >= 0 && index < count() ? rows_[static_cast<std::size_t>(index)].widget : nullptr;
}

std::vector<QWidget*> VtLazyRows::madeRows() const {
    std::vector<QWidget*> out;
    for (const Row& r : rows_)
        if (r.widget) out.push_back(r.widget);
    return out;
}

void VtLazyRows::setCount(int count) {
    count = std::max(0, count);
    while (static_cast<int>(rows_.size()) > count) {
        forget(rows_.back());
        unmeasure(rows_.back());
        rows_.pop_back();
    }
    rows_.resize(static_cast<std::size_t>(count));
    layoutTops();
    updateGeometry();
    sync();
}

int VtLazyRows::guess() const {
    int seen = 0;
    for (const auto& [height, n] : heights_)
        if ((seen += n) * 2 > measuredCount_) return height;
    return kFirstGuess;
}

void VtLazyRows::unmeasure(Row& r) {
    if (r.height < 0) return;
    auto it = heights_.find(r.height);
    if (--it->second == 0) heights_.erase(it);
    --measuredCount_;
    r.height = -1;
}

void VtLazyRows::measure(Row& r) {
    QWidget* w = r.widget;
    const int h = std::max(w->hasHeightForWidth() ? w->heightForWidth(width_) : w->sizeHint().height(), w->minimumHeight());
    unmeasure(r);
    r.height = h;
    ++heights_[h];
    ++measuredCount_;
}

void VtLazyRows::forget(Row& r) {
    if (!r.widget) return;
    // The height stays known: scrolling back finds the row where it was.
    r.widget->removeEventFilter(this);
    r.widget->hide();
    r.widget->deleteLater();
    r.widget = nullptr;
}

void VtLazyRows::layoutTops() {
    tops_.resize(rows_.size() + 1);
    const int g = guess();
    int y = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        tops_[i] = y;
        y += (rows_[i].height >= 0 ? rows_[i].height : g) + gap_;
    }
    tops_.back() = rows_.empty() ? 0 : y - gap_;
}

QSize VtLazyRows::sizeHint() const { return QSize(480, tops_.back()); }

// Rows are measured at the width the list has; at any other width the list counts with
// those heights until it is resized there.
int VtLazyRows::heightForWidth(int) const { return tops_.back(); }

void VtLazyRows::sync() {
    if (syncing_) return;
    follow();
    if (width() <= 0 || rows_.empty()) return;
    // Not in a scroll area: everything once shown, nothing before.
    if (!viewport_ && !isVisible()) return;
    syncing_ = true;
    const int before = tops_.back();
    if (width() != width_) {
        width_ = width();
        heights_.clear();
        measuredCount_ = 0;
        for (Row& r : rows_) r.height = -1;
        for (Row& r : rows_)
            if (r.widget) measure(r);
        layoutTops();
    }

    int bandTop = 0, bandBottom = tops_.back(), keepTop = 0, keepBottom = tops_.back();
    if (viewport_) {
        const QRect vis(mapFrom(viewport_, QPoint(0, 0)), viewport_->size());
        // Half a screen made ahead each way; rows are let go two screens away, so a
        // small scroll back and forth does not make them again.
        bandTop = vis.top() - vis.height() / 2;
        bandBottom = vis.bottom() + vis.height() / 2;
        keepTop = vis.top() - 2 * vis.height();
        keepBottom = vis.bottom() + 2 * vis.height();
    }

    // Making a row tells its height, which moves the rows below; a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        bool made = false;
        const auto first = std::upper_bound(tops_.begin(), tops_.end() - 1, bandTop) - tops_.begin();
        for (auto i = std::max<std::ptrdiff_t>(0, first - 1); i < count() && tops_[static_cast<std::size_t>(i)] <= bandBottom; ++i) {
            Row& r = rows_[static_cast<std::size_t>(i)];
            if (r.widget || tops_[static_cast<std::size_t>(i)] + heightOf(r) < bandTop) continue;
            r.widget = make_(static_cast<int>(i));
            r.widget->setParent(this);
            r.widget->installEventFilter(this);
            measure(r);
            made = true;
        }
        layoutTops();
        if (!made) break;
    }

    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& r = rows_[i];
        if (!r.widget) continue;
        const int h = heightOf(r);
        if (tops_[i] + h < keepTop || tops_[i] > keepBottom) {
            forget(r);
            continue;
        }
        const QRect want(0, tops_[i], width_, h);
        if (r.widget->geometry() != want) r.widget->setGeometry(want);
        if (r.widget->isHidden()) r.widget->show();
    }
    syncing_ = false;
    if (tops_.back() != before) updateGeometry();
}

void VtLazyRows::queueSync() {
    if (syncQueued_) return;
    syncQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        syncQueued_ = false;
        sync();
    }, Qt::QueuedConnection);
}

void VtLazyRows::follow() {
    if (followed_) return;
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(p);
        if (!area) continue;
        followed_ = true;
        viewport_ = area->viewport();
        // The view can grow, and what holds the list can move inside it (a line above
        // the list changing its height), without this list being resized or moved.
        for (QWidget* w = parentWidget(); w && w != area; w = w->parentWidget()) w->installEventFilter(this);
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { sync(); });
        return;
    }
}

bool VtLazyRows::eventFilter(QObject* watched, QEvent* e) {
    auto* w = static_cast<QWidget*>(watched);
    if (w->parentWidget() == this) {
        // A row whose content changed is measured again, and only that row.
        if (e->type() == QEvent::LayoutRequest && width_ > 0) {
            for (Row& r : rows_)
                if (r.widget == w) {
                    measure(r);
                    layoutTops();
                    updateGeometry();
                    sync();
                    break;
                }
        }
    } else if (e->type() == QEvent::Move || e->type() == QEvent::Resize) {
        queueSync();
    }
    return QWidget::eventFilter(watched, e);
}

bool VtLazyRows::event(QEvent* e) {
    if (e->type() == QEvent::LayoutRequest && width_ > 0) {
        // A row without a layout of its own that changed its size tells its parent: the
        // rows made are measured again (the rest keep their heights).
        const int before = tops_.back();
        for (Row& r : rows_)
            if (r.widget) measure(r);
        layoutTops();
        if (tops_.back() != before) updateGeometry();
        sync();
    }
    return QWidget::event(e);
}

void VtLazyRows::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    sync();
}

void VtLazyRows::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    sync();
}

void VtLazyRows::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    sync();
}

}  // namespace vt
