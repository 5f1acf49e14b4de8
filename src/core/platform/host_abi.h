#pragma once
// What crosses between the runner and the app library: named plug-in channels and
// the window the app draws into. Header-only so the runner never links the app.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>
#include <vector>

class QWidget;

namespace vt::platform {

// Channel names, one per plug-in.
inline constexpr const char* kUpdaterChannel = "vt/updater";
inline constexpr const char* kSecureStoreChannel = "vt/secure_store";
inline constexpr const char* kScreenChannel = "vt/screen";
inline constexpr const char* kPrefsChannel = "vt/prefs";
inline constexpr const char* kUrlLauncherChannel = "vt/url_launcher";
inline constexpr const char* kWindowManagerChannel = "vt/window_manager";

// A plug-in could not serve a call. `code` is a short machine word
// ("missing-plugin", "not-available", "unavailable", "bad-args", ...).
class ChannelError : public std::runtime_error {
public:
    ChannelError(QString code, const QString& message)
        : std::runtime_error(message.toStdString()), code_(std::move(code)) {}
    const QString& code() const noexcept { return code_; }

private:
    QString code_;
};

class Channel {
public:
    virtual ~Channel() = default;
    virtual QString name() const = 0;
    // Throws ChannelError when the call cannot be served.
    virtual QCoro::Task<QVariant> invoke(QString method, QVariant args) = 0;
};

// Owns the channels registered with it; keeps their registration order.
class Registry {
public:
    void add(std::unique_ptr<Channel> channel) {
        const QString key = channel->name();
        order_.append(key);
        byName_.insert(key, channel.get());
        owned_.push_back(std::move(channel));
    }
    Channel* find(const QString& name) const { return byName_.value(name, nullptr); }
    const QStringList& names() const { return order_; }

private:
    std::vector<std::unique_ptr<Channel>> owned_;
    QHash<QString, Channel*> byName_;
    QStringList order_;
};

inline constexpr int kHostAbiVersion = 1;

// Handed by the runner to the app entry. The runner owns every pointer here.
struct Host {
    int abiVersion = kHostAbiVersion;
    QWidget* window = nullptr;   // the main window (title, geometry)
    QWidget* content = nullptr;  // the app builds its root widget inside this one
    Registry* registry = nullptr;
};

}  // namespace vt::platform

// The app library's one entry. Starts the app and returns at once; the runner then
// runs the event loop. Returns 0 when the app started.
extern "C" int vt_app_main(vt::platform::Host* host);
using VtAppMainFn = int (*)(vt::platform::Host*);
