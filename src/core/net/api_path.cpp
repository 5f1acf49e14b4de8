/*
 * Checks an id character by character and percent-encodes it for use as one path segment, throwing
 * before any request is made if the check fails.
 */
#include "core/net/api_path.h"

#include "core/net/failure_policy.h"

#include <QUrl>

namespace vt {

bool isValidPathId(const QString& id) {
    if (id.isEmpty() || id.size() > 128) return false;
    if (id == QLatin1String(".") || id == QLatin1String("..")) return false;
    for (qsizetype i = 0; i < id.size(); ++i) {
        const QChar c = id.at(i);
        if (c.isHighSurrogate() && i + 1 < id.size() && id.at(i + 1).isLowSurrogate()) {
            // A character beyond the basic plane takes two QChars, so the pair is judged as one
            // code point and counts as two towards the 128 limit.
            const char32_t code = QChar::surrogateToUcs4(c, id.at(i + 1));
            if (!QChar::isLetterOrNumber(code)) return false;
            ++i;
            continue;
        }
        if (c.isSurrogate()) return false;
        if (c.isLetterOrNumber()) continue;
        if (c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('~') || c == QLatin1Char('-')) continue;
        return false;
    }
    return true;
}

QString pathSegment(const QString& id) {
    if (!isValidPathId(id)) throw ApiException(QStringLiteral("请求失败（404）"), 404);
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

}  // namespace vt
