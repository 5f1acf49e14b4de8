/*
 * Lays out the full login page: a bar with back button and title, and below it the login column
 * with its card, inside a scroll area. The source location is used twice, by the back button here
 * and by the body for its sentence and skip button.
 */
#include "features/auth/ui/login_page.h"

#include "app/heading.h"
#include "app/router/router.h"
#include "design/button.h"
#include "design/icons.h"
#include "design/layout.h"
#include "features/auth/ui/login_body.h"
#include "features/auth/ui/login_from_line.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vt {

LoginPage::LoginPage(std::optional<QString> from, QWidget* parent) : QWidget(parent), from_(std::move(from)) {
    setObjectName(QStringLiteral("login-page"));

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("login-app-bar"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 12, 16, 4);
    barLayout->setSpacing(4);
    auto* back = new VtIconButton(icons::arrowBack, QStringLiteral("返回"));
    back->setObjectName(QStringLiteral("login-back"));
    back->setIconSize(22);
    connect(back, &QAbstractButton::clicked, this, [this] {
        // The target is worked out from the source location, not taken from the history: "/learn"
        // leads back there, "/history" leads to "/".
        if (auto* r = VtRouter::of(this)) r->replace(loginBackTarget(from_));
    });
    barLayout->addWidget(back);
    auto* title = new VtHeading(QStringLiteral("登录"), VtTextStyle(17, 600));
    title->setObjectName(QStringLiteral("page-title"));
    title->setWordWrap(false);
    barLayout->addWidget(title, 1, Qt::AlignVCenter);

    // Copied, not moved, because the back button still reads from_ on a later click.
    body_ = new LoginBody(false, from_);
    auto* column = new QWidget;
    auto* cl = new QVBoxLayout(column);
    cl->setContentsMargins(0, 16, 0, 32);
    cl->addWidget(body_);
    auto* frame = new VtPageFrame(column, 900, Qt::AlignTop | Qt::AlignHCenter);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("login-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's width, so the body gets the resize events that drive
    // its stacking.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(frame);
    scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget, which turns background filling on.
    frame->setAutoFillBackground(false);

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(bar);
    // The stretch gives the scroll area all remaining height, and the bar above stays in place
    // while the content scrolls.
    l->addWidget(scroll, 1);
}

}  // namespace vt
