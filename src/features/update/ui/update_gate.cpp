/*
 * Waits for the page's first show event, then on a later turn of the event loop finds the page's
 * scope, watches the update state and asks for the start-up check. The first available update is
 * stored and offered from a second zero timer.
 */
#include "features/update/ui/update_gate.h"

#include "app/app_scope.h"
#include "features/update/state/update_controller.h"
#include "features/update/ui/update_dialog.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace vt {

UpdateGate* UpdateGate::attach(QWidget* page) { return new UpdateGate(page); }

UpdateGate::UpdateGate(QWidget* page) : QObject(page), page_(page) {
    setObjectName(QStringLiteral("update-gate"));
    page->installEventFilter(this);
}

bool UpdateGate::eventFilter(QObject* watched, QEvent* event) {
    // The page finds its scope only once it sits in a window and is shown.
    if (watched == page_ && event->type() == QEvent::Show && !started_) {
        started_ = true;
        QTimer::singleShot(0, this, [this] { start(); });
    }
    return QObject::eventFilter(watched, event);
}

void UpdateGate::start() {
    state::Scope* scope = page_ ? vtScopeOf(page_) : nullptr;
    if (!scope) return;
    // The watch comes before checkOnStart so that a result set during that call is seen.
    watch_ = scope->watch(updateControllerProvider, [this](const UpdateState& next) {
        if (shown_ || !std::holds_alternative<UpdateAvailable>(next)) return;
        shown_ = true;
        offered_ = std::get<UpdateAvailable>(next);
        QTimer::singleShot(0, this, [this] { offer(); });
    });
    scope->notifier(updateControllerProvider).checkOnStart();
}

void UpdateGate::offer() {
    // The page may have been hidden since the timer was set.
    if (!page_ || !page_->isVisible() || !offered_) return;
    showUpdateDialog(page_, *offered_);
}

}  // namespace vt
