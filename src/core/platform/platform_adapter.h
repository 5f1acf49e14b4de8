#pragma once
// What the app knows about the desktop it runs on, and the few window calls that
// start-up and the theme make.

#include <QString>
#include <qcoro/qcorotask.h>

namespace vt {

namespace platform {
enum class WindowBrightness;
}

class PlatformAdapter {
public:
    bool isDesktop() const { return true; }
    // Never a web browser here, so web-only behaviour stays off.
    bool isWeb() const { return false; }
    // The key under which release manifests and the download page name this platform.
    QString platform() const;

    // Initialise, wait until ready, show and focus the window. Errors reach the caller.
    QCoro::Task<> initWindow();
    // Light or dark window appearance; every failure is swallowed.
    QCoro::Task<> setWindowBrightness(platform::WindowBrightness brightness);
};

PlatformAdapter& platformAdapter();

}  // namespace vt
