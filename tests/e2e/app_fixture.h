#pragma once
// The app as main() builds it, on a window of its own, talking to the shared local
// training server: the fixture of the end-to-end tests.

#include "app/app_scope.h"
#include "app_routes.h"
#include "design/modal.h"
#include "design/notice.h"
#include "features/training/state/session_controller.h"
#include "features/training/ui/training_page.h"

#include "support/app_window.h"
#include "support/async.h"

#include <QTest>

#include <optional>

namespace vt::test {

// The app as main() builds it, on its own window, talking to the local server.
struct App : AppWindow {
    // guestId: the guest the games are drawn for; the server draws from it, so a fixed one
    // gives the same stretch on every run.
    explicit App(const nlohmann::ordered_json& shape, std::optional<QString> guestId = std::nullopt)
        : AppWindow(vtAppRouteTable(), shape.dump(), storedGuest(guestId)) {
        show(1280, 800);
    }

    static QVariantMap storedGuest(const std::optional<QString>& guestId) {
        QVariantMap stored;
        if (guestId) stored.insert(QStringLiteral("vt.guest_id"), *guestId);
        return stored;
    }

    TrainingPage* page() { return qobject_cast<TrainingPage*>(router().currentPage()); }
    const SessionUiState& game() { return scope->notifier(sessionControllerProvider).state(); }
    // Waits until the game answered the last action and the screen has heard of it (the
    // page hears of a new state on the next turn).
    bool settled() {
        const bool done = spinUntil([this] { return game().view && !game().busy; });
        scope->flush();
        drainEvents();
        return done;
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&window, static_cast<Qt::Key>(k), mods); }
    // The sheet or dialog on top of the page, if any.
    QWidget* sheet() {
        auto* stack = VtModalStack::find(&window);
        return stack && stack->top() ? stack->top()->content() : nullptr;
    }
    QWidget* revealSheet() {
        QWidget* top = sheet();
        return top ? top->findChild<QWidget*>(QStringLiteral("reveal-sheet")) : nullptr;
    }
};

}  // namespace vt::test
