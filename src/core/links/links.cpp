#include "core/links/links.h"

#include "core/error_text.h"
#include "core/platform/channels.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QRegularExpression>

namespace vt {

namespace {

Q_LOGGING_CATEGORY(lcLinks, "vt.links")

bool isLoopbackHost(const QString& host) {
    const QHostAddress address(host);
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || (!address.isNull() && address.isLoopback());
}

}  // namespace

bool vtIsOpenableUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

QCoro::Task<bool> openExternal(QString url) {
    try {
        const QUrl parsed(url, QUrl::StrictMode);
        if (!vtIsOpenableUrl(parsed)) {
            qCWarning(lcLinks) << "refused to open an address of scheme" << parsed.scheme();
            co_return false;
        }
        co_return co_await platform::UrlLauncherChannel::launch(parsed);
    } catch (const std::exception& e) {
        qCWarning(lcLinks).noquote() << "opening a link failed:" << errorText(e);
    } catch (...) {
        qCWarning(lcLinks) << "opening a link failed";
    }
    co_return false;
}

QString quantSiteBase() {
    const QString override = qEnvironmentVariable("VT_QUANT_SITE").trimmed();
    if (!override.isEmpty()) {
        const QUrl url(override, QUrl::StrictMode);
        if (vtIsOpenableUrl(url) && !url.hasQuery() && !url.hasFragment()) {
            QString s = url.toString(QUrl::FullyEncoded);
            while (s.endsWith(QLatin1Char('/'))) s.chop(1);
            return s;
        }
        qCWarning(lcLinks) << "VT_QUANT_SITE 只接受 https 地址，改用内置地址";
    }
    return QString::fromLatin1(kBuiltInQuantSite);
}

std::optional<QString> quantPageFor(const QString& mode, const std::optional<QString>& code) {
    static const QStringList modes{QStringLiteral("blind_a"), QStringLiteral("limit_up"), QStringLiteral("minute")};
    if (!code || code->isEmpty() || !modes.contains(mode)) return std::nullopt;
    // A code goes into the address as one encoded path segment, never as path syntax.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9._-]{1,32}$"));
    if (!shape.match(*code).hasMatch() || *code == QStringLiteral(".") || *code == QStringLiteral("..")) return std::nullopt;
    return quantSiteBase() + QStringLiteral("/s/") + QString::fromLatin1(QUrl::toPercentEncoding(*code));
}

}  // namespace vt
