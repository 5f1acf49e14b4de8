#pragma once
// Building request paths from ids that came from the server, a link or the player.

#include <QString>

namespace vt {

// True when `id` may stand as one path segment: 1 to 128 letters, digits, ".", "_",
// "~" or "-", and not "." or "..". Letters and digits of any script are allowed.
bool isValidPathId(const QString& id);

// The id checked and percent-encoded as one path segment. An id that fails the check
// never reaches the server: ApiException("请求失败（404）", 404).
QString pathSegment(const QString& id);

}  // namespace vt
