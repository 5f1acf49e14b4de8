#pragma once
// The app on its own window against the local training server, for the home page and
// the wallet: a guest or a signed-in player, games played through the repository, and
// other players on the server when a test asks for them.

#include "app/app_root.h"
#include "app/router/router.h"
#include "app/router/router_provider.h"
#include "core/net/failure_policy.h"
#include "core/storage/prefs.h"
#include "core/storage/token_store.h"
#include "design/modal.h"
#include "design/text.h"
#include "features/home/ui/home_page.h"
#include "features/home/ui/wallet_page.h"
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

#include <QAbstractButton>
#include <QTest>
#include <QVBoxLayout>

namespace vt::test {

struct HomeApp {
    MemoryPlatform platform;
    std::shared_ptr<Prefs> prefs;
    std::shared_ptr<TokenStore> tokens = std::make_shared<TokenStore>();
    std::shared_ptr<state::Scope> scope = std::make_shared<state::Scope>();
    QWidget window;

    explicit HomeApp(int width = 1280, int height = 800, const QVariantMap& stored = {}) {
        DevServer& server = DevServer::shared();
        server.reset();
        server.request("POST", "/__dev/game-shape", R"({"total_bars": 12, "warmup_bars": 40, "context_bars": 6})");
        platform.prefs = stored;
        prefs = await(Prefs::open());
        await(tokens->load());
        scope->overrideWith(prefsProvider, prefs);
        scope->overrideWith(tokenStoreProvider, tokens);
        scope->overrideWith(routeTableProvider, routes());
        scope->overrideWith(apiConfigProvider, ApiConfig{server.baseUrl()});
        scope->setRetry(vtRetryPolicy);
        vtSetAnimationsEnabled(false);
        window.resize(width, height);
    }
    ~HomeApp() {
        delete window.layout();
        for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete w;
        drainEvents();
        scope.reset();
        drainEvents();
        DevServer::shared().clearFaults();
        DevServer::shared().request("DELETE", "/__dev/game-shape");
        vtSetAnimationsEnabled(true);
    }

    // Shows the app at "/".
    void open() {
        auto* l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new VtAppRoot(scope, &window));
        window.show();
    }

    // The home page and the wallet; every page they lead to stands in as an empty page.
    static std::shared_ptr<const VtRouteTable> routes() {
        auto table = std::make_shared<VtRouteTable>();
        table->routes.push_back({QStringLiteral("/"), [](const VtRouteMatch&) -> QWidget* { return new HomePage; }});
        table->routes.push_back({QStringLiteral("/wallet"), [](const VtRouteMatch&) -> QWidget* { return new WalletPage; }});
        for (const char* path : {"/training", "/review", "/backtest", "/login", "/strategy", "/history", "/practice", "/profile",
                                 "/learn", "/learn/:key"}) {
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

    void signIn(const std::string& user = "home-player") {
        const auto t = DevServer::shared().issueToken(user);
        await(scope->notifier(authControllerProvider)
                  .signIn(QString::fromStdString(t.token), std::nullopt, QString::fromStdString(t.refreshToken)));
    }
    // A game played to its end with one purchase.
    QString finished(const QString& mode = QStringLiteral("blind_a")) {
        OpenOptions o;
        o.parkActive = true;
        auto v = await(repo()->open(mode, false, o));
        OrderRequest buy;
        buy.side = TradeSide::buy;
        buy.pct = 0.5;
        v = await(repo()->order(v.sessionId, buy));
        v = await(repo()->step(v.sessionId, 50));
        if (!v.isFinished()) v = await(repo()->finish(v.sessionId));
        return v.sessionId;
    }
    QString running(const QString& mode = QStringLiteral("blind_a")) {
        OpenOptions o;
        o.parkActive = true;
        return await(repo()->open(mode, false, o)).sessionId;
    }
    // Other players, each with `games` finished games and today's daily question.
    static void crowd(int players, int games) {
        DevServer::shared().request("POST", "/__dev/crowd",
                                    QStringLiteral(R"({"players": %1, "games": %2, "daily": true})").arg(players).arg(games).toStdString());
    }
    // The next requests of the profile answer with this profile.
    static void serveProfile(const char* profile, int count = 20) {
        DevServer::shared().addFault({{"path", "/api/train/profile"},
                                      {"count", count},
                                      {"status", 200},
                                      {"body", {{"success", true}, {"data", nlohmann::ordered_json::parse(profile)}}}});
    }

    template <class T = QWidget>
    T* find(const QString& name) { return window.findChild<T*>(name); }
    bool shown(const QString& name) {
        auto* w = find(name);
        return w && w->isVisibleTo(&window);
    }
    bool waitFor(const QString& name) { return spinUntil([&] { return shown(name); }); }
    // The shown one of that name (a replaced view lingers until it is deleted).
    QString text(const QString& name) {
        const auto all = window.findChildren<VtText*>(name);
        for (VtText* t : all)
            if (t->isVisibleTo(&window)) return t->text();
        return all.isEmpty() ? QStringLiteral("<missing %1>").arg(name) : all.first()->text();
    }
    QWidget* modal() {
        auto* stack = VtModalStack::find(&window);
        return stack && stack->top() ? stack->top()->content() : nullptr;
    }
    void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    void click(const QString& name) { click(find(name)); }
};

}  // namespace vt::test

// Readable failures for texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']'; }
