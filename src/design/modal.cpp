/*
 * Covers a window with a dialog or bottom sheet and tracks the open ones in a stack that is a
 * named child of that window. A new route joins the stack, takes the focus and animates progress_
 * from 0 to 1; relayout() turns progress_ and dragOffset_ into the content's position, and the
 * barrier darkens along with progress_. Escape, a barrier click or a long enough drag leads to
 * close(), which answers the waiter at once, then animates back to 0 and deletes the route.
 */
#include "design/modal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace vt {

namespace {

bool g_animations = true;

constexpr int kDialogInset = 24;
constexpr int kBottomSheetMaxWidth = 640;
const QColor kBarrier(0, 0, 0, 138);

bool isInside(const QWidget* w, const QWidget* ancestor) {
    for (auto* p = w; p; p = p->parentWidget())
        if (p == ancestor) return true;
    return false;
}

}  // namespace

bool vtAnimationsEnabled() { return g_animations; }
// One flag for the whole process. It is read when a transition starts, so one already running
// plays to its end.
void vtSetAnimationsEnabled(bool enabled) { g_animations = enabled; }

VtModalStack::VtModalStack(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("vt-modal-stack"));
}

VtModalStack* VtModalStack::find(const QWidget* w) {
    if (!w) return nullptr;
    return w->window()->findChild<VtModalStack*>(QStringLiteral("vt-modal-stack"), Qt::FindDirectChildrenOnly);
}

VtModalStack* VtModalStack::of(const QWidget* w) {
    if (auto* s = find(w)) return s;
    return new VtModalStack(w->window());
}

// Searches from the newest route down. A closing route stays in the list until it is destroyed but
// is skipped here, so the one below it becomes the top as soon as close() begins.
VtModalRoute* VtModalStack::top() const {
    for (auto it = routes_.crbegin(); it != routes_.crend(); ++it)
        if (*it && !(*it)->isClosing()) return *it;
    return nullptr;
}

int VtModalStack::count() const {
    int n = 0;
    for (const auto& r : routes_)
        if (r && !r->isClosing()) ++n;
    return n;
}

void VtModalStack::add(VtModalRoute* route) {
    // The application-wide filter is installed only while the list holds a route; remove() takes
    // it off again with the last one.
    if (routes_.isEmpty()) qApp->installEventFilter(this);
    routes_.append(route);
    emit changed();
}

void VtModalStack::remove(VtModalRoute* route) {
    routes_.removeAll(route);
    routes_.removeAll(nullptr);
    if (routes_.isEmpty()) qApp->removeEventFilter(this);
    emit changed();
}

bool VtModalStack::eventFilter(QObject* watched, QEvent* event) {
    // Keyboard focus stays inside the topmost modal of this window.
    if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        VtModalRoute* t = top();
        // The route itself counts as inside, so the setFocus() below does not trigger another
        // round.
        if (t && w->window() == window_ && !isInside(w, t)) {
            // Queued so that the focus change in progress finishes first. With the route as
            // context object, the call is dropped if the route is gone by then.
            QMetaObject::invokeMethod(t, [t] { t->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
        }
    }
    return false;
}

VtModalRoute* VtModalRoute::open(QWidget* context, VtModalKind kind, QWidget* content, bool barrierDismissible) {
    return new VtModalRoute(context->window(), kind, content, barrierDismissible);
}

VtModalRoute* VtModalRoute::of(const QWidget* inside) {
    for (auto* p = inside; p; p = p->parentWidget())
        if (auto* r = qobject_cast<const VtModalRoute*>(p)) return const_cast<VtModalRoute*>(r);
    return nullptr;
}

VtModalRoute::VtModalRoute(QWidget* window, VtModalKind kind, QWidget* content, bool barrierDismissible)
    : QWidget(window), kind_(kind), content_(content), barrierDismissible_(barrierDismissible) {
    setObjectName(kind == VtModalKind::dialog ? QStringLiteral("vt-modal-dialog") : QStringLiteral("vt-modal-sheet"));
    setFocusPolicy(Qt::StrongFocus);
    content_->setParent(this);
    // Must be read before setFocus() below, since close() gives the focus back to this widget.
    previousFocus_ = QApplication::focusWidget();
    window->installEventFilter(this);
    setGeometry(window->rect());
    // The route joins the stack before it takes focus; otherwise the filter would judge it against
    // the modal below and pull the focus back there. show() has to come before animateTo(), which
    // skips the motion for an invisible widget.
    VtModalStack::of(window)->add(this);
    show();
    raise();
    content_->show();
    relayout();
    setFocus(Qt::OtherFocusReason);
    animateTo(1);
}

VtModalRoute::~VtModalRoute() {
    // A route torn down with its window still answers its waiter.
    pending_.complete(QVariant());
    if (auto* s = VtModalStack::find(this)) s->remove(this);
}

// Gives the resting place, without animation or drag. A dialog with a 400 x 300 hint in an 800 x
// 600 window has 752 x 552 to itself and lands at (200, 150). A sheet 300 high in a 1000 x 700
// window becomes 640 wide and lands at (180, 400), touching the bottom edge.
QRect VtModalRoute::contentRect() const {
    const QRect all = rect();
    if (kind_ == VtModalKind::dialog) {
        const QRect area = all.adjusted(kDialogInset, kDialogInset, -kDialogInset, -kDialogInset);
        const QSize hint = content_->sizeHint();
        const int w = std::max(0, std::min(area.width(), hint.width()));
        int h = content_->hasHeightForWidth() ? content_->heightForWidth(w) : hint.height();
        h = std::max(0, std::min(area.height(), h));
        return QRect(area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 2, w, h);
    }
    const QSize hint = content_->sizeHint();
    const int w = std::min({all.width(), kBottomSheetMaxWidth, std::max(hint.width(), all.width())});
    int h = content_->hasHeightForWidth() ? content_->heightForWidth(w) : hint.height();
    h = std::max(0, std::min(all.height(), h));
    return QRect(all.left() + (all.width() - w) / 2, all.bottom() + 1 - h, w, h);
}

void VtModalRoute::relayout() {
    QRect r = contentRect();
    const double hidden = 1.0 - progress_;
    if (kind_ == VtModalKind::dialog) {
        r.translate(0, static_cast<int>(std::round(16 * hidden)));
    } else {
        // A sheet 300 high at progress 0.25 sits 225 px below its place, plus whatever it was
        // dragged; a dialog moves by 16 px at most.
        r.translate(0, static_cast<int>(std::round(r.height() * hidden + dragOffset_)));
    }
    content_->setGeometry(r);
    update();
}

void VtModalRoute::animateTo(double target, std::function<void()> done) {
    // An animation stopped before its end does not emit finished, so its done callback is dropped.
    // The new one starts from the current progress_, so closing a half-opened route does not jump.
    if (anim_) {
        anim_->stop();
        anim_->deleteLater();
        anim_ = nullptr;
    }
    if (!vtAnimationsEnabled() || !isVisible()) {
        progress_ = target;
        relayout();
        if (done) done();
        return;
    }
    anim_ = new QVariantAnimation(this);
    anim_->setStartValue(progress_);
    anim_->setEndValue(target);
    anim_->setDuration(kind_ == VtModalKind::dialog ? 160 : 240);
    anim_->setEasingCurve(target > progress_ ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        relayout();
    });
    auto* a = anim_;
    connect(anim_, &QVariantAnimation::finished, this, [this, a, done = std::move(done)] {
        // Cleared only if it is still the current animation, so a newer one is not forgotten.
        if (anim_ == a) anim_ = nullptr;
        a->deleteLater();
        if (done) done();
    });
    anim_->start();
}

void VtModalRoute::close(const QVariant& result) {
    if (closing_) return;
    // Set before anything is announced: a waiter or listener that asks the stack no longer sees
    // this route, and the focus filter does not pull back the focus returned below.
    closing_ = true;
    pending_.complete(result);
    emit closed(result);
    if (auto* s = VtModalStack::find(this)) emit s->changed();
    // During the closing animation the mouse already reaches the window underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (previousFocus_ && previousFocus_->isVisible()) previousFocus_->setFocus(Qt::OtherFocusReason);
    animateTo(0, [this] {
        hide();
        deleteLater();
    });
}

bool VtModalRoute::event(QEvent* e) {
    // Content whose size hint changed (a phase with more lines) is placed again.
    if (e->type() == QEvent::LayoutRequest) relayout();
    return QWidget::event(e);
}

void VtModalRoute::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor c = kBarrier;
    c.setAlphaF(static_cast<float>(kBarrier.alphaF() * std::clamp(progress_, 0.0, 1.0)));
    p.fillRect(rect(), c);
}

void VtModalRoute::mousePressEvent(QMouseEvent* e) {
    // Presses that the content leaves unhandled also arrive here, in the route's coordinates, so a
    // sheet can be dragged by its own surface.
    pressOnBarrier_ = !content_->geometry().contains(e->position().toPoint());
    if (!pressOnBarrier_ && kind_ == VtModalKind::bottomSheet) dragStart_ = e->position();
    e->accept();
}

void VtModalRoute::mouseMoveEvent(QMouseEvent* e) {
    if (!dragStart_) return;
    dragOffset_ = std::max(0.0, e->position().y() - dragStart_->y());
    relayout();
}

void VtModalRoute::mouseReleaseEvent(QMouseEvent* e) {
    if (dragStart_) {
        dragStart_.reset();
        const double h = std::max(1, content_->height());
        // A sheet 400 high closes when dragged more than 120 px; otherwise it snaps back. On
        // closing dragOffset_ is kept, so the slide continues from where the pointer let go.
        if (dragOffset_ > h * 0.3) {
            close();
        } else {
            dragOffset_ = 0;
            relayout();
        }
        return;
    }
    // Both press and release must fall on the barrier, so a press that starts in the content and
    // ends outside does not dismiss.
    if (pressOnBarrier_ && barrierDismissible_ && !content_->geometry().contains(e->position().toPoint())) close();
    pressOnBarrier_ = false;
}

void VtModalRoute::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && barrierDismissible_) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool VtModalRoute::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // No layout manages the route, so it follows the window's size from here.
        setGeometry(parentWidget()->rect());
        relayout();
    }
    return false;
}

}  // namespace vt
