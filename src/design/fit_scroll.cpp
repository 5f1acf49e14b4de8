/*
 * Reports the height its body needs at a given width and asks for a new layout when the body's
 * content changes. The size methods read the body, so setBody() has to come before them.
 */
#include "design/fit_scroll.h"

#include <QEvent>
#include <QScrollBar>

namespace vt {

VtFitScroll::VtFitScroll(QWidget* parent) : QScrollArea(parent) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
}

void VtFitScroll::setBody(QWidget* body) {
    setWidget(body);
    // A scroll area fills its widget with the window colour; the dialog's own shows through.
    body->setAutoFillBackground(false);
    body->installEventFilter(this);
}

QSize VtFitScroll::sizeHint() const {
    return QSize(widget()->sizeHint().width(), heightForWidth(widget()->sizeHint().width()));
}

// At 400 wide with a bar of 12, the body is measured at 388.
int VtFitScroll::heightForWidth(int w) const { return widget()->heightForWidth(w - verticalScrollBar()->sizeHint().width()); }

bool VtFitScroll::eventFilter(QObject* watched, QEvent* e) {
    // Qt posts LayoutRequest to the body when its layout is invalidated; filtering it here passes
    // the news outwards.
    if (watched == widget() && e->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, e);
}

}  // namespace vt
