#pragma once
// The app as main() builds it, on a window of its own, talking to the shared local
// training server: the fixture of the end-to-end tests.

#include "app/app_root.h"
#include "app/app_scope.h"
#include "app/router/router.h"
#include "app/router/router_provider.h"
#include "app_routes.h"
#include "core/net/failure_policy.h"
#include "core/storage/prefs.h"
#include "core/storage/token_store.h"
#include "design/modal.h"
#include "design/notice.h"
#include "features/training/state/session_controller.h"
#include "features/training/ui/training_page.h"
#include "services/api_config_provider.h"
#include "services/storage_providers.h"
#include "state/state.h"

#include "support/async.h"
#include "support/devserver.h"
#include "support/memory_platform.h"

#include <QTest>
#include <QVBoxLayout>

#include <optional>

namespace vt::test {

// The app as main() builds it, on its own window, talking to the local server.
struct App {
    MemoryPlatform platform;
    std::shared_ptr<Prefs> prefs;
    std::shared_ptr<TokenStore> tokens = std::make_shared<TokenStore>();
    std::shared_ptr<state::Scope> scope = std::make_shared<state::Scope>();
    QWidget window;

    // guestId: the guest the games are drawn for; the server draws from it, so a fixed one
    // gives the same stretch on every run.
    explicit App(const nlohmann::ordered_json& shape, std::optional<QString> guestId = std::nullopt) {
        DevServer& server = DevServer::shared();
        server.reset();
        server.request("POST", "/__dev/game-shape", shape.dump());
        if (guestId) platform.prefs.insert(QStringLiteral("vt.guest_id"), *guestId);
        prefs = await(Prefs::open());
        await(tokens->load());
        scope->overrideWith(prefsProvider, prefs);
        scope->overrideWith(tokenStoreProvider, tokens);
        scope->overrideWith(routeTableProvider, vtAppRouteTable());
        scope->overrideWith(apiConfigProvider, ApiConfig{server.baseUrl()});
        scope->setRetry(vtRetryPolicy);
        vtSetAnimationsEnabled(false);
        auto* l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new VtAppRoot(scope, &window));
        window.resize(1280, 800);
        window.show();
    }
    ~App() {
        delete window.layout();
        for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete w;
        drainEvents();
        // The app's connections close now: the server has few workers, and a connection
        // held open keeps a blocking control call of the next test waiting.
        scope.reset();
        // Pages the router still held answer their waiters from the event loop: let them.
        drainEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DevServer::shared().request("DELETE", "/__dev/game-shape");
        vtSetAnimationsEnabled(true);
    }

    VtRouter& router() { return *scope->read(routerProvider); }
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
    int requests(const std::string& path) { return DevServer::shared().requestCount(path); }
};

}  // namespace vt::test
