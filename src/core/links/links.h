#pragma once
// Links out of the app: opening an address in the browser, and the market-data page
// of an instrument.

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vt {

// https with a host, or http to a loopback host (the local training server).
bool vtIsOpenableUrl(const QUrl& url);

// Opens `url` in the external browser. False when it does not parse, is refused, or
// nothing opened it; never throws.
QCoro::Task<bool> openExternal(QString url);
// The same for download links, which open only as https.
QCoro::Task<bool> openHttpsExternal(QString url);

// The market-data site: the built-in address unless VT_QUANT_SITE names an https one.
QString quantSiteBase();
inline constexpr const char* kBuiltInQuantSite = "https://quant.vantle.app";

// The maker's web site (https, no trailing slash): the built-in origin unless
// VT_SITE_ORIGIN names an https origin.
QString siteOrigin();
inline constexpr const char* kBuiltInSiteOrigin = "https://vantle.app";

// The instrument's page for the modes that reveal an A-share code, else none.
std::optional<QString> quantPageFor(const QString& mode, const std::optional<QString>& code);

}  // namespace vt
