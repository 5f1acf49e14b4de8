/*
 * Builds one row from an optional back arrow, a title that takes the spare width and a nested row
 * for actions, and paints a line along the bottom edge. Actions go into the nested row, so
 * clearing them leaves the arrow and the title in place.
 */
#include "app/app_bar.h"

#include "app/back_button.h"
#include "app/heading.h"
#include "design/layout.h"
#include "design/theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vt {

VtAppBar::VtAppBar(const QString& title, std::optional<QString> backFallback, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("vt-app-bar"));
    auto* row = new QHBoxLayout(this);
    // The bottom margin is one more than the top, which keeps the children off the pixel row that
    // paintEvent draws on.
    row->setContentsMargins(backFallback ? 8 : 16, 4, 8, 5);
    row->setSpacing(8);
    if (backFallback) row->addWidget(new VtBackButton(*backFallback, std::nullopt, this), 0, Qt::AlignVCenter);
    title_ = new VtHeading(title, VtTextStyle(17, 700), this);
    title_->setObjectName(QStringLiteral("page-title"));
    title_->setWordWrap(false);
    title_->setMaxLines(1);
    title_->setMinimumHeight(44);
    title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The title gives way to the actions and ends in an ellipsis.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title_, 1);
    actions_ = new QHBoxLayout;
    actions_->setContentsMargins(0, 0, 0, 0);
    actions_->setSpacing(8);
    row->addLayout(actions_);
}

void VtAppBar::setTitle(const QString& title) { title_->setText(title); }

QString VtAppBar::title() const { return title_->text(); }

void VtAppBar::addAction(QWidget* action) { actions_->addWidget(action, 0, Qt::AlignVCenter); }

void VtAppBar::clearActions() { vtClearLayout(actions_); }

void VtAppBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(vtPalette(this).border);
    // The last row inside the widget is height() - 1; at height() the line would be clipped away.
    p.drawLine(0, height() - 1, width(), height() - 1);
}

}  // namespace vt
