/*
 * Builds a page that is one column of an icon and title row, a muted line and a button, set in a
 * scroll area that fills the widget. Nothing here depends on the location that failed to match.
 * The button is the only way to act: it finds the router through the page's window and makes "/"
 * the whole stack.
 */
#include "app/not_found_page.h"

#include "app/router/router.h"
#include "design/button.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/styles.h"
#include "design/text.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vt {

VtNotFoundPage::VtNotFoundPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("not-found-page"));
    auto* column = new QWidget;
    auto* cl = new QVBoxLayout(column);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new VtIcon(icons::searchOff, 22, VtColor::textMuted));
    auto* title = new VtText(QStringLiteral("页面不存在"), VtTextStyle(17, 600));
    title->setObjectName(QStringLiteral("not-found-title"));
    titleRow->addWidget(title, 1);
    cl->addLayout(titleRow);
    cl->addSpacing(12);

    auto* body = new VtText(QStringLiteral("这个地址不对，或者这一页已经不在了。"), VtTextStyle(14, 400, VtColor::textMuted));
    body->setObjectName(QStringLiteral("not-found-body"));
    cl->addWidget(body);
    cl->addSpacing(24);

    auto* home = new VtButton(QStringLiteral("回首页"));
    home->setObjectName(QStringLiteral("not-found-home"));
    home->setStyleFn([](const QWidget* c) { return vtFocusButton(c).merge(vtTapTarget(c)); });
    // The router is looked up at click time, when the page already sits in its window; without an
    // attached router the click does nothing. go() releases this page with deleteLater(), so the
    // page outlives its own handler.
    connect(home, &QAbstractButton::clicked, this, [this] {
        if (auto* r = VtRouter::of(this)) r->go(QStringLiteral("/"));
    });
    cl->addWidget(home, 0, Qt::AlignLeft);

    auto* frame = new VtPageFrame(column, 900, Qt::AlignTop | Qt::AlignHCenter, QMargins(24, 24, 24, 24));
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(frame);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns the widget's background fill on, so this has to come after
    // it.
    frame->setAutoFillBackground(false);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(scroll);
}

}  // namespace vt
