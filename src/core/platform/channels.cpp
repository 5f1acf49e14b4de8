/*
 * Turns typed calls into named messages for platform plug-ins and checks what comes back. Each
 * channel method packs its arguments, if it has any, into a QVariantMap and awaits invokeChannel,
 * which looks the channel up in the registry of the current host. Channel methods that return a
 * value check the reply's type and throw a bad-reply ChannelError when it does not fit, while the
 * others drop the reply. setHost must have supplied a host with a registry before the first call,
 * or that call ends in a missing-plugin error.
 */
#include "core/platform/channels.h"

namespace vt::platform {

namespace {

// Held without ownership: the object given to setHost must stay alive for as long as channel calls
// can reach it.
Host* currentHost = nullptr;

// Only builds the error; the caller has to throw it.
ChannelError badReply(const char* channel, const QString& method) {
    return ChannelError(QStringLiteral("bad-reply"),
                        QStringLiteral("%1 answered %2 with an unexpected value").arg(QLatin1String(channel), method));
}

// The type must be exactly Bool, because toBool would quietly turn an invalid reply into false.
bool replyBool(const QVariant& reply, const char* channel, const QString& method) {
    if (reply.typeId() != QMetaType::Bool) throw badReply(channel, method);
    return reply.toBool();
}

double replyNumber(const QVariantMap& reply, const QString& key, const char* channel) {
    const QVariant v = reply.value(key);
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!v.isValid() || !ok) throw badReply(channel, QStringLiteral("primaryDisplay"));
    return d;
}

}  // namespace

void setHost(Host* host) { currentHost = host; }

Host* host() { return currentHost; }

QCoro::Task<QVariant> invokeChannel(const char* channel, QString method, QVariantMap args) {
    // Read the name before the first suspension: the caller's pointer need not outlive it.
    const QString name = QString::fromLatin1(channel);
    // Looked up anew for each call, so a host set later takes effect from the next call. A null
    // host, a null registry and a name the registry does not find all end in the same
    // missing-plugin error.
    Channel* target = currentHost && currentHost->registry ? currentHost->registry->find(name) : nullptr;
    if (!target) throw ChannelError(QStringLiteral("missing-plugin"), QStringLiteral("no plug-in serves %1").arg(name));
    co_return co_await target->invoke(std::move(method), QVariant(std::move(args)));
}

QCoro::Task<std::optional<QString>> SecureStoreChannel::read(QString key) {
    const QVariantMap args{{QStringLiteral("key"), key}};
    const QVariant reply = co_await invokeChannel(kSecureStoreChannel, QStringLiteral("read"), args);
    // An invalid reply is taken as no value for the key; an empty string is a valid reply and
    // comes back as a value.
    if (!reply.isValid()) co_return std::nullopt;
    if (reply.typeId() != QMetaType::QString) throw badReply(kSecureStoreChannel, QStringLiteral("read"));
    co_return reply.toString();
}

QCoro::Task<> SecureStoreChannel::write(QString key, QString value) {
    const QVariantMap args{{QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
    co_await invokeChannel(kSecureStoreChannel, QStringLiteral("write"), args);
}

QCoro::Task<> SecureStoreChannel::remove(QString key) {
    const QVariantMap args{{QStringLiteral("key"), key}};
    // The method name sent is "delete", unlike the "remove" that PrefsChannel sends.
    co_await invokeChannel(kSecureStoreChannel, QStringLiteral("delete"), args);
}

QCoro::Task<QVariantMap> PrefsChannel::getAll(QStringList keys) {
    const QVariantMap args{{QStringLiteral("keys"), keys}};
    const QVariant reply = co_await invokeChannel(kPrefsChannel, QStringLiteral("getAll"), args);
    if (reply.typeId() != QMetaType::QVariantMap) throw badReply(kPrefsChannel, QStringLiteral("getAll"));
    co_return reply.toMap();
}

QCoro::Task<> PrefsChannel::set(QString key, QVariant value) {
    const QVariantMap args{{QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
    co_await invokeChannel(kPrefsChannel, QStringLiteral("set"), args);
}

QCoro::Task<> PrefsChannel::remove(QString key) {
    const QVariantMap args{{QStringLiteral("key"), key}};
    co_await invokeChannel(kPrefsChannel, QStringLiteral("remove"), args);
}

QCoro::Task<> PrefsChannel::keepDamagedCopy() { co_await invokeChannel(kPrefsChannel, QStringLiteral("keepDamagedCopy")); }

QCoro::Task<> WindowManagerChannel::ensureInitialized() {
    co_await invokeChannel(kWindowManagerChannel, QStringLiteral("ensureInitialized"));
}

QCoro::Task<> WindowManagerChannel::waitUntilReadyToShow() {
    co_await invokeChannel(kWindowManagerChannel, QStringLiteral("waitUntilReadyToShow"));
}

QCoro::Task<> WindowManagerChannel::show() { co_await invokeChannel(kWindowManagerChannel, QStringLiteral("show")); }

QCoro::Task<> WindowManagerChannel::focus() { co_await invokeChannel(kWindowManagerChannel, QStringLiteral("focus")); }

QCoro::Task<> WindowManagerChannel::setBrightness(WindowBrightness brightness) {
    // Any value other than dark goes out as light.
    const QString value = brightness == WindowBrightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
    const QVariantMap args{{QStringLiteral("brightness"), value}};
    co_await invokeChannel(kWindowManagerChannel, QStringLiteral("setBrightness"), args);
}

QCoro::Task<> WindowManagerChannel::setTitle(QString title) {
    const QVariantMap args{{QStringLiteral("title"), title}};
    co_await invokeChannel(kWindowManagerChannel, QStringLiteral("setTitle"), args);
}

QCoro::Task<bool> UrlLauncherChannel::launch(QUrl url) {
    // Sent as percent-encoded text, so a space in the path travels as %20.
    const QVariantMap args{{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}};
    const QVariant reply = co_await invokeChannel(kUrlLauncherChannel, QStringLiteral("launch"), args);
    co_return replyBool(reply, kUrlLauncherChannel, QStringLiteral("launch"));
}

QCoro::Task<bool> UrlLauncherChannel::canLaunch(QUrl url) {
    const QVariantMap args{{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}};
    const QVariant reply = co_await invokeChannel(kUrlLauncherChannel, QStringLiteral("canLaunch"), args);
    co_return replyBool(reply, kUrlLauncherChannel, QStringLiteral("canLaunch"));
}

QCoro::Task<DisplayInfo> ScreenChannel::primaryDisplay() {
    const QVariant reply = co_await invokeChannel(kScreenChannel, QStringLiteral("primaryDisplay"));
    if (reply.typeId() != QMetaType::QVariantMap) throw badReply(kScreenChannel, QStringLiteral("primaryDisplay"));
    const QVariantMap m = reply.toMap();
    DisplayInfo info;
    // One missing or non-numeric field throws and discards the rest, so a caller never gets a
    // partly filled DisplayInfo.
    info.width = replyNumber(m, QStringLiteral("width"), kScreenChannel);
    info.height = replyNumber(m, QStringLiteral("height"), kScreenChannel);
    info.visibleWidth = replyNumber(m, QStringLiteral("visibleWidth"), kScreenChannel);
    info.visibleHeight = replyNumber(m, QStringLiteral("visibleHeight"), kScreenChannel);
    info.scaleFactor = replyNumber(m, QStringLiteral("scaleFactor"), kScreenChannel);
    co_return info;
}

}  // namespace vt::platform
