#pragma once
// The platforms the download page lists, this device's first.

#include "features/update/model/app_release.h"

#include <QString>

#include <vector>

namespace vt {

enum class PlatformIcon { laptop, computer, desktop, android, phone, globe };

struct DownloadPlatform {
    QString id;
    QString label;
    PlatformIcon icon;
    bool operator==(const DownloadPlatform&) const = default;
};

// The fixed table in its order, with the row of `thisPlatform` moved to the front.
std::vector<DownloadPlatform> downloadOrder(const QString& thisPlatform);

// "下载 {label} 版", or "打开网页版" for a web entry.
QString downloadActionLabel(ReleaseKind kind, const QString& label);

// " · 比上面那个旧" after "v{version}" when the entry lags the manifest's version.
QString downloadVersionText(const QString& entryVersion, const QString& latest);

}  // namespace vt
