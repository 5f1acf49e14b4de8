/*
 * Answers which desktop the app was built for and passes window calls on to the window manager
 * channel, letting start-up errors through but dropping appearance ones.
 */
#include "core/platform/platform_adapter.h"

#include "core/platform/channels.h"

namespace vt {

QString PlatformAdapter::platform() const {
#if defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}

// Each step is awaited before the next begins, so the first failure ends the sequence and the
// later steps are not tried.
QCoro::Task<> PlatformAdapter::initWindow() {
    co_await platform::WindowManagerChannel::ensureInitialized();
    co_await platform::WindowManagerChannel::waitUntilReadyToShow();
    co_await platform::WindowManagerChannel::show();
    co_await platform::WindowManagerChannel::focus();
}

QCoro::Task<> PlatformAdapter::setWindowBrightness(platform::WindowBrightness brightness) {
    try {
        co_await platform::WindowManagerChannel::setBrightness(brightness);
    } catch (...) {
        // The appearance is cosmetic; the theme inside the window is what counts.
    }
}

PlatformAdapter& platformAdapter() {
    static PlatformAdapter adapter;
    return adapter;
}

}  // namespace vt
