#pragma once
// What the login page makes of its "from" query: where back and skip lead, why the
// page the player came from wants an account, and how a login location is written.
// Only in-app locations count; anything else is treated as no "from" at all.

#include <QString>

#include <optional>

namespace vt {

enum class LoginFromKind { publicPage, notPublicPage };

// `from` itself when it is an in-app location ("/…", no scheme, no authority), else none.
std::optional<QString> loginFromLocation(const std::optional<QString>& from);
LoginFromKind loginFromKind(const std::optional<QString>& from);
// Where the page's back button leads: a public "from" location, else "/".
QString loginBackTarget(const std::optional<QString>& from);
// Where "先不登录，继续练" leads: a public "from" location, else "/practice".
QString loginSkipTarget(const std::optional<QString>& from);
// Why the page the player came from needs an account, when it has a sentence.
std::optional<QString> loginFromLine(const std::optional<QString>& from);
// "/login?from=…" that returns to `location` after sign-in.
QString loginLocationFor(const QString& location);

}  // namespace vt
