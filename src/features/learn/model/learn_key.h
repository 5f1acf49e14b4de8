#pragma once
// The lesson-key rule: every lesson key that reaches a request path or an app location
// passes it first.

#include <QString>

namespace vt {

// The whole key, 1 to 32 of a-z, 0-9 and "-"; nothing may follow, not even a line break.
inline constexpr const char* kLearnLessonKey = "^[a-z0-9-]{1,32}$";

bool isLearnLessonKey(const QString& key);

}  // namespace vt
