/*
 * Turns the raw "from" value into a place to go or a sentence to show. Each reading of it starts
 * by rejecting what is not an in-app location; the path is then matched to a route pattern, which
 * is looked up in the public list or the sentence table. Nothing is kept between calls but these
 * constant tables, built on first use.
 */
#include "features/auth/ui/login_from_line.h"

#include "app/router/location.h"
#include "app/router/routes.h"

#include <QHash>
#include <QUrl>

namespace vt {

namespace {

// Compares whole patterns, not prefixes: "/backtest" is public, "/backtest/runs" is not.
bool isPublicPattern(const QString& pattern) {
    static const QStringList patterns{
        QStringLiteral("/login"),    QStringLiteral("/"),         QStringLiteral("/learn"),
        QStringLiteral("/learn/:key"), QStringLiteral("/learn/review"), QStringLiteral("/practice"),
        QStringLiteral("/download"), QStringLiteral("/training"), QStringLiteral("/backtest"),
    };
    return patterns.contains(pattern);
}

// Keyed by route pattern, so the ":id" entry can serve every saved report.
const QHash<QString, QString>& fromLines() {
    static const QHash<QString, QString> lines{
        {QStringLiteral("/history"),
         QStringLiteral("训练记录要跟着账号走 —— 登录之后，你在这台设备上打过的局都会并进来。")},
        {QStringLiteral("/profile"),
         QStringLiteral("训练画像要够局数才说得上话，而且也得跟着账号 —— 先登录，回头换台设备也还在。")},
        {QStringLiteral("/strategy"), QStringLiteral("战法是你自己的交易体系，得挂在账号下 —— 登录后「我的战法」才存得住。")},
        {QStringLiteral("/stats"),
         QStringLiteral("数据报表是把散在各处的数收成一张表 —— 它按账号算，登录后你练过的都在里面。")},
        {QStringLiteral("/review"), QStringLiteral("这一局的复盘要跟账号一起存 —— 登录之后，回记录里随时能再翻出来。")},
        {QStringLiteral("/backtest/runs"), QStringLiteral("保存过的回测报告挂在账号下 —— 登录之后，这些报告才找得回来。")},
        {QStringLiteral("/backtest/runs/:id"), QStringLiteral("这条报告存在你的账号下 —— 登录之后才看得到它。")},
        {QStringLiteral("/wallet"), QStringLiteral("爆竹挂在账号下 —— 它跟着你练过的局一路攒，登录之后才连得上。")},
    };
    return lines;
}

QString pathOf(const QString& location) { return VtLocation::parse(location).path; }

}  // namespace

std::optional<QString> loginFromLocation(const std::optional<QString>& from) {
    if (!from || from->isEmpty()) return std::nullopt;
    const QString& f = *from;
    // "//host/x" also begins with a slash, but a URL parser reads its first part as an authority.
    if (!f.startsWith(QLatin1Char('/')) || f.startsWith(QStringLiteral("//"))) return std::nullopt;
    const QUrl url(f, QUrl::TolerantMode);
    if (!url.isValid() || !url.scheme().isEmpty() || !url.authority().isEmpty()) return std::nullopt;
    // Returns the text as it came in, not the parsed form, so a query stays attached.
    return f;
}

LoginFromKind loginFromKind(const std::optional<QString>& from) {
    const auto location = loginFromLocation(from);
    if (!location) return LoginFromKind::notPublicPage;
    const QString path = pathOf(*location);
    // "/login" is in the public list, so it has to be excluded first; otherwise back or skip could
    // lead to the login page again.
    if (path == QStringLiteral("/login")) return LoginFromKind::notPublicPage;
    const auto pattern = vtRouteOf(path);
    return pattern && isPublicPattern(*pattern) ? LoginFromKind::publicPage : LoginFromKind::notPublicPage;
}

QString loginBackTarget(const std::optional<QString>& from) {
    // publicPage implies that from holds a value, so it can be dereferenced here.
    return loginFromKind(from) == LoginFromKind::publicPage ? *from : QStringLiteral("/");
}

QString loginSkipTarget(const std::optional<QString>& from) {
    return loginFromKind(from) == LoginFromKind::publicPage ? *from : QStringLiteral("/practice");
}

std::optional<QString> loginFromLine(const std::optional<QString>& from) {
    const auto location = loginFromLocation(from);
    if (!location) return std::nullopt;
    const QString path = pathOf(*location);
    // A path without a known route serves as its own key; with no entry for it, the result is
    // none.
    const QString key = vtRouteOf(path).value_or(path);
    const auto& lines = fromLines();
    const auto it = lines.constFind(key);
    if (it == lines.constEnd()) return std::nullopt;
    return *it;
}

QString loginLocationFor(const QString& location) {
    // Encoding keeps the location's own "?" and "&" inside one value; unencoded, the b=2 in
    // "/stats?a=1&b=2" would become a parameter of the login page.
    return QStringLiteral("/login?from=") + vtEncodeQueryComponent(location);
}

}  // namespace vt
