/*
 * Supplies the download page with its platform table and with the wording for actions and
 * versions. The row ids are what the page looks up in the release manifest.
 */
#include "features/download/model/download_order.h"

#include <algorithm>

namespace vt {

std::vector<DownloadPlatform> downloadOrder(const QString& thisPlatform) {
    std::vector<DownloadPlatform> rows{
        {QStringLiteral("macos"), QStringLiteral("macOS"), PlatformIcon::laptop},
        {QStringLiteral("windows"), QStringLiteral("Windows"), PlatformIcon::desktop},
        {QStringLiteral("linux"), QStringLiteral("Linux"), PlatformIcon::computer},
        {QStringLiteral("android"), QStringLiteral("Android"), PlatformIcon::android},
        {QStringLiteral("ios"), QStringLiteral("iPhone / iPad"), PlatformIcon::phone},
        {QStringLiteral("web"), QStringLiteral("网页版"), PlatformIcon::globe},
    };
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const DownloadPlatform& p) { return p.id == thisPlatform; });
    // Rotating just the range up to and including the match moves that row to the front and shifts
    // the earlier ones down by one. For "linux" the order becomes linux, macos, windows, android,
    // ios, web. An unknown id leaves the table as it is.
    if (it != rows.end()) std::rotate(rows.begin(), it, it + 1);
    return rows;
}

QString downloadActionLabel(ReleaseKind kind, const QString& label) {
    if (kind == ReleaseKind::web) return QStringLiteral("打开网页版");
    return QStringLiteral("下载 %1 版").arg(label);
}

QString downloadVersionText(const QString& entryVersion, const QString& latest) {
    QString text = QLatin1Char('v') + entryVersion;
    // Only an older entry gets the remark: 1.2.0 against a latest 1.3.0 does, while an equal or
    // newer version shows its number alone.
    if (compareVersion(entryVersion, latest) < 0) text += QStringLiteral(" · 比上面那个旧");
    return text;
}

}  // namespace vt
