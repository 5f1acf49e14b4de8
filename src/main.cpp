#include "core/platform/channels.h"
#include "core/platform/host_abi.h"
#include "core/platform/platform_adapter.h"

#include <QLoggingCategory>
#include <QWidget>

namespace {

Q_LOGGING_CATEGORY(lcStart, "vt.start")

// Runs on the runner's event loop after the entry has returned. The rest of
// start-up (preferences, token store, app scope, root widget) joins it here.
QCoro::Task<> startApp() {
    try {
        co_await vt::platformAdapter().initWindow();
    } catch (const vt::platform::ChannelError& e) {
        qCWarning(lcStart) << "window start failed:" << e.code() << e.what();
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int vt_app_main(vt::platform::Host* host) {
    if (!host || host->abiVersion != vt::platform::kHostAbiVersion || !host->window) return 1;
    vt::platform::setHost(host);
    host->window->setWindowTitle(QStringLiteral("Vantle"));
    startApp();
    return 0;
}
