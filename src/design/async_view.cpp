/*
 * Shows one of three things in a single slot: a loading view, the caller's data widget or a
 * failure card. The show methods record the state and pass their widget to place(), which retires
 * the previous one and adds padding and scrolling where asked. The failure card picks its text and
 * its one button from the error, offering either login or retry. The spinner redraws itself
 * through appClock() timers that run only while it is shown.
 */
#include "design/async_view.h"

#include "core/net/failure_policy.h"
#include "core/time/clock.h"
#include "design/button.h"
#include "design/layout.h"
#include "design/modal.h"
#include "design/styles.h"
#include "design/text.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vt {

namespace {

// One handler for the whole process, looked up at click time, so cards built before it was set use
// it too.
std::function<void(QWidget*)>& loginHandler() {
    static std::function<void(QWidget*)> handler;
    return handler;
}

QString messageOf(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e.message();
    } catch (...) {
    }
    return QStringLiteral("出错了，请稍后重试");
}

}  // namespace

void VtAsyncView::setLoginHandler(std::function<void(QWidget*)> handler) { loginHandler() = std::move(handler); }

VtAsyncView::VtAsyncView(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    showLoading();
}

void VtAsyncView::place(QWidget* view, bool wrapped) {
    if (current_) {
        current_->hide();
        // Deletion is deferred because the call may come from an event handler inside the view
        // being replaced.
        current_->deleteLater();
    }
    QWidget* shown = view;
    if (wrapped) {
        // Default wrapping: padding 32 and, unless scrollable, no spacer.
        auto* box = new QWidget;
        auto* bl = new QVBoxLayout(box);
        bl->setContentsMargins(32, 32, 32, 32);
        bl->setSpacing(0);
        if (options_.scrollable) bl->addSpacing(32);
        bl->addWidget(view);
        bl->addStretch(1);
        shown = box;
        if (options_.scrollable) {
            auto* scroll = new QScrollArea;
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            scroll->setWidget(box);
            scroll->viewport()->setAutoFillBackground(false);
            shown = scroll;
        }
    }
    current_ = shown;
    layout_->addWidget(shown);
    // Off screen, a view that is not hidden shows with its parent and is laid out then, at
    // its real size; showing it now would lay it out at whatever size it has.
    if (isVisible() || shown->isHidden()) shown->show();
}

void VtAsyncView::showLoading() {
    shows_ = Shows::loading;
    if (options_.loading) {
        place(options_.loading(), false);
        return;
    }
    auto* box = new QWidget;
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->addStretch(1);
    l->addWidget(new VtSpinner(20));
    l->addStretch(1);
    place(box, true);
}

// The view becomes a child of this widget and is deleted after the next place(), so pass a new one
// each time; handing in the current one would schedule it for deletion.
void VtAsyncView::showData(QWidget* view) {
    shows_ = Shows::data;
    place(view, false);
}

void VtAsyncView::showError(std::exception_ptr error, bool retrying) {
    shows_ = Shows::error;
    place(new VtFailureCard(error, options_.what, options_.note, retrying, options_.onRetry), true);
}

VtFailureCard::VtFailureCard(std::exception_ptr error, const std::optional<QString>& what,
                             const std::optional<QString>& note, bool retrying, std::function<void()> onRetry,
                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("async-error-card"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(16, 16, 16, 16);
    l->setSpacing(0);

    auto* code = new VtText(apiErrorCode(error), VtTextStyle(12, 400, VtColor::textSubtle).withTabular());
    code->setObjectName(QStringLiteral("async-error-code"));
    l->addWidget(code);
    l->addSpacing(8);

    const QString message = messageOf(error);
    // With `what` set to "行情" and an error that is not an ApiException, this reads
    // "行情没取到：出错了，请稍后重试".
    auto* text = new VtText(what ? *what + QStringLiteral("没取到：") + message : message, VtTextStyle(14));
    text->setObjectName(QStringLiteral("async-error-text"));
    text->setMaxLines(4);
    l->addWidget(text);
    l->addSpacing(4);

    auto* noteText = new VtText(note.value_or(QStringLiteral("这一下只是没取到，没有改动任何东西 —— 重试就行。")),
                                VtTextStyle(12, 400, VtColor::textMuted));
    noteText->setObjectName(QStringLiteral("async-error-note"));
    l->addWidget(noteText);
    l->addSpacing(12);

    VtButton* button = nullptr;
    if (needsLogin(error)) {
        button = new VtButton(QStringLiteral("去登录"));
        button->setObjectName(QStringLiteral("async-error-login"));
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (loginHandler()) loginHandler()(this);
        });
    } else {
        button = new VtButton(retrying ? QStringLiteral("重试中…") : QStringLiteral("重试"));
        button->setObjectName(QStringLiteral("async-error-retry"));
        // Stays pressable while a retry runs. A retry mostly replaces this card, so it runs
        // once the click is over.
        connect(button, &QAbstractButton::clicked, this, [this, onRetry = std::move(onRetry)] {
            if (onRetry) vtLater(this, onRetry);
        });
    }
    button->setStyleFn(vtTonalButton);
    l->addWidget(button, 0, Qt::AlignLeft);
}

void VtFailureCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const VtDecoration card = vtCard(this);
    vtPaintDecoration(p, QRectF(rect()), card);
}

VtSpinner::VtSpinner(int size, QWidget* parent) : QWidget(parent), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setObjectName(QStringLiteral("vt-spinner"));
}

VtSpinner::~VtSpinner() = default;

void VtSpinner::setStroke(double width) {
    stroke_ = width;
    update();
}

void VtSpinner::showEvent(QShowEvent*) {
    // The timer check keeps a repeated show event from starting a second chain of ticks. With
    // animations off no tick is started and the arc stays still.
    if (!timer_ && vtAnimationsEnabled()) tick();
}

void VtSpinner::hideEvent(QHideEvent*) { timer_.reset(); }

void VtSpinner::tick() {
    // Ten degrees every 16 ms is a full turn in 36 ticks, about 0.58 seconds; from 350 the angle
    // wraps to 0.
    angle_ = std::fmod(angle_ + 10, 360);
    update();
    // This replaces the handle whose callback is running, so a Clock must allow its handle to be
    // destroyed from inside the callback.
    timer_ = appClock().schedule(std::chrono::milliseconds(16), [this] { tick(); });
}

void VtSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the outline, so half the stroke lies outside r. In a 20-pixel square
    // with a stroke of 2, r is 16 wide and the ring ends 1 pixel inside the edge.
    const QRectF r = QRectF(rect()).adjusted(stroke_, stroke_, -stroke_, -stroke_);
    const VtPalette& pal = vtPalette(this);
    p.setPen(QPen(vtWithAlpha(pal.accent, 0.18), stroke_));
    p.drawEllipse(r);
    p.setPen(QPen(pal.accent, stroke_, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so the
    // minus sign turns the arc clockwise: at 90 it starts at six o'clock. The arc spans 100
    // degrees.
    p.drawArc(r, static_cast<int>(-angle_ * 16), 100 * 16);
}

}  // namespace vt
