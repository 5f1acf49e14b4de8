#pragma once
// What the URL launcher opens: web addresses with a host and mail addresses. Anything
// else (file:, custom handlers, script schemes) could run or reveal local things. The
// runner's launcher and the tests' in-memory one apply the same rule.

#include <QString>
#include <QUrl>

namespace vt::platform {

inline bool launchableUrl(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("http")) return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
    return false;
}

}  // namespace vt::platform
