#pragma once
// The update, download and community screens in a window of the test's own: a manual
// clock, the in-memory platform with a scripted self-updater channel, preferences, and
// the app's client on the local training server.

#include "app/app_scope.h"
#include "core/net/api_client.h"
#include "core/storage/token_store.h"
#include "services/storage_providers.h"
#include "design/modal.h"
#include "design/notice.h"
#include "design/text.h"
#include "design/theme.h"
#include "services/api_providers.h"

#include "support/async.h"
#include "support/devserver.h"
#include "support/manual_clock.h"
#include "support/memory_platform.h"

#include <QAbstractButton>
#include <QTest>
#include <QVBoxLayout>

#include <coroutine>
#include <memory>
#include <vector>

namespace vt::test {

inline const QString kUpdateGuest = QStringLiteral("0123456789abcdef0123456789abcdef");

// Answers the updater channel as a test scripts it: check answers `checkAnswer`, and a
// test moves the state on with push(); "state" waits for the next push.
class ScriptedUpdater final : public platform::Channel {
public:
    QVariantMap checkAnswer{{"phase", "up-to-date"}};
    QStringList calls;

    QString name() const override { return QString::fromLatin1(platform::kUpdaterChannel); }

    void push(QVariantMap next) {
        next.insert("seq", ++seq_);
        state_ = next;
        for (const auto h : std::exchange(waiters_, {})) h.resume();
    }

    QCoro::Task<QVariant> invoke(QString method, QVariant args) override {
        calls << method;
        if (method == "check") push(checkAnswer);
        if (method == "download") push({{"phase", "downloading"}, {"received", 0}, {"total", 0}});
        if (method == "restart") push({{"phase", "installing"}});
        if (method == "state") {
            const qint64 after = args.toMap().value("after").toLongLong();
            while (seq_ <= after) co_await Wait{this};
        }
        co_return state_;
    }

private:
    struct Wait {
        ScriptedUpdater* u;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { u->waiters_.push_back(h); }
        void await_resume() const noexcept {}
    };
    QVariantMap state_{{"phase", "idle"}, {"seq", 0}};
    qint64 seq_ = 0;
    std::vector<std::coroutine_handle<>> waiters_;
};

inline QCoro::Task<bool> noTokenRefresh() { co_return false; }

inline std::shared_ptr<ApiClient> devServerClient() {
    ApiClient::Callbacks callbacks;
    callbacks.token = [] { return QString(); };
    callbacks.revision = [] { return 0; };
    callbacks.guestId = [] { return kUpdateGuest; };
    callbacks.refresh = [] { return noTokenRefresh(); };
    callbacks.onUnauthorized = [] {};
    return std::make_shared<ApiClient>(ApiConfig{DevServer::shared().baseUrl()}, callbacks);
}

// Answers GET /api/app/release with `manifest` (the data of the envelope) `count` times.
inline void serveManifest(const nlohmann::ordered_json& manifest, int count = 1) {
    DevServer::shared().addFault({{"path", "/api/app/release"},
                                  {"count", count},
                                  {"status", 200},
                                  {"content_type", "application/json"},
                                  {"body", nlohmann::ordered_json{{"success", true}, {"data", manifest}}.dump()}});
}

struct UpdateScreen {
    ScopedManualClock clock;
    MemoryPlatform platform{QStringList{QString::fromLatin1(platform::kUpdaterChannel)}};
    ScriptedUpdater* updater = nullptr;
    std::shared_ptr<Prefs> prefs;
    state::Scope scope;
    QWidget window;
    QVBoxLayout* layout;

    explicit UpdateScreen(QSize size = QSize(1280, 800), bool dark = false, const QVariantMap& stored = {}) {
        auto scripted = std::make_unique<ScriptedUpdater>();
        updater = scripted.get();
        platform.registry().add(std::move(scripted));
        platform.prefs = stored;
        clock.clock.setNowMs(1'800'000'000'000);
        prefs = await(Prefs::open());
        scope.overrideWith(prefsProvider, prefs);
        // The home page reads the account; nobody is signed in here.
        scope.overrideWith(tokenStoreProvider, std::make_shared<TokenStore>());
        scope.overrideWith(apiClientProvider, devServerClient());
        DevServer::shared().reset();
        VtThemeHost::instance().install(dark ? VtThemeBuilder::dark() : VtThemeBuilder::light());
        vtSetAnimationsEnabled(false);
        vtAttachScope(&window, &scope);
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(size);
    }
    ~UpdateScreen() {
        clearVtNotices(&window);
        // A sheet or dialog left open answers its waiter now, while there is an event loop
        // to resume it on; torn down with the window, it would answer into nothing.
        if (auto* stack = VtModalStack::find(&window))
            while (VtModalRoute* top = stack->top()) top->close();
        settle();
        vtSetAnimationsEnabled(true);
    }

    void show(QWidget* page) {
        layout->addWidget(page);
        window.show();
        settle();
    }

    static void settle() {
        drainEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        drainEvents();
    }
    // Runs the event loop until `done` or a generous while passes (replies from the local server).
    static bool until(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 30'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        settle();
        return done();
    }

    template <class W = QWidget>
    W* find(const QString& name) const {
        return window.findChild<W*>(name);
    }
    bool shown(const QString& name) const {
        auto* w = find(name);
        return w && w->isVisibleTo(&window);
    }
    QString text(const QString& name) const {
        auto* t = find<VtText>(name);
        return t ? t->text() : QStringLiteral("<missing %1>").arg(name);
    }
    void click(const QString& name) {
        auto* b = find<QAbstractButton>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->click();
        settle();
    }
    QString notice() const {
        QWidget* n = currentVtNotice(&window);
        if (!n) return {};
        const auto texts = n->findChildren<VtText*>();
        return texts.isEmpty() ? QString() : texts.first()->text();
    }
    VtModalRoute* topRoute() const {
        auto* stack = VtModalStack::find(&window);
        return stack ? stack->top() : nullptr;
    }
};

}  // namespace vt::test
