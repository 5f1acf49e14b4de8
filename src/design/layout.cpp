/*
 * Sorts window widths into layout facts and frames a page body by them. VtLayout is computed from
 * a size; VtFrameLayout asks it for the gutter whenever no padding was given, then caps, pads and
 * aligns its one item. VtWindowResizeWatch tells a widget when those facts may have changed. The
 * free functions at the end empty a layout, defer work and measure a layout's height.
 */
#include "design/layout.h"

#include <QEvent>
#include <QHashFunctions>

#include <cmath>
#include <limits>
#include <utility>

namespace vt {

// The thresholds are independent of each other: a width of 700 is medium and narrow with a gutter
// of 16, while 1050 is expanded but neither narrow nor wide.
VtLayout VtLayout::fromSize(QSizeF size) {
    const double w = size.width();
    VtLayout l;
    l.width = w;
    l.height = size.height();
    // NaN compares false everywhere, which lands on expanded and the wide gutter.
    l.sizeClass = w < 600 ? VtSizeClass::compact : (w < 1000 ? VtSizeClass::medium : VtSizeClass::expanded);
    l.narrow = w <= 760;
    l.wide = w > 1100;
    l.gutter = w < 600 ? 12 : 16;
    return l;
}

VtLayout VtLayout::of(const QWidget* context) {
    // Without a widget a window of 1280 by 800 is assumed, which comes out as expanded and wide.
    if (!context) return fromSize(QSizeF(1280, 800));
    const QWidget* win = context->window();
    return fromSize(QSizeF(win->size()));
}

bool VtLayout::operator==(const VtLayout& o) const {
    // NaN counts as equal to NaN, or a layout with an unknown size would differ from its own copy.
    auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    return sizeClass == o.sizeClass && same(width, o.width) && same(height, o.height) && narrow == o.narrow &&
           wide == o.wide && gutter == o.gutter;
}

VtWindowResizeWatch::VtWindowResizeWatch(QWidget* widget, std::function<void()> onChange)
    : QObject(widget), widget_(widget), onChange_(std::move(onChange)) {
    widget_->installEventFilter(this);
}

bool VtWindowResizeWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_ && event->type() == QEvent::Show) {
        // The window is looked up at each show, since the widget may have been moved to another
        // one while hidden.
        if (window_ != widget_->window()) {
            // When the widget is its own window, one filter serves both roles. Removing it here
            // would also end the watch for shows.
            if (window_ && window_ != widget_) window_->removeEventFilter(this);
            window_ = widget_->window();
            if (window_ != widget_) window_->installEventFilter(this);
        }
        onChange_();
    } else if (watched == window_ && event->type() == QEvent::Resize) {
        onChange_();
    }
    // The event is only observed, so it goes on to its receiver.
    return false;
}

size_t qHash(const VtLayout& l, size_t seed) {
    // NaN has many bit patterns and the hash reads the bits. Mapping them to one keeps the rule
    // that equal layouts hash alike.
    auto d = [](double v) { return std::isnan(v) ? std::numeric_limits<double>::quiet_NaN() : v; };
    return qHashMulti(seed, static_cast<int>(l.sizeClass), ::qHash(d(l.width)), ::qHash(d(l.height)), l.narrow, l.wide,
                      l.gutter);
}

VtFrameLayout::VtFrameLayout(QWidget* parent, double maxWidth, Qt::Alignment alignment,
                             std::optional<QMargins> padding)
    : QLayout(parent), maxWidth_(maxWidth), alignment_(alignment), padding_(padding) {
    // The methods below apply padding() themselves and do not read the contents margins, so those
    // are zeroed.
    setContentsMargins(0, 0, 0, 0);
}

VtFrameLayout::~VtFrameLayout() { delete item_; }

// The layout owns one item, and a second one replaces the first. Deleting a widget's item leaves
// the widget itself alive.
void VtFrameLayout::addItem(QLayoutItem* item) {
    delete item_;
    item_ = item;
}

QLayoutItem* VtFrameLayout::itemAt(int index) const { return index == 0 ? item_ : nullptr; }

// Ownership of the item passes to the caller, and the layout is empty afterwards.
QLayoutItem* VtFrameLayout::takeAt(int index) {
    if (index != 0 || !item_) return nullptr;
    auto* it = item_;
    item_ = nullptr;
    return it;
}

// Worked out at each call, so the sides go from 16 to 12 once the window is narrower than 600.
QMargins VtFrameLayout::padding() const {
    if (padding_) return *padding_;
    const int g = static_cast<int>(VtLayout::of(parentWidget()).gutter);
    return QMargins(g, 0, g, 0);
}

static int capWidth(double maxWidth, int w) {
    // Returns before the cast below, because converting a double outside the range of int is
    // undefined.
    if (std::isinf(maxWidth) || maxWidth >= std::numeric_limits<int>::max()) return w;
    return std::min(w, static_cast<int>(maxWidth));
}

QSize VtFrameLayout::sizeHint() const {
    if (!item_) return QSize(0, 0);
    const QMargins m = padding();
    QSize s = item_->sizeHint();
    // The cap applies to the item and the padding comes on top: a hint of 900 capped at 640 with
    // 16 on each side gives 672.
    s.setWidth(capWidth(maxWidth_, s.width()));
    return s.grownBy(m);
}

QSize VtFrameLayout::minimumSize() const {
    if (!item_) return QSize(0, 0);
    const QMargins m = padding();
    QSize s = item_->minimumSize();
    s.setWidth(capWidth(maxWidth_, s.width()));
    return s.grownBy(m);
}

bool VtFrameLayout::hasHeightForWidth() const { return item_ && item_->hasHeightForWidth(); }

int VtFrameLayout::heightForWidth(int width) const {
    if (!item_) return 0;
    const QMargins m = padding();
    const int inner = capWidth(maxWidth_, std::max(0, width - m.left() - m.right()));
    return item_->heightForWidth(inner) + m.top() + m.bottom();
}

// Example: a rect 1000 wide from x 0, with side padding of 16 and a cap of 640, leaves 968 inside.
// Centred, the item starts at 16 + (968 - 640) / 2 = 180.
void VtFrameLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    if (!item_) return;
    const QRect inner = rect.marginsRemoved(padding());
    const int w = capWidth(maxWidth_, inner.width());
    int h = inner.height();
    const bool fillsHeight = item_->expandingDirections() & Qt::Vertical;
    if (!fillsHeight) {
        // Measured at the capped width, as in heightForWidth, so the height asked for and the
        // height given agree.
        const int want = item_->hasHeightForWidth() ? item_->heightForWidth(w) : item_->sizeHint().height();
        h = std::min(h, want);
    }
    int x = inner.left();
    if (alignment_ & Qt::AlignHCenter) x += (inner.width() - w) / 2;
    else if (alignment_ & Qt::AlignRight) x += inner.width() - w;
    int y = inner.top();
    if (alignment_ & Qt::AlignVCenter) y += (inner.height() - h) / 2;
    else if (alignment_ & Qt::AlignBottom) y += inner.height() - h;
    item_->setGeometry(QRect(x, y, w, h));
}

VtPageFrame::VtPageFrame(QWidget* child, double maxWidth, Qt::Alignment alignment, std::optional<QMargins> padding,
                         QWidget* parent)
    : QWidget(parent), child_(child) {
    // Constructing the layout with this widget as parent installs it, which is what the cast in
    // setMaxWidth relies on.
    auto* l = new VtFrameLayout(this, maxWidth, alignment, padding);
    l->addWidget(child);
}

void VtFrameLayout::setMaxWidth(double maxWidth) {
    if (maxWidth == maxWidth_) return;
    maxWidth_ = maxWidth;
    invalidate();
}

void VtPageFrame::setMaxWidth(double maxWidth) { static_cast<VtFrameLayout*>(layout())->setMaxWidth(maxWidth); }

void vtClearLayout(QLayout* layout) {
    // Taking an item moves the rest up, so index 0 is the next one until null ends the loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void vtLater(QObject* context, std::function<void()> action) {
    QMetaObject::invokeMethod(
        context,
        [guard = QPointer<QObject>(context), action = std::move(action)] {
            if (guard) action();
        },
        Qt::QueuedConnection);
}

int vtLayoutHeight(const QLayout* layout, int width) {
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
}

}  // namespace vt
