#pragma once
// The app on its own window against the local training server, for the lobby and history
// screens: a signed-in player or a guest, games played through the repository.

#include "app/app_root.h"
#include "app/router/router.h"
#include "app/router/router_provider.h"
#include "core/net/failure_policy.h"
#include "core/storage/prefs.h"
#include "services/storage_providers.h"
#include "core/storage/token_store.h"
#include "design/modal.h"
#include "design/notice.h"
#include "design/text.h"
#include "services/auth_controller.h"
#include "features/training/data/train_repository.h"
#include "features/training/model/session_view.h"
#include "features/training/state/training_providers.h"
#include "features/lobby/ui/history_page.h"
#include "features/lobby/ui/lobby_page.h"
#include "services/api_config_provider.h"
#include "state/state.h"

#include "support/async.h"
#include "support/devserver.h"
#include "support/memory_platform.h"

#include <QAbstractButton>
#include <QTest>
#include <QVBoxLayout>

namespace vt::test {

struct LobbyApp {
    MemoryPlatform platform;
    std::shared_ptr<Prefs> prefs;
    std::shared_ptr<TokenStore> tokens = std::make_shared<TokenStore>();
    std::shared_ptr<state::Scope> scope = std::make_shared<state::Scope>();
    QWidget window;

    explicit LobbyApp(int width = 1280, int height = 800) {
        DevServer& server = DevServer::shared();
        server.reset();
        server.request("POST", "/__dev/game-shape", R"({"total_bars": 12, "warmup_bars": 40, "context_bars": 6})");
        prefs = await(Prefs::open());
        await(tokens->load());
        scope->overrideWith(prefsProvider, prefs);
        scope->overrideWith(tokenStoreProvider, tokens);
        scope->overrideWith(routeTableProvider, routes());
        scope->overrideWith(apiConfigProvider, ApiConfig{server.baseUrl()});
        scope->setRetry(vtRetryPolicy);
        vtSetAnimationsEnabled(false);
        auto* l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new VtAppRoot(scope, &window));
        window.resize(width, height);
        window.show();
    }
    ~LobbyApp() {
        delete window.layout();
        for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete w;
        drainEvents();
        // The client goes now and its connections close before the next test's first
        // blocking call, which would otherwise wait for a server worker held by them.
        scope.reset();
        drainEvents();
        DevServer::shared().clearFaults();
        DevServer::shared().request("DELETE", "/__dev/game-shape");
        vtSetAnimationsEnabled(true);
    }

    // The lobby's own pages; every page they lead to stands in as an empty page.
    static std::shared_ptr<const VtRouteTable> routes() {
        auto table = std::make_shared<VtRouteTable>();
        table->routes.push_back({QStringLiteral("/practice"), [](const VtRouteMatch&) -> QWidget* { return new LobbyPage; }});
        table->routes.push_back({QStringLiteral("/history"), [](const VtRouteMatch&) -> QWidget* { return new HistoryPage; }});
        for (const char* path : {"/", "/training", "/review", "/backtest", "/login", "/strategy"}) {
            table->routes.push_back({QString::fromLatin1(path), [](const VtRouteMatch& m) -> QWidget* {
                                         auto* page = new QWidget;
                                         page->setObjectName(QStringLiteral("page:") + m.path);
                                         return page;
                                     }});
        }
        table->notFound = [](const VtRouteMatch&) -> QWidget* { return new QWidget; };
        return table;
    }

    VtRouter& router() { return *scope->read(routerProvider); }
    std::shared_ptr<TrainRepository> repo() { return scope->read(trainRepositoryProvider); }
    int requests(const std::string& path) { return DevServer::shared().requestCount(path); }

    void signIn(const std::string& user = "lobby-player") {
        const auto t = DevServer::shared().issueToken(user);
        await(scope->notifier(authControllerProvider)
                  .signIn(QString::fromStdString(t.token), std::nullopt, QString::fromStdString(t.refreshToken)));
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

    static OpenOptions parked() {
        OpenOptions o;
        o.parkActive = true;
        return o;
    }

    template <class T = QWidget>
    T* find(const QString& name) { return window.findChild<T*>(name); }
    bool waitFor(const QString& name) { return spinUntil([&] { return find(name) != nullptr; }); }
    // The dialog or sheet on top, if any.
    QWidget* modal() {
        auto* stack = VtModalStack::find(&window);
        return stack && stack->top() ? stack->top()->content() : nullptr;
    }
    QString notice() {
        QWidget* n = currentVtNotice(&window);
        auto* text = n ? n->findChild<VtText*>(QStringLiteral("vt-notice-text")) : nullptr;
        return text ? text->text() : QString();
    }
    void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
};

}  // namespace vt::test
