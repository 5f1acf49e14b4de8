/*
 * Turns upward scrolling at the top of a scroll area into a pull that moves a spinner into view.
 * wheelEvent adds to pull_, setPull clamps it and moves the spinner, and at kTrigger start() runs
 * the callback as a coroutine. While refreshing_ is set, the spinner stays fully shown whatever
 * pull_ says.
 */
#include "design/pull_refresh.h"

#include "core/time/clock.h"
#include "design/async_view.h"

#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace vt {

VtPullRefresh::VtPullRefresh(std::function<QCoro::Task<>()> onRefresh, QWidget* parent)
    : QScrollArea(parent), onRefresh_(std::move(onRefresh)) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    spinner_ = new VtSpinner(28, this);
    spinner_->setObjectName(QStringLiteral("pull-refresh-indicator"));
    spinner_->setStroke(2.5);
    spinner_->hide();
}

VtPullRefresh::~VtPullRefresh() = default;

void VtPullRefresh::wheelEvent(QWheelEvent* e) {
    const QScrollBar* bar = verticalScrollBar();
    // One wheel notch of 120 counts as 40 px, so the second notch reaches 80, is clamped to 64 and
    // starts the refresh.
    const double dy = e->pixelDelta().isNull() ? e->angleDelta().y() / 120.0 * 40 : e->pixelDelta().y();
    if (refreshing_ || bar->value() > bar->minimum() || (dy <= 0 && pull_ <= 0)) {
        // Scrolling back down first takes up the pull, before the content moves again.
        if (pull_ > 0 && dy < 0) setPull(pull_ + dy);
        else QScrollArea::wheelEvent(e);
        return;
    }
    e->accept();
    setPull(pull_ + dy);
    if (pull_ >= kTrigger) {
        start();
        return;
    }
    // A pull that stops short springs back.
    const QPointer<VtPullRefresh> self(this);
    release_ = appClock().schedule(std::chrono::milliseconds(300), [self] {
        if (self && !self->refreshing_) self->setPull(0);
    });
}

void VtPullRefresh::setPull(double pull) {
    pull_ = std::clamp(pull, 0.0, kTrigger);
    spinner_->setVisible(refreshing_ || pull_ > 0);
    place();
}

void VtPullRefresh::start() {
    release_.reset();
    // Set before setPull, whose visibility test and placement both read it.
    refreshing_ = true;
    setPull(kTrigger);
    const QPointer<VtPullRefresh> self(this);
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine frame,
    // while captures would die with this temporary lambda at the first suspension.
    [](QPointer<VtPullRefresh> self) -> QCoro::Task<> {
        try {
            if (self->onRefresh_) co_await self->onRefresh_();
        } catch (...) {
            // What the refresh reached shows in the view itself.
        }
        // The widget may have been destroyed during the await.
        if (!self) co_return;
        self->refreshing_ = false;
        self->setPull(0);
    }(self);
}

void VtPullRefresh::place() {
    const int size = spinner_->sizeHint().width();
    const double shown = refreshing_ ? 1.0 : pull_ / kTrigger;
    // For a size of 28, y runs from -28, just above the edge, to 16 at a full pull.
    spinner_->move((width() - size) / 2, static_cast<int>(-size + shown * (size + 16)));
    spinner_->raise();
}

void VtPullRefresh::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    place();
}

}  // namespace vt
