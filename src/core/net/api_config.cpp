/*
 * Chooses the base address for server calls: resolve() puts the environment value through
 * acceptBaseOverride() and uses the built-in address when that returns an empty text.
 */
#include "core/net/api_config.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QUrl>

namespace vt {

namespace {
Q_LOGGING_CATEGORY(lcConfig, "vt.net")
}

QString ApiConfig::acceptBaseOverride(const QString& value) {
    const QString trimmed = value.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http")) {
        const QString host = url.host().toLower();
        const QHostAddress address(host);
        const bool loopback = host == QLatin1String("localhost") || (!address.isNull() && address.isLoopback());
        if (!loopback) return {};
    } else if (scheme != QLatin1String("https")) {
        return {};
    }
    QString normalised = url.toString(QUrl::FullyEncoded);
    while (normalised.endsWith(QLatin1Char('/'))) normalised.chop(1);
    return normalised;
}

ApiConfig ApiConfig::resolve() {
    const QString override = qEnvironmentVariable("VT_API_BASE");
    if (!override.trimmed().isEmpty()) {
        const QString accepted = acceptBaseOverride(override);
        if (!accepted.isEmpty()) return ApiConfig{accepted};
        // The value itself stays out of the log: it may carry credentials.
        qCWarning(lcConfig) << "VT_API_BASE 只接受 https 或回环地址上的 http，改用内置地址";
    }
    return ApiConfig{QString::fromLatin1(kBuiltInApiBase)};
}

QString ApiConfig::toString() const {
    return QStringLiteral("ApiConfig(baseUrl: %1)").arg(baseUrl.isEmpty() ? QStringLiteral("<同源>") : baseUrl);
}

}  // namespace vt
