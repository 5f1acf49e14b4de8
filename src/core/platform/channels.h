#pragma once
// The app library's side of the plug-in channels: the host the runner handed over,
// one generic call, and a typed wrapper per plug-in. Every call may throw
// vt::platform::ChannelError ("missing-plugin" when no plug-in serves the channel).

#include "core/platform/host_abi.h"

#include <QUrl>

#include <optional>

namespace vt::platform {

// The runner's host (or a test's). Not owned; nullptr until the entry ran.
void setHost(Host* host);
Host* host();

// Calls `method` on the named channel of the current host.
QCoro::Task<QVariant> invokeChannel(const char* channel, QString method, QVariantMap args = {});

// The system keychain. Values never appear in errors or logs.
class SecureStoreChannel {
public:
    // The stored value, or nothing when the key holds none.
    static QCoro::Task<std::optional<QString>> read(QString key);
    static QCoro::Task<> write(QString key, QString value);
    // Removing a key that holds nothing is not an error.
    static QCoro::Task<> remove(QString key);
};

// The platform's preference store. Values keep the type they were written with.
class PrefsChannel {
public:
    // The stored values of those keys that hold one.
    static QCoro::Task<QVariantMap> getAll(QStringList keys);
    // Throws ChannelError("write-failed") when the store could not be written.
    static QCoro::Task<> set(QString key, QVariant value);
    static QCoro::Task<> remove(QString key);
    // Keeps a copy of the store as it is now beside it, as for a damaged file.
    static QCoro::Task<> keepDamagedCopy();
};

enum class WindowBrightness { light, dark };

class WindowManagerChannel {
public:
    static QCoro::Task<> ensureInitialized();
    static QCoro::Task<> waitUntilReadyToShow();
    static QCoro::Task<> show();
    static QCoro::Task<> focus();
    static QCoro::Task<> setBrightness(WindowBrightness brightness);
    static QCoro::Task<> setTitle(QString title);
};

// Opens links in the user's own applications; only https, http and mailto.
class UrlLauncherChannel {
public:
    // False when the address was refused or nothing could open it.
    static QCoro::Task<bool> launch(QUrl url);
    static QCoro::Task<bool> canLaunch(QUrl url);
};

// Sizes in logical pixels; `visible*` leaves out panels and docks.
struct DisplayInfo {
    double width = 0;
    double height = 0;
    double visibleWidth = 0;
    double visibleHeight = 0;
    double scaleFactor = 1;
    bool operator==(const DisplayInfo&) const = default;
};

class ScreenChannel {
public:
    static QCoro::Task<DisplayInfo> primaryDisplay();
};

}  // namespace vt::platform
