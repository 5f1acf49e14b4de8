#pragma once
// In-memory plug-ins for every channel, registered in a registry of the test's own
// and installed as the app's host for the life of the object. State is public so a
// test can arrange it and look at it; every call is logged in order.

#include "core/platform/channels.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QUrl>

#include <coroutine>
#include <deque>
#include <optional>

namespace vt::test {

enum class SecureStoreFailure {
    none,
    locked,       // the keychain refuses every call until unlocked
    unavailable,  // no keychain service at all
};

struct ChannelCall {
    QString channel;
    QString method;
    QVariantMap args;
};

class MemoryPlatform {
public:
    // Registers every channel but those named in `without`, then installs the host.
    explicit MemoryPlatform(const QStringList& without = {});
    ~MemoryPlatform();
    MemoryPlatform(const MemoryPlatform&) = delete;
    MemoryPlatform& operator=(const MemoryPlatform&) = delete;

    platform::Host& host() { return host_; }
    platform::Registry& registry() { return registry_; }

    // Secure store.
    QMap<QString, QString> secrets;
    SecureStoreFailure secureFailure = SecureStoreFailure::none;

    // Preferences.
    QVariantMap prefs;
    std::optional<QVariantMap> damagedPrefs;  // the copy kept by keepDamagedCopy
    bool failPrefsReads = false;
    bool failPrefsWrites = false;

    // Window manager.
    bool windowShown = false;
    bool windowFocused = false;
    QString brightness;  // "light", "dark", or empty before the first call
    QString title;

    // URL launcher: the addresses it opened (refused ones are not here).
    QList<QUrl> launchedUrls;
    bool launcherOpens = true;  // false: as if no application took the address

    // Screen.
    platform::DisplayInfo display{1920, 1080, 1920, 1040, 2};

    // Every call, in the order made (held calls included).
    QList<ChannelCall> calls;
    QStringList methods(const QString& channel) const;

    // Calls on a held channel wait until release(), which serves them in order and
    // stops holding. Lets a test act while a write is still in flight.
    void hold(const QString& channel);
    void release(const QString& channel);
    int waiting(const QString& channel) const;

    // Internal: used by the in-memory channels.
    struct Gate {
        MemoryPlatform* platform;
        QString channel;
        bool await_ready() const noexcept { return !platform->held_.contains(channel); }
        void await_suspend(std::coroutine_handle<> h) { platform->waiting_[channel].push_back(h); }
        void await_resume() const noexcept {}
    };
    Gate gate(const QString& channel) { return Gate{this, channel}; }

private:
    platform::Registry registry_;
    platform::Host host_;
    platform::Host* previousHost_ = nullptr;
    QSet<QString> held_;
    QMap<QString, std::deque<std::coroutine_handle<>>> waiting_;
};

}  // namespace vt::test
