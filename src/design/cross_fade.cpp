/*
 * Lays a snapshot over a widget as its child and animates the snapshot's opacity from 1 to 0,
 * uncovering the new look; mouse events pass through, and the overlay deletes itself when the
 * animation finishes.
 */
#include "design/cross_fade.h"

#include "design/modal.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

namespace vt {

namespace {

class CrossFade final : public QWidget {
public:
    CrossFade(QWidget* target, QPixmap before, int ms) : QWidget(target), before_(std::move(before)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(target->rect());
        auto* a = new QVariantAnimation(this);
        a->setStartValue(1.0);
        a->setEndValue(0.0);
        a->setDuration(ms);
        a->setEasingCurve(QEasingCurve::OutCubic);
        connect(a, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            opacity_ = v.toDouble();
            update();
        });
        connect(a, &QVariantAnimation::finished, this, &QObject::deleteLater);
        // A child added to a parent already on screen stays hidden until it is shown.
        show();
        raise();
        a->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(opacity_);
        p.drawPixmap(0, 0, before_);
    }

private:
    QPixmap before_;
    double opacity_ = 1;
};

}  // namespace

void vtCrossFade(QWidget* target, const QPixmap& before, int ms) {
    if (!vtAnimationsEnabled() || !target || !target->isVisible() || before.isNull()) return;
    // The target owns the overlay, so deleting the target during the fade ends it too.
    new CrossFade(target, before, ms);
}

}  // namespace vt
