/*
 * A scroll area with two ways into the same refresh(): the shortcuts and an upward scroll at the
 * top. refresh() sets the shared flag, shows the spinner and starts runRefresh, which clears the
 * flag and hides the spinner when the callback's task ends or throws.
 */
#include "design/refresh_scroll.h"

#include "design/async_view.h"

#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QWheelEvent>

namespace vt {

namespace {

// A free function whose arguments are copied into the coroutine frame. It touches no member of the
// scroll area, so it can finish after the area is gone: the flag is shared, and the spinner
// pointer turns null.
QCoro::Task<> runRefresh(std::shared_ptr<bool> flag, QPointer<VtSpinner> spinner,
                         std::function<QCoro::Task<>()> fn) {
    try {
        co_await fn();
    } catch (...) {
        // The content shows its own failure; the spinner only stops.
    }
    *flag = false;
    if (spinner) spinner->hide();
}

}  // namespace

VtRefreshScroll::VtRefreshScroll(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setWidget(content);
    // A child of the area, not of the content, so it stays in place while the content scrolls.
    spinner_ = new VtSpinner(22, this);
    spinner_->setObjectName(QStringLiteral("vt-refresh-spinner"));
    spinner_->hide();
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        auto* shortcut = new QShortcut(keys, this);
        // The keys work while focus is in this area or a widget inside it, so two such areas in
        // one window do not compete for them.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &VtRefreshScroll::refresh);
    }
}

VtRefreshScroll::~VtRefreshScroll() = default;

void VtRefreshScroll::setOnRefresh(std::function<QCoro::Task<>()> onRefresh) { onRefresh_ = std::move(onRefresh); }

void VtRefreshScroll::refresh() {
    if (!onRefresh_ || *refreshing_) return;
    *refreshing_ = true;
    pulled_ = 0;
    placeSpinner();
    spinner_->show();
    spinner_->raise();
    runRefresh(refreshing_, spinner_, onRefresh_);
}

void VtRefreshScroll::wheelEvent(QWheelEvent* e) {
    const int dy = e->angleDelta().y();
    if (dy > 0 && verticalScrollBar()->value() == verticalScrollBar()->minimum()) {
        pulled_ += dy;
        // Three notches of 120 reach the threshold of 360. Any wheel event that is not an upward
        // scroll at the top sets the count back to 0.
        if (pulled_ >= kPullThreshold) refresh();
        e->accept();
        return;
    }
    pulled_ = 0;
    QScrollArea::wheelEvent(e);
}

void VtRefreshScroll::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    placeSpinner();
}

void VtRefreshScroll::placeSpinner() {
    const QSize s = spinner_->sizeHint();
    spinner_->setGeometry((width() - s.width()) / 2, 12, s.width(), s.height());
}

}  // namespace vt
