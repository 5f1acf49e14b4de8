#pragma once
// A run of the app for the review's views against the local training server: stores in
// memory, a scope with main()'s overrides, a signed-in player (or a guest), a window
// that carries the scope for sheets and notices, and short finished games to review.

#include "app/app_scope.h"
#include "core/storage/prefs.h"
#include "core/storage/token_store.h"
#include "design/modal.h"
#include "features/training/data/train_repository.h"
#include "features/training/model/session_view.h"
#include "features/training/state/training_providers.h"
#include "services/api_config_provider.h"
#include "services/auth_controller.h"
#include "services/storage_providers.h"

#include "support/async.h"
#include "support/devserver.h"
#include "support/memory_platform.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace vt::test {

class ReviewEnv {
public:
    explicit ReviewEnv(bool signedIn = true) {
        server().reset();
        // Short games keep the tests quick: 40 bars in all, 20 shown at the start.
        server().request("POST", "/__dev/game-shape", R"({"total_bars": 40, "warmup_bars": 60, "context_bars": 20})");
        prefs = await(Prefs::open());
        tokens = std::make_shared<TokenStore>();
        await(tokens->load());
        scope.overrideWith(prefsProvider, prefs);
        scope.overrideWith(tokenStoreProvider, tokens);
        scope.overrideWith(apiConfigProvider, ApiConfig{server().baseUrl()});
        if (signedIn) signIn();
        window.resize(1000, 800);
        vtAttachScope(&window, &scope);
        window.show();
    }
    ~ReviewEnv() {
        if (auto* stack = VtModalStack::find(&window))
            while (auto* top = stack->top()) top->close();
        drainEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        server().request("DELETE", "/__dev/game-shape");
        server().clearFaults();
    }

    static DevServer& server() { return DevServer::shared(); }

    void signIn() {
        const auto t = server().issueToken("reviewer");
        user = t.userId;
        token = t.token;
        await(scope.notifier(authControllerProvider)
                  .signIn(QString::fromStdString(t.token), std::nullopt, QString::fromStdString(t.refreshToken)));
    }

    std::shared_ptr<TrainRepository> repo() { return scope.read(trainRepositoryProvider); }

    // A finished game with one round trip.
    SessionView finishedGame() {
        auto r = repo();
        OpenOptions options;
        options.parkActive = true;
        SessionView v = await(r->open(QStringLiteral("blind_a"), false, options));
        const QString id = v.sessionId;
        await(r->step(id, 2));
        await(r->order(id, OrderRequest{TradeSide::buy, std::nullopt, 0.5, std::nullopt}));
        await(r->step(id, 5));
        await(r->order(id, OrderRequest{TradeSide::sell, std::nullopt, 1.0, std::nullopt}));
        v = await(r->step(id, 40));
        return await(r->finish(id));
    }

    // The game as the server holds it now.
    nlohmann::ordered_json serverGame(const QString& id) {
        return server().apiData("GET", "/api/train/sessions/" + id.toStdString(), nullptr,
                                DevServer::bearerHeader(token));
    }
    static std::string apiPath(const QString& id, const std::string& tail = {}) {
        return "/api/train/sessions/" + id.toStdString() + tail;
    }
    static int count(const QString& id, const std::string& tail) {
        return server().requestCount("/vt" + apiPath(id, tail));
    }
    // The next request on the path answers `status` with `body`.
    static void fault(const std::string& method, const std::string& path, int status, const nlohmann::ordered_json& body,
                      int times = 1) {
        server().addFault({{"path", path}, {"method", method}, {"count", times}, {"status", status}, {"body", body}});
    }

    test::MemoryPlatform platform;
    std::shared_ptr<Prefs> prefs;
    std::shared_ptr<TokenStore> tokens;
    state::Scope scope;
    QWidget window;
    std::string user;
    std::string token;
};

}  // namespace vt::test
