#pragma once
// The app's root on a window of its own, talking to the shared local training server: the
// base of the screen tests' fixtures. Header-only: only test programs that link the whole
// app include it.

#include "app/app_root.h"
#include "app/router/router.h"
#include "app/router/router_provider.h"
#include "core/net/failure_policy.h"
#include "core/storage/prefs.h"
#include "core/storage/token_store.h"
#include "design/modal.h"
#include "features/training/data/train_repository.h"
#include "features/training/model/session_view.h"
#include "features/training/state/training_providers.h"
#include "services/api_config_provider.h"
#include "services/auth_controller.h"
#include "services/storage_providers.h"
#include "state/state.h"

#include "support/async.h"
#include "support/devserver.h"
#include "support/memory_platform.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vt::test {

struct AppWindow {
    MemoryPlatform platform;
    std::shared_ptr<Prefs> prefs;
    std::shared_ptr<TokenStore> tokens = std::make_shared<TokenStore>();
    std::shared_ptr<state::Scope> scope = std::make_shared<state::Scope>();
    QWidget window;

    // shape: the stretch the server draws games from (JSON), if not its own; stored: what
    // the preferences hold when the app starts.
    AppWindow(std::shared_ptr<const VtRouteTable> routes, std::optional<std::string> shape = std::nullopt,
              const QVariantMap& stored = {})
        : shaped_(shape.has_value()) {
        DevServer& server = DevServer::shared();
        server.reset();
        if (shape) server.request("POST", "/__dev/game-shape", *shape);
        platform.prefs = stored;
        prefs = await(Prefs::open());
        await(tokens->load());
        scope->overrideWith(prefsProvider, prefs);
        scope->overrideWith(tokenStoreProvider, tokens);
        scope->overrideWith(routeTableProvider, std::move(routes));
        scope->overrideWith(apiConfigProvider, ApiConfig{server.baseUrl()});
        scope->setRetry(vtRetryPolicy);
        vtSetAnimationsEnabled(false);
    }
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;
    ~AppWindow() { close(); }

    // Takes the app down; a fixture that must tell the server something after that calls it
    // first, and the second call does nothing.
    void close() {
        if (closed_) return;
        closed_ = true;
        delete window.layout();
        for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete w;
        drainEvents();
        // The app's connections close now: the server has few workers, and a connection held
        // open keeps a blocking control call of the next test waiting.
        scope.reset();
        // Pages the router still held answer their waiters from the event loop: let them.
        drainEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DevServer::shared().clearFaults();
        if (shaped_) DevServer::shared().request("DELETE", "/__dev/game-shape");
        vtSetAnimationsEnabled(true);
    }

    // Puts the app's root in the window and shows it.
    void show(int width = 1280, int height = 800) {
        auto* l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new VtAppRoot(scope, &window));
        window.resize(width, height);
        window.show();
    }

    VtRouter& router() { return *scope->read(routerProvider); }
    std::shared_ptr<TrainRepository> repo() { return scope->read(trainRepositoryProvider); }
    static int requests(const std::string& path) { return DevServer::shared().requestCount(path); }

    DevServer::Tokens signIn(const std::string& user) {
        auto t = DevServer::shared().issueToken(user);
        await(scope->notifier(authControllerProvider)
                  .signIn(QString::fromStdString(t.token), std::nullopt, QString::fromStdString(t.refreshToken)));
        return t;
    }

    // Games are opened beside one another, each left running when the next starts.
    static OpenOptions parked() {
        OpenOptions o;
        o.parkActive = true;
        return o;
    }
    // A game played to its end in the mode, with one purchase unless `idle`.
    QString finished(const QString& mode, bool idle = false) {
        auto v = await(repo()->open(mode, false, parked()));
        if (!idle) {
            OrderRequest buy;
            buy.side = TradeSide::buy;
            buy.pct = 0.5;
            v = await(repo()->order(v.sessionId, buy));
        }
        v = await(repo()->step(v.sessionId, 50));
        if (!v.isFinished()) v = await(repo()->finish(v.sessionId));
        return v.sessionId;
    }
    QString running(const QString& mode) { return await(repo()->open(mode, false, parked())).sessionId; }

    // The pages under test; every other path named stands in as an empty page called
    // "page:<path>", so a test sees where a link led.
    static std::shared_ptr<const VtRouteTable> routesOf(std::vector<std::pair<QString, VtPageBuilder>> pages,
                                                        std::initializer_list<const char*> standIns) {
        auto table = std::make_shared<VtRouteTable>();
        for (auto& [path, build] : pages) table->routes.push_back({path, std::move(build)});
        for (const char* path : standIns) {
            table->routes.push_back({QString::fromLatin1(path), [](const VtRouteMatch& m) -> QWidget* {
                                         auto* page = new QWidget;
                                         page->setObjectName(QStringLiteral("page:") + m.path);
                                         return page;
                                     }});
        }
        table->notFound = [](const VtRouteMatch&) -> QWidget* { return new QWidget; };
        return table;
    }

private:
    bool shaped_;
    bool closed_ = false;
};

}  // namespace vt::test
