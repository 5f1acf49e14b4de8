#pragma once
// Which addresses from a server, a manifest or a setting may be fetched or opened:
// https with a host, or http to a loopback host (the local training server). Header
// only, so the runner applies the same rule without linking the app.

#include <QHostAddress>
#include <QString>
#include <QUrl>

namespace vt {

inline bool vtIsLoopbackHost(const QString& host) {
    const QHostAddress address(host);
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || (!address.isNull() && address.isLoopback());
}

inline bool vtIsFetchableUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    return scheme == QLatin1String("http") && vtIsLoopbackHost(url.host());
}

// https with a host and nothing else: what download links from a manifest may be.
inline bool vtIsHttpsUrl(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() &&
           url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

}  // namespace vt
