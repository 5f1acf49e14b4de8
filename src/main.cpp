#include "app/app_root.h"
#include "app_routes.h"
#include "core/net/failure_policy.h"
#include "core/platform/channels.h"
#include "core/platform/host_abi.h"
#include "core/platform/platform_adapter.h"
#include "services/storage_providers.h"
#include "state/state.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

Q_LOGGING_CATEGORY(lcStart, "vt.start")

// Runs on the runner's event loop after the entry has returned.
QCoro::Task<> startApp(vt::platform::Host* host) {
    // The window may be gone by the time the stores are open (a test, an early quit).
    const QPointer<QWidget> content = host->content ? host->content : host->window;
    try {
        co_await vt::platformAdapter().initWindow();
    } catch (const vt::platform::ChannelError& e) {
        qCWarning(lcStart) << "window start failed:" << e.code() << e.what();
    }

    auto tokens = std::make_shared<vt::TokenStore>();
    // The preference cache and the tokens load at the same time.
    auto opening = vt::Prefs::open();
    auto loading = tokens->load();
    std::shared_ptr<vt::Prefs> prefs = co_await std::move(opening);
    co_await std::move(loading);

    if (!content) co_return;

    auto scope = std::make_shared<vt::state::Scope>();
    scope->overrideWith(vt::prefsProvider, prefs);
    scope->overrideWith(vt::tokenStoreProvider, tokens);
    scope->overrideWith(vt::routeTableProvider, vt::vtAppRouteTable());
    scope->setRetry(vt::vtRetryPolicy);

    auto* layout = content->layout() ? content->layout() : new QVBoxLayout(content.data());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* root = new vt::VtAppRoot(std::move(scope), content);
    layout->addWidget(root);
    root->show();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int vt_app_main(vt::platform::Host* host) {
    if (!host || host->abiVersion != vt::platform::kHostAbiVersion || !host->window) return 1;
    vt::platform::setHost(host);
    host->window->setWindowTitle(QStringLiteral("Vantle"));
    startApp(host);
    return 0;
}
