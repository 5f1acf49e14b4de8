/*
 * Opens addresses in the browser and composes the market-data address of an instrument. Both open
 * functions share one coroutine that parses strictly, puts the result to a predicate and only then
 * calls the platform launcher, so a refusal and an exception both end as false. The two site
 * addresses are read from the environment on each call and fall back to built-in constants when an
 * override is refused.
 */
#include "core/links/links.h"

#include "core/error_text.h"
#include "core/net/fetch_rule.h"
#include "core/platform/channels.h"

#include <QLoggingCategory>
#include <QRegularExpression>

namespace vt {

namespace {

Q_LOGGING_CATEGORY(lcLinks, "vt.links")

QCoro::Task<bool> openChecked(QString url, bool (*allowed)(const QUrl&)) {
    // The launch is awaited inside the try, so an exception from the launcher's task is caught
    // here just like one from parsing.
    try {
        const QUrl parsed(url, QUrl::StrictMode);
        if (!allowed(parsed)) {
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

}  // namespace

bool vtIsOpenableUrl(const QUrl& url) { return vtIsFetchableUrl(url); }

QCoro::Task<bool> openExternal(QString url) { return openChecked(std::move(url), &vtIsOpenableUrl); }

QCoro::Task<bool> openHttpsExternal(QString url) { return openChecked(std::move(url), &vtIsHttpsUrl); }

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

QString siteOrigin() {
    const QString override = qEnvironmentVariable("VT_SITE_ORIGIN").trimmed();
    if (!override.isEmpty()) {
        const QUrl url(override, QUrl::StrictMode);
        const QString path = url.path();
        if (url.scheme() == QLatin1String("https") && vtIsOpenableUrl(url) && !url.hasQuery() && !url.hasFragment() &&
            (path.isEmpty() || path == QLatin1String("/")))
            return url.toString(QUrl::FullyEncoded | QUrl::RemovePath);
        qCWarning(lcLinks) << "VT_SITE_ORIGIN 只接受 https 源地址，改用内置地址";
    }
    return QString::fromLatin1(kBuiltInSiteOrigin);
}

std::optional<QString> quantPageFor(const QString& mode, const std::optional<QString>& code) {
    static const QStringList modes{QStringLiteral("blind_a"), QStringLiteral("limit_up"), QStringLiteral("minute")};
    if (!code || code->isEmpty() || !modes.contains(mode)) return std::nullopt;
    // A code goes into the address as one encoded path segment, never as path syntax.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9._-]{1,32}$"));
    // The pattern alone would admit "." and "..", which address resolution treats as steps through
    // the path.
    if (!shape.match(*code).hasMatch() || *code == QStringLiteral(".") || *code == QStringLiteral("..")) return std::nullopt;
    return quantSiteBase() + QStringLiteral("/s/") + QString::fromLatin1(QUrl::toPercentEncoding(*code));
}

}  // namespace vt
