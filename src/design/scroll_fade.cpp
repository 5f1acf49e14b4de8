/*
 * Lays a gradient over the far edge of a scroll area while there is more to scroll to. The scroll
 * bar's value and range signals and the viewport's resize and layout events all lead to sync(),
 * which decides whether the edge shows and places it. Both axes share this path and differ in the
 * scroll bar read and the side covered.
 */
#include "design/scroll_fade.h"

#include "design/theme.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vt {

namespace {

class FadeEdge final : public QWidget {
public:
    FadeEdge(QWidget* parent, VtColor color, Qt::Orientation axis) : QWidget(parent), color_(color), axis_(axis) {
        setObjectName(QStringLiteral("vt-scroll-fade"));
        // The edge covers live content, so clicks must pass through to what lies below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        vtOnThemeChange(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The role is resolved at each paint, so the repaint on a theme change picks up the new
        // colour.
        const QColor c = vtPalette(this).color(color_);
        QLinearGradient g = axis_ == Qt::Vertical ? QLinearGradient(0, 0, 0, height()) : QLinearGradient(0, 0, width(), 0);
        g.setColorAt(0, vtWithAlpha(c, 0));
        g.setColorAt(1, c);
        p.fillRect(rect(), g);
    }

private:
    VtColor color_;
    Qt::Orientation axis_;
};

}  // namespace

VtScrollFade::VtScrollFade(QAbstractScrollArea* area, VtColor color, double extent, Qt::Orientation axis,
                           QWidget* parent)
    : QWidget(parent), area_(area), axis_(axis), extent_(extent) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(area_);
    // As a child of the viewport, the edge lies over the content and takes no layout space.
    edge_ = new FadeEdge(area_->viewport(), color, axis);
    edge_->hide();
    QScrollBar* bar = axis == Qt::Vertical ? area_->verticalScrollBar() : area_->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &VtScrollFade::sync);
    // Content that grows or shrinks can change what is left to scroll without moving the value.
    connect(bar, &QScrollBar::rangeChanged, this, &VtScrollFade::sync);
    area_->viewport()->installEventFilter(this);
    // No signal reports the state the bar already has, so it is read once here.
    sync();
}

void VtScrollFade::sync() {
    const QScrollBar* bar = axis_ == Qt::Vertical ? area_->verticalScrollBar() : area_->horizontalScrollBar();
    // A remainder of one unit counts as the end: with a maximum of 500, the fade shows at 498 but
    // not at 499.
    const bool more = (bar->maximum() - bar->value()) > 1;
    if (more != more_) {
        more_ = more;
        edge_->setVisible(more_);
    }
    if (more_) {
        // Placed again on each change, because a view that scrolls its viewport with
        // QWidget::scroll shifts the child widgets too.
        placeEdge();
        edge_->raise();
    }
}

void VtScrollFade::placeEdge() {
    const QRect vp = area_->viewport()->rect();
    const int e = static_cast<int>(extent_);
    if (axis_ == Qt::Vertical) {
        // Flush with the bottom: a viewport 300 high and an extent of 24 put the edge at y 276.
        edge_->setGeometry(0, vp.height() - e, vp.width(), e);
    } else {
        edge_->setGeometry(vp.width() - e, 0, e, vp.height());
    }
}

bool VtScrollFade::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        sync();
        placeEdge();
    }
    // The viewport must still handle the event itself, so it is not consumed.
    return false;
}

}  // namespace vt
