/*
 * Builds the in-app locations that lessons lead to, along with a few shared texts and the debug
 * line for failed writes. A practice action becomes either a fixed page or a /training query. That
 * query is put together from the action, the chart settings for the lesson and the year limits.
 */
#include "features/learn/state/learn_locations.h"

#include "app/router/location.h"
#include "app/router/locations.h"
#include "core/net/failure_policy.h"
#include "features/learn/model/learn_key.h"
#include "features/learn/model/learn_reading.h"
#include "features/training/state/indicator_prefs.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

namespace vt {

Q_LOGGING_CATEGORY(lcLearn, "vt.learn")

namespace {

using Json = nlohmann::ordered_json;

// The chart a lesson's game opens with.
ChartUrlParams chartFor(const QString& lessonKey) {
    // Lessons about an indicator or a period open with it on the chart; other keys keep the
    // defaults of ChartUrlParams.
    ChartUrlParams c;
    if (lessonKey == QStringLiteral("macd")) c.sub = VtSubIndicator::macd;
    else if (lessonKey == QStringLiteral("kdj-rsi")) c.sub = VtSubIndicator::kdj;
    else if (lessonKey == QStringLiteral("boll")) c.overlay = VtOverlay::boll;
    else if (lessonKey == QStringLiteral("period")) c.period = VtPeriod::week;
    return c;
}

// A number's integer part, else the value's text read as a whole number.
std::optional<int> yearOf(const Json& action, const char* key) {
    const auto it = action.find(key);
    if (it == action.end()) return std::nullopt;
    // A number too large for int is clamped by intPart, whereas the same digits in a string fail
    // toInt below and give none.
    if (it->is_number()) return learnread::intPart(*it);
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    // Null turns into empty text and true into "true"; neither matches the pattern, so both give
    // none. " 2015 " is trimmed and gives 2015.
    const QString text = learnread::cellText(*it).trimmed();
    if (!whole.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

}  // namespace

QString learnLessonLocation(const QString& key) {
    if (!isLearnLessonKey(key)) return QStringLiteral("/learn");
    return QStringLiteral("/learn/") + key;
}

std::optional<QString> learnPracticeLocation(const Json& action, const QString& lessonKey) {
    if (!action.is_object()) return std::nullopt;
    // A null route counts as no route and goes on to start a game. A route that is not a string
    // becomes an empty page name, matches nothing and gives none.
    if (const auto route = action.find("route"); route != action.end() && !route->is_null()) {
        const std::string page = route->is_string() ? route->get<std::string>() : std::string();
        if (page == "strategy") return QStringLiteral("/strategy");
        if (page == "backtest") return QStringLiteral("/backtest");
        if (page == "profile") return QStringLiteral("/profile");
        return std::nullopt;
    }
    // Works on a copy because the action is const. The chart settings, lesson and new flag are
    // written over it, so they win over keys of the same name in the action.
    Json working = action;
    for (const auto& [key, value] : chartFor(lessonKey).toAction()) working[key.toStdString()] = value.toStdString();
    if (!lessonKey.isEmpty()) working["lesson"] = lessonKey.toStdString();
    working["new"] = true;
    VtQuery query = trainingQuery(working);
    TrainFilters years;
    // The years are read from the untouched action through yearOf, which accepts both numbers and
    // numeric text, and are appended after the training query.
    years.yearFrom = yearOf(action, "year_from");
    years.yearTo = yearOf(action, "year_to");
    query.append(trainFiltersToQuery(years));
    return VtLocation{QStringLiteral("/training"), query}.toString();
}

QString learnProgressCount(int done, int total) {
    return QStringLiteral("读完 %1 / 共 %2 课").arg(done).arg(total);
}

QString learnStageName(int n, const QString& title) {
    if (title.startsWith(QStringLiteral("选修")) || n < 1) return title;
    // The title is inserted last, so a "%1" inside it stays as written.
    return QStringLiteral("第 %1 阶段 · %2").arg(n).arg(title);
}

void learnLogFailure(const QString& what, const std::exception_ptr& error) {
    QString detail = QStringLiteral("未知错误");
    try {
        // Rethrowing is the way to get at the exception behind the pointer. A null pointer or an
        // unknown type keeps the default text.
        if (error) std::rethrow_exception(error);
    } catch (const ApiException& e) {
        detail = e.toString();
    } catch (const std::exception& e) {
        detail = QString::fromUtf8(e.what());
    } catch (...) {
    }
    qCDebug(lcLearn).noquote() << QStringLiteral("学习路线：") + what + QStringLiteral(" 没成功（") + detail +
                                      QStringLiteral("）");
}

}  // namespace vt
