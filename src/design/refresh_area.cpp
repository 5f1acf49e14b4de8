/*
 * Wraps a child widget and runs a refresh when enough upward wheel movement reaches the wrapper.
 * wheelEvent gathers movement in pulled_, refresh() refuses a second run, and run() shows the
 * badge, awaits the callback and hides the badge again. The badge lies outside the layout, so it
 * floats over the child and placeSpinner has to position it.
 */
#include "design/refresh_area.h"

#include "core/time/clock.h"
#include "design/async_view.h"
#include "design/theme.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace vt {

namespace {

constexpr int kBadge = 36;
// A pause this long ends a pull: the next scroll starts counting again.
constexpr qint64 kPullPauseMs = 600;

// The round surface the spinner sits on.
class Badge final : public QWidget {
public:
    explicit Badge(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("vt-refresh-indicator"));
        auto* l = new QVBoxLayout(this);
        // Margins of 6 around a spinner of 24 fill the 36 of kBadge.
        l->setContentsMargins(6, 6, 6, 6);
        l->addWidget(new VtSpinner(24, this), 0, Qt::AlignCenter);
        setFixedSize(kBadge, kBadge);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        p.setBrush(pal.surfaceHigh);
        p.setPen(QPen(pal.border, 1));
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

}  // namespace

VtRefreshArea::VtRefreshArea(QWidget* child, std::function<QCoro::Task<>()> onRefresh, QWidget* parent)
    : QWidget(parent), child_(child), onRefresh_(std::move(onRefresh)) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child_);
    badge_ = new Badge(this);
    badge_->hide();
}

void VtRefreshArea::wheelEvent(QWheelEvent* e) {
    const int pixels = e->pixelDelta().y();
    const int angle = e->angleDelta().y();
    const qint64 now = appClock().nowMs();
    if (now - lastPullMs_ > kPullPauseMs) pulled_ = 0;
    lastPullMs_ = now;
    // Pixel movement decides when there is any; otherwise the angle does. Anything but an upward
    // scroll ends the pull, and ignore() lets the event go on to the parent.
    if (pixels < 0 || (pixels == 0 && angle <= 0)) {
        pulled_ = 0;
        e->ignore();
        return;
    }
    e->accept();
    // Touchpads report pixels; mice report notches of 120.
    pulled_ += pixels > 0 ? pixels * kPullAngle / kPullPixels : angle;
    // Both devices count in angle units here: 60 px adds 60 * 240 / 120 = 120, the same as one
    // notch.
    if (pulled_ >= kPullAngle) {
        // Cleared so that the next refresh needs a full pull again.
        pulled_ = 0;
        refresh();
    }
}

void VtRefreshArea::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeSpinner();
}

void VtRefreshArea::placeSpinner() { badge_->move((width() - kBadge) / 2, 16); }

void VtRefreshArea::refresh() {
    if (refreshing_ || !onRefresh_) return;
    run();
}

QCoro::Task<> VtRefreshArea::run() {
    QPointer<VtRefreshArea> self(this);
    // A QCoro task starts running at once, so the flag is already set when refresh() returns, and
    // it continues though the returned task is dropped.
    refreshing_ = true;
    placeSpinner();
    badge_->show();
    badge_->raise();
    // This copy lives in the coroutine frame, so the callable and what it captured survive if the
    // widget is destroyed during the await.
    const auto onRefresh = onRefresh_;
    try {
        co_await onRefresh();
    } catch (...) {
        // The refreshed view shows its own failure.
    }
    if (!self) co_return;
    refreshing_ = false;
    badge_->hide();
}

}  // namespace vt
