/*
 * Wraps the embedded login column in a scrollable, rounded surface and runs it inside a modal
 * route. Size flows outward: the column's layout is measured for a given width, and a layout
 * request on the column makes the dialog announce a new size. From its first show with a scope the
 * dialog watches the sign-in state and closes its route on authentication, by the same path as the
 * close button. The coroutines at the end open the dialog and wait on its route, one of them only
 * when the preferences hold a parked login.
 */
#include "features/auth/ui/login_dialog.h"

#include "app/app_scope.h"
#include "design/button.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/modal.h"
#include "design/text.h"
#include "features/auth/ui/login_body.h"
#include "services/auth_controller.h"
#include "services/storage_providers.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vt {

namespace {
constexpr int kPadding = 24;
}  // namespace

LoginDialog::LoginDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("login-dialog"));
    inner_ = new QWidget;
    auto* il = new QVBoxLayout(inner_);
    il->setContentsMargins(kPadding, 16, kPadding, kPadding);
    il->setSpacing(0);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* title = new VtText(QStringLiteral("微信扫码登录"), VtTextStyle(17, 700));
    title->setObjectName(QStringLiteral("login-dialog-title"));
    titleRow->addWidget(title, 1, Qt::AlignVCenter);
    auto* closeButton = new VtIconButton(icons::close, QStringLiteral("关闭"));
    closeButton->setObjectName(QStringLiteral("login-dialog-close"));
    closeButton->setIconSize(20);
    connect(closeButton, &QAbstractButton::clicked, this, &LoginDialog::dismiss);
    titleRow->addWidget(closeButton, 0, Qt::AlignVCenter);
    il->addLayout(titleRow);
    il->addSpacing(4);
    auto* lead = new VtText(QStringLiteral("登录后才会保存你的练习记录、复盘与画像；不登录也能一直练。"),
                            VtTextStyle(12, 400, VtColor::textMuted));
    lead->setObjectName(QStringLiteral("login-dialog-lead"));
    il->addWidget(lead);
    il->addSpacing(16);
    body_ = new LoginBody(true, std::nullopt);
    il->addWidget(body_);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The column follows the viewport's width, so its texts wrap and the horizontal bar can stay
    // off; extra height is scrolled.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(inner_);
    // The dialog paints its own rounded surface behind the scrolled column.
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget switches the widget's background filling on, so this has to come
    // after it.
    inner_->setAutoFillBackground(false);
    inner_->installEventFilter(this);
    auto* l = new QVBoxLayout(this);
    // Keeps the content off the painted border. These margins are the 2 pixels that heightForWidth
    // takes off and adds back.
    l->setContentsMargins(1, 1, 1, 1);
    l->addWidget(scroll);
    vtOnThemeChange(this, [this] { update(); });
}

LoginDialog::~LoginDialog() = default;

// An offered width of 500 is cut to 380, leaving 378 for the column. A column 400 high gives 402,
// while one 700 high is capped at 560 and scrolls.
int LoginDialog::heightForWidth(int width) const {
    const int innerWidth = std::min(width, kMaxWidth) - 2;
    return std::min(vtLayoutHeight(inner_->layout(), innerWidth) + 2, kMaxHeight);
}

QSize LoginDialog::sizeHint() const { return QSize(kMaxWidth, heightForWidth(kMaxWidth)); }

bool LoginDialog::eventFilter(QObject* watched, QEvent* event) {
    // The column changed height with the phase: the dialog's own hint follows it.
    if (watched == inner_ && event->type() == QEvent::LayoutRequest) updateGeometry();
    // The event is passed on, so the column's own layout still handles it.
    return QWidget::eventFilter(watched, event);
}

void LoginDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    const double r = vtOf(this).brMd();
    p.setBrush(pal.surface);
    p.setPen(QPen(pal.border, 1));
    // The half-pixel inset centres the 1-pixel pen within the outermost pixels, which keeps the
    // border from being cut at the edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

void LoginDialog::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // One watch is enough for repeated shows; if no scope was found, the next show tries again.
    if (auth_.active()) return;
    if (auto* scope = vtScopeOf(this)) {
        auth_ = scope->watch(authControllerProvider, [this](const AuthState& next) {
            if (next.status == AuthStatus::authenticated) dismiss();
        });
    }
}

void LoginDialog::dismiss() {
    // The close button and the sign-in watch can both get here, so a route that is already closing
    // is left alone.
    if (auto* route = VtModalRoute::of(this); route && !route->isClosing()) route->close();
}

VtModalRoute* openLoginDialog(QWidget* context) {
    return VtModalRoute::open(context, VtModalKind::dialog, new LoginDialog, true);
}

QCoro::Task<> showLoginDialog(QWidget* context) {
    // The route pointer serves only to get this handle, which the coroutine keeps in its own frame
    // while it waits.
    auto pending = openLoginDialog(context)->pending();
    co_await pending.wait();
}

// Reads the two keys without changing them. No step suspends between the checks and the opening of
// the dialog, so what they found still holds at that point.
QCoro::Task<> maybeResumeLogin(QWidget* context, state::Scope* scope) {
    if (!context || !scope) co_return;
    const auto prefs = scope->read(prefsProvider);
    // A missing key compares unequal to "1" and ends the coroutine just as any other value does.
    if (!prefs || prefs->getString(QStringLiteral("vt.pending_login_redirect")) != QStringLiteral("1")) co_return;
    const auto ticket = prefs->getString(QStringLiteral("vt.pending_login_ticket"));
    if (!ticket || ticket->isEmpty()) co_return;
    if (scope->read(authControllerProvider).status == AuthStatus::authenticated) co_return;
    if (!context->isVisible()) co_return;
    co_await showLoginDialog(context);
}

}  // namespace vt
