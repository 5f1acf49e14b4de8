#pragma once
// The route table's pure side: patterns, titles, the login-only set, matching and
// the login redirect.

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace vt {

// Pattern → title, in the order that breaks ties between equally good matches.
const QList<QPair<QString, QString>>& vtTitleMap();
// The registered routes, in registration order.
const QStringList& vtRoutePatterns();
const QStringList& vtLoginOnlyRoutes();

// The title-map pattern a path matches (most literal segments, then the earlier one).
std::optional<QString> vtRouteOf(const QString& path);
// The decoded path parameters of `path` under `pattern` (which must match it).
QHash<QString, QString> vtRouteParams(const QString& pattern, const QString& path);
bool vtRequiresLogin(const QString& path);
// "<title> · Vantle" for a location (path and query).
QString vtPageTitle(const QString& location);

// Where a login page sends its user back to: a decoded in-app location, else "/".
QString vtSafeReturnTo(const std::optional<QString>& from);

// The login redirect: `signedIn` none while the account state is not known yet.
// Returns the location to go to instead, or none to stay.
std::optional<QString> vtAuthRedirectFor(std::optional<bool> signedIn, const QString& location);

}  // namespace vt
