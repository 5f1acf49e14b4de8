#include "app/router/routes.h"

#include "app/router/location.h"

#include <QUrl>

namespace vt {

namespace {

QStringList segments(const QString& path) { return path.split(QLatin1Char('/'), Qt::SkipEmptyParts); }

}  // namespace

const QList<QPair<QString, QString>>& vtTitleMap() {
    static const QList<QPair<QString, QString>> map{
        {QStringLiteral("/"), QStringLiteral("我的训练")},
        {QStringLiteral("/learn"), QStringLiteral("学习路线")},
        {QStringLiteral("/learn/:key"), QStringLiteral("课程详情")},
        {QStringLiteral("/learn/review"), QStringLiteral("错题本")},
        {QStringLiteral("/practice"), QStringLiteral("练习")},
        {QStringLiteral("/training"), QStringLiteral("训练")},
        {QStringLiteral("/review"), QStringLiteral("复盘")},
        {QStringLiteral("/history"), QStringLiteral("训练记录")},
        {QStringLiteral("/wallet"), QStringLiteral("我的爆竹")},
        {QStringLiteral("/profile"), QStringLiteral("训练画像")},
        {QStringLiteral("/stats"), QStringLiteral("数据统计")},
        {QStringLiteral("/strategy"), QStringLiteral("战法")},
        {QStringLiteral("/strategy/:id"), QStringLiteral("战法详情")},
        {QStringLiteral("/backtest"), QStringLiteral("形态回测")},
        {QStringLiteral("/backtest/runs"), QStringLiteral("回测报告")},
        {QStringLiteral("/backtest/runs/:id"), QStringLiteral("已保存的报告")},
        {QStringLiteral("/download"), QStringLiteral("下载")},
        {QStringLiteral("/login"), QStringLiteral("登录")},
        {QStringLiteral("/_design"), QStringLiteral("设计 token")},
        {QStringLiteral("/_chart"), QStringLiteral("图表预览")},
    };
    return map;
}

const QStringList& vtRoutePatterns() {
    static const QStringList patterns{
        QStringLiteral("/login"),         QStringLiteral("/"),
        QStringLiteral("/learn"),         QStringLiteral("/learn/review"),
        QStringLiteral("/learn/:key"),    QStringLiteral("/practice"),
        QStringLiteral("/history"),       QStringLiteral("/profile"),
        QStringLiteral("/wallet"),        QStringLiteral("/download"),
        QStringLiteral("/backtest"),      QStringLiteral("/backtest/runs"),
        QStringLiteral("/backtest/runs/:id"), QStringLiteral("/strategy"),
        QStringLiteral("/strategy/:id"),  QStringLiteral("/stats"),
        QStringLiteral("/review"),        QStringLiteral("/training"),
    };
    return patterns;
}

const QStringList& vtLoginOnlyRoutes() {
    static const QStringList set{
        QStringLiteral("/history"),  QStringLiteral("/wallet"),        QStringLiteral("/profile"),
        QStringLiteral("/stats"),    QStringLiteral("/strategy"),      QStringLiteral("/review"),
        QStringLiteral("/backtest/runs"), QStringLiteral("/backtest/runs/:id"),
    };
    return set;
}

std::optional<QString> vtRouteOf(const QString& path) {
    const QStringList got = segments(path);
    std::optional<QString> best;
    int bestLiterals = -1;
    for (const auto& [pattern, title] : vtTitleMap()) {
        const QStringList want = segments(pattern);
        if (want.size() != got.size()) continue;
        int literals = 0;
        bool ok = true;
        for (qsizetype i = 0; i < want.size() && ok; ++i) {
            if (want[i].startsWith(QLatin1Char(':'))) {
                ok = !got[i].isEmpty();
            } else {
                ok = want[i] == got[i];
                ++literals;
            }
        }
        if (ok && literals > bestLiterals) {
            best = pattern;
            bestLiterals = literals;
        }
    }
    return best;
}

QHash<QString, QString> vtRouteParams(const QString& pattern, const QString& path) {
    QHash<QString, QString> params;
    const QStringList want = segments(pattern);
    const QStringList got = segments(path);
    for (qsizetype i = 0; i < want.size() && i < got.size(); ++i) {
        if (want[i].startsWith(QLatin1Char(':'))) params.insert(want[i].mid(1), vtDecodeUriComponent(got[i]).value_or(got[i]));
    }
    return params;
}

bool vtRequiresLogin(const QString& path) {
    const QStringList& set = vtLoginOnlyRoutes();
    if (set.contains(path)) return true;
    if (path.startsWith(QStringLiteral("/strategy/")) && path.size() >= 11) return true;
    const auto route = vtRouteOf(path);
    return route && set.contains(*route);
}

QString vtPageTitle(const QString& location) {
    const QString path = VtLocation::parse(location).path;
    QString title = QStringLiteral("页面不存在");
    if (const auto route = vtRouteOf(path)) {
        for (const auto& [pattern, t] : vtTitleMap())
            if (pattern == *route) title = t;
    }
    return title + QStringLiteral(" · Vantle");
}

QString vtSafeReturnTo(const std::optional<QString>& from) {
    const QString home = QStringLiteral("/");
    if (!from || from->isEmpty()) return home;
    const auto decoded = vtDecodeUriComponent(*from);
    if (!decoded) return home;
    const QString& t = *decoded;
    if (!t.startsWith(QLatin1Char('/')) || t.startsWith(QStringLiteral("//"))) return home;
    const QUrl url(t, QUrl::TolerantMode);
    if (!url.isValid() || !url.scheme().isEmpty() || !url.authority().isEmpty()) return home;
    return t;
}

std::optional<QString> vtAuthRedirectFor(std::optional<bool> signedIn, const QString& location) {
    if (!signedIn) return std::nullopt;
    const VtLocation loc = VtLocation::parse(location);
    if (*signedIn) {
        if (loc.path == QStringLiteral("/login")) return vtSafeReturnTo(loc.query.value(QStringLiteral("from")));
        return std::nullopt;
    }
    if (vtRequiresLogin(loc.path)) return QStringLiteral("/login?from=") + vtEncodeUriComponent(location);
    return std::nullopt;
}

}  // namespace vt
