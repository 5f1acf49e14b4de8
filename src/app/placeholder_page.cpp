/*
 * Lays out a page with a header row above an initially empty column, all inside one scroll area.
 * The header gets a back arrow only when a fallback location is given. Subclasses fill the column
 * through addBody() after this constructor has run, because it creates the layout they add to.
 */
#include "app/placeholder_page.h"

#include "app/back_button.h"
#include "app/heading.h"
#include "design/layout.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vt {

VtPlaceholderPage::VtPlaceholderPage(const QString& title, std::optional<QString> backFallback, QWidget* parent)
    : QWidget(parent), title_(title) {
    auto* column = new QWidget;
    auto* cl = new QVBoxLayout(column);
    cl->setContentsMargins(0, 20, 0, 24);
    cl->setSpacing(16);
    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    if (backFallback) {
        auto* back = new VtBackButton(*backFallback, 20.0);
        header->addWidget(back);
        header->addSpacing(4);
    }
    auto* heading = new VtHeading(title, VtTextStyle(21, 600));
    heading->setObjectName(QStringLiteral("page-title"));
    heading->setWordWrap(false);
    header->addWidget(heading, 1, Qt::AlignVCenter);
    cl->addLayout(header);
    body_ = new QVBoxLayout;
    body_->setSpacing(12);
    cl->addLayout(body_);

    auto* frame = new VtPageFrame(column, 1200, Qt::AlignTop | Qt::AlignHCenter);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(frame);
    scroll->viewport()->setAutoFillBackground(false);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(scroll);
}

// Widgets stack in call order at their own width, not stretched across the page, and the widget
// holding the layout becomes their parent.
void VtPlaceholderPage::addBody(QWidget* w) { body_->addWidget(w, 0, Qt::AlignLeft); }

}  // namespace vt
