/*
 * Stands in for the platform side of the app with channels that work on plain fields of
 * MemoryPlatform, which a test can set and inspect. A call is recorded, passes the channel's gate,
 * and is then answered by the function registered for that channel; refusals are thrown as
 * ChannelError. The constructor registers the channels and installs the host, and the destructor
 * puts the previous host back.
 */
#include "support/memory_platform.h"

#include "core/platform/launch_rule.h"

#include <functional>

namespace vt::test {

using platform::ChannelError;

namespace {

const QString kBadArgs = QStringLiteral("bad-args");

// A missing argument gives an invalid variant, so it is refused just like one of the wrong type.
// Empty text is accepted.
QString stringArg(const QVariantMap& args, const char* name) {
    const QVariant v = args.value(QLatin1String(name));
    if (v.typeId() != QMetaType::QString) throw ChannelError(kBadArgs, QStringLiteral("%1 must be text").arg(QLatin1String(name)));
    return v.toString();
}

ChannelError unknownMethod(const QString& channel, const QString& method) {
    return ChannelError(QStringLiteral("unknown-method"), QStringLiteral("%1 has no method %2").arg(channel, method));
}

class MemoryChannel final : public platform::Channel {
public:
    using Serve = std::function<QVariant(const QString& method, const QVariantMap& args)>;
    MemoryChannel(MemoryPlatform* platform, QString name, Serve serve)
        : platform_(platform), name_(std::move(name)), serve_(std::move(serve)) {}

    QString name() const override { return name_; }

    QCoro::Task<QVariant> invoke(QString method, QVariant args) override {
        const QVariantMap map = args.toMap();
        // Recorded before the gate, so a test can see a call that is still held. The answer is
        // worked out after the gate and reflects the fields as they are at that moment, not when
        // the call was made.
        platform_->calls.append(ChannelCall{name_, method, map});
        co_await platform_->gate(name_);
        co_return serve_(method, map);
    }

private:
    MemoryPlatform* platform_;
    QString name_;
    Serve serve_;
};

}  // namespace

MemoryPlatform::MemoryPlatform(const QStringList& without) {
    using namespace platform;
    auto add = [&](const char* name, MemoryChannel::Serve serve) {
        const QString channel = QString::fromLatin1(name);
        // A channel named in `without` is not registered at all, which differs from one that is
        // there but throws.
        if (!without.contains(channel)) registry_.add(std::make_unique<MemoryChannel>(this, channel, std::move(serve)));
    };

    add(kUpdaterChannel, [](const QString&, const QVariantMap&) -> QVariant {
        throw ChannelError(QStringLiteral("not-available"), QStringLiteral("no self-updater here"));
    });

    add(kSecureStoreChannel, [this](const QString& method, const QVariantMap& args) -> QVariant {
        // The key is read before anything else, so a call without one gets "bad-args" even while
        // the store is set to fail.
        const QString key = stringArg(args, "key");
        if (secureFailure == SecureStoreFailure::locked)
            throw ChannelError(QStringLiteral("unavailable"), QStringLiteral("the keychain is locked"));
        // Both failures carry the same code, and only the message tells a locked keychain from a
        // missing one.
        if (secureFailure == SecureStoreFailure::unavailable)
            throw ChannelError(QStringLiteral("unavailable"), QStringLiteral("no keychain service"));
        // An unknown key gives an invalid variant, which is distinct from a stored empty text.
        if (method == QLatin1String("read")) return secrets.contains(key) ? QVariant(secrets.value(key)) : QVariant();
        if (method == QLatin1String("write")) {
            secrets.insert(key, stringArg(args, "value"));
            return {};
        }
        if (method == QLatin1String("delete")) {
            secrets.remove(key);
            return {};
        }
        throw unknownMethod(QLatin1String(kSecureStoreChannel), method);
    });

    add(kScreenChannel, [this](const QString& method, const QVariantMap&) -> QVariant {
        if (method != QLatin1String("primaryDisplay")) throw unknownMethod(QLatin1String(kScreenChannel), method);
        return QVariantMap{{QStringLiteral("width"), display.width},
                           {QStringLiteral("height"), display.height},
                           {QStringLiteral("visibleWidth"), display.visibleWidth},
                           {QStringLiteral("visibleHeight"), display.visibleHeight},
                           {QStringLiteral("scaleFactor"), display.scaleFactor}};
    });

    add(kPrefsChannel, [this](const QString& method, const QVariantMap& args) -> QVariant {
        if (method == QLatin1String("getAll")) {
            if (failPrefsReads) throw ChannelError(QStringLiteral("read-failed"), QStringLiteral("preferences not readable"));
            QVariantMap out;
            // Only keys that were asked for and exist are returned: asking for a and b when only a
            // is stored gives a map with a alone.
            for (const QString& key : args.value(QStringLiteral("keys")).toStringList())
                if (prefs.contains(key)) out.insert(key, prefs.value(key));
            return out;
        }
        // Handled before the key is read, as it takes none, and before the write check, so
        // failPrefsWrites does not stop it. The preferences themselves stay as they were.
        if (method == QLatin1String("keepDamagedCopy")) {
            damagedPrefs = prefs;
            return {};
        }
        const QString key = stringArg(args, "key");
        // Unknown methods are turned away before the failure switch is looked at, so
        // "write-failed" is only seen for set and remove.
        if (method != QLatin1String("set") && method != QLatin1String("remove"))
            throw unknownMethod(QLatin1String(kPrefsChannel), method);
        if (failPrefsWrites) throw ChannelError(QStringLiteral("write-failed"), QStringLiteral("preferences not writable"));
        if (method == QLatin1String("set")) {
            const QVariant value = args.value(QStringLiteral("value"));
            if (!value.isValid()) throw ChannelError(kBadArgs, QStringLiteral("value is missing"));
            prefs.insert(key, value);
        } else {
            prefs.remove(key);
        }
        return {};
    });

    add(kUrlLauncherChannel, [this](const QString& method, const QVariantMap& args) -> QVariant {
        const QUrl url(stringArg(args, "url"), QUrl::StrictMode);
        if (method == QLatin1String("canLaunch")) return platform::launchableUrl(url);
        if (method != QLatin1String("launch")) throw unknownMethod(QLatin1String(kUrlLauncherChannel), method);
        // A refused launch is answered with false, not an error, and leaves launchedUrls
        // untouched. canLaunch above ignores launcherOpens, so a test can have a link that looks
        // launchable and still fails to open.
        if (!platform::launchableUrl(url) || !launcherOpens) return false;
        launchedUrls.append(url);
        return true;
    });

    add(kWindowManagerChannel, [this](const QString& method, const QVariantMap& args) -> QVariant {
        // These change no field, but still show up in the recorded calls.
        if (method == QLatin1String("ensureInitialized") || method == QLatin1String("waitUntilReadyToShow")) return {};
        if (method == QLatin1String("show")) {
            windowShown = true;
            return {};
        }
        if (method == QLatin1String("focus")) {
            windowFocused = true;
            return {};
        }
        if (method == QLatin1String("setBrightness")) {
            const QString value = stringArg(args, "brightness");
            // Checked before it is stored, so a bad value leaves the earlier brightness in place.
            if (value != QLatin1String("light") && value != QLatin1String("dark"))
                throw ChannelError(kBadArgs, QStringLiteral("brightness must be light or dark"));
            brightness = value;
            return {};
        }
        if (method == QLatin1String("setTitle")) {
            title = stringArg(args, "title");
            return {};
        }
        throw unknownMethod(QLatin1String(kWindowManagerChannel), method);
    });

    host_.registry = &registry_;
    // The previous host must be read before it is replaced. Nested platforms therefore have to be
    // destroyed in reverse order of creation.
    previousHost_ = platform::host();
    platform::setHost(&host_);
}

MemoryPlatform::~MemoryPlatform() { platform::setHost(previousHost_); }

QStringList MemoryPlatform::methods(const QString& channel) const {
    QStringList out;
    for (const ChannelCall& call : calls)
        if (call.channel == channel) out.append(call.method);
    return out;
}

void MemoryPlatform::hold(const QString& channel) { held_.insert(channel); }

// resume() runs the waiting call at once, and that code may use this channel again. The hold is
// lifted and the list moved out and removed first, so the loop walks a list that nothing else can
// change.
void MemoryPlatform::release(const QString& channel) {
    held_.remove(channel);
    auto handles = std::move(waiting_[channel]);
    waiting_.remove(channel);
    for (auto h : handles) h.resume();
}

int MemoryPlatform::waiting(const QString& channel) const {
    // A channel with no entry gives an empty list, hence 0.
    return static_cast<int>(waiting_.value(channel).size());
}

}  // namespace vt::test
