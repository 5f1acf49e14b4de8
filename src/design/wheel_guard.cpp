#include "design/wheel_guard.h"

#include <QEvent>
#include <QWidget>

namespace vt {

namespace {

class WheelGuard final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Wheel) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (w->hasFocus()) return false;
        // Ignored, so that it goes on to the scrolling page.
        e->ignore();
        return true;
    }
};

WheelGuard& guard() {
    static WheelGuard* one = new WheelGuard;
    return *one;
}

}  // namespace

void vtGuardWheel(QWidget* control) {
    // Not Qt::WheelFocus: the wheel itself must not hand the control the focus.
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(&guard());
}

}  // namespace vt
