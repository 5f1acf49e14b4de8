#include "core/platform/host_abi.h"

#include <QWidget>

extern "C" __attribute__((visibility("default"))) int vt_app_main(vt::platform::Host* host) {
    if (!host || host->abiVersion != vt::platform::kHostAbiVersion || !host->window) return 1;
    host->window->setWindowTitle(QStringLiteral("Vantle"));
    return 0;
}
