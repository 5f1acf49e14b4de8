/*
 * Builds the locations that pages link to and reads training filters back from a query. Training
 * links pass their choices as a JSON object through trainingQuery(), which maps its keys to the
 * shorter query names, so the links built here share one vocabulary with a server's action map.
 * VtLocation then does the escaping. Ids that fail isValidPathId() fall back to a list location
 * instead of being written out.
 */
#include "app/router/locations.h"

#include "core/net/api_path.h"
#include "features/training/model/catalog.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

namespace vt {

Q_LOGGING_CATEGORY(lcLocations, "vt.router")

namespace {

// Null gives none, so the caller leaves the key out. Strings pass unquoted, and other non-float
// values use their JSON text, such as 5 as "5" or true as "true".
std::optional<QString> asText(const nlohmann::ordered_json& v) {
    if (v.is_null()) return std::nullopt;
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_number_float()) {
        // Whole doubles keep their ".0", as a server's number prints.
        const double d = v.get<double>();
        // 17 significant digits are enough to restore any double. 12.0 prints as "12" here and
        // gets its ".0" below, while 1e20 prints with an exponent and is left alone.
        QString s = QString::number(d, 'g', 17);
        if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && !s.contains(QLatin1String("inf")) &&
            !s.contains(QLatin1String("nan")))
            s += QStringLiteral(".0");
        return s;
    }
    return QString::fromStdString(v.dump());
}

// Only true and the string "1" count; the number 1 and the string "true" do not.
bool isOne(const nlohmann::ordered_json& v) { return (v.is_boolean() && v.get<bool>()) || (v.is_string() && v.get<std::string>() == "1"); }

// The pattern is stricter than toInt(), which would ignore surrounding spaces. Digits too large
// for an int, such as "99999999999", also give none; the range is otherwise unchecked.
std::optional<int> asYear(const std::optional<QString>& s) {
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!s || !digits.match(*s).hasMatch()) return std::nullopt;
    bool ok = false;
    const int v = s->toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

}  // namespace

// The query's order follows the calls below, not the map's own order. {"hold": true, "session_id":
// "7"} becomes "session=7&hold=1". Anything but an object gives an empty query, and an empty
// string is still written as an empty value.
VtQuery trainingQuery(const nlohmann::ordered_json& server) {
    VtQuery q;
    if (!server.is_object()) return q;
    auto text = [&](const char* from, const char* to) {
        auto it = server.find(from);
        if (it == server.end()) return;
        if (auto s = asText(*it)) q.set(QString::fromLatin1(to), *s);
    };
    auto flag = [&](const char* from, const char* to) {
        auto it = server.find(from);
        if (it != server.end() && isOne(*it)) q.set(QString::fromLatin1(to), QStringLiteral("1"));
    };
    text("session_id", "session");
    text("mode", "mode");
    text("pattern", "pat");
    text("setup", "setup");
    text("goal", "goal");
    flag("hold", "hold");
    text("hold_pnl", "hpnl");
    text("strategy", "strategy");
    flag("new", "new");
    flag("daily", "daily");
    text("lesson", "lesson");
    text("sub", "sub");
    text("overlay", "overlay");
    text("period", "period");
    return q;
}

// Unset filters write no key, so filters with nothing set give an empty query. Key names must stay
// in step with trainFiltersFromQuery().
VtQuery trainFiltersToQuery(const TrainFilters& f) {
    VtQuery q;
    if (f.yearFrom) q.set(QStringLiteral("from"), QString::number(*f.yearFrom));
    if (f.yearTo) q.set(QStringLiteral("to"), QString::number(*f.yearTo));
    if (f.excludeSt) q.set(QStringLiteral("nost"), QStringLiteral("1"));
    if (f.setup) q.set(QStringLiteral("setup"), *f.setup);
    if (f.hold) q.set(QStringLiteral("hold"), QStringLiteral("1"));
    if (f.holdPnl) q.set(QStringLiteral("hpnl"), *f.holdPnl);
    return q;
}

// Values come from a location and may be anything: an unreadable year or an unknown "hpnl" is left
// unset, and the two flags need exactly "1".
TrainFilters trainFiltersFromQuery(const VtQuery& query) {
    TrainFilters f;
    f.yearFrom = asYear(query.value(QStringLiteral("from")));
    f.yearTo = asYear(query.value(QStringLiteral("to")));
    f.excludeSt = query.value(QStringLiteral("nost")) == QStringLiteral("1");
    f.setup = query.value(QStringLiteral("setup"));
    f.hold = query.value(QStringLiteral("hold")) == QStringLiteral("1");
    const auto pnl = query.value(QStringLiteral("hpnl"));
    if (pnl == QStringLiteral("loss") || pnl == QStringLiteral("profit")) f.holdPnl = pnl;
    return f;
}

// Goal "g", year from 2015, session "s1" and mode "m" give
// "/training?goal=g&from=2015&session=s1&mode=m". Empty optional texts count as absent, but
// session and mode are written even when empty.
QString trainingSessionLocation(const TrainingSessionArgs& a) {
    nlohmann::ordered_json server = nlohmann::ordered_json::object();
    auto put = [&](const char* key, const std::optional<QString>& v) {
        if (v && !v->isEmpty()) server[key] = v->toStdString();
    };
    put("pattern", a.pattern);
    put("goal", a.goal);
    put("strategy", a.strategy);
    put("lesson", a.lesson);
    VtQuery q = trainingQuery(server);
    q.append(trainFiltersToQuery(a.filters));
    if (a.noHint) q.set(QStringLiteral("nohint"), QStringLiteral("1"));
    q.set(QStringLiteral("session"), a.session);
    q.set(QStringLiteral("mode"), a.mode);
    return VtLocation{QStringLiteral("/training"), q}.toString();
}

VtQuery backtestQuery(const QString& pattern) { return VtQuery{{QStringLiteral("pattern"), pattern}}; }

QString backtestJobLocation(const QString& job) {
    return VtLocation{QStringLiteral("/backtest"), VtQuery{{QStringLiteral("job"), job}}}.toString();
}

VtQuery reviewQuery(const QString& session) { return VtQuery{{QStringLiteral("session"), session}}; }

static QString idLocation(const QString& base, const QString& id) {
    // Ids follow the same rule as in request paths.
    if (!isValidPathId(id)) {
        qCWarning(lcLocations) << "refused an id unfit for a location under" << base;
        return base;
    }
    // A path needs the "%20" form of a space, since "+" stands for one only in queries.
    return base + QLatin1Char('/') + vtEncodeUriComponent(id);
}

QString strategyDetailLocation(const QString& id) { return idLocation(QStringLiteral("/strategy"), id); }

// The id travels in the query here, yet must meet the same rule as one in a path. Id "s1" with
// mode "m" gives "/training?mode=m&strategy=s1&new=1"; a missing or empty mode is left out.
QString strategyTrainingLocation(const QString& strategyId, const std::optional<QString>& mode) {
    if (!isValidPathId(strategyId)) {
        qCWarning(lcLocations) << "refused a strategy id unfit for a location";
        return QStringLiteral("/strategy");
    }
    nlohmann::ordered_json choices = nlohmann::ordered_json::object();
    if (mode && !mode->isEmpty()) choices["mode"] = mode->toStdString();
    choices["strategy"] = strategyId.toStdString();
    choices["new"] = true;
    return VtLocation{QStringLiteral("/training"), trainingQuery(choices)}.toString();
}

QString VtRoute::savedRun(const QString& id) { return idLocation(QStringLiteral("/backtest/runs"), id); }

QString dailyCtaRoute(const DailyQuestion& q) {
    // Starts as JSON null and becomes an object at the first keyed assignment; both branches make
    // one, so trainingQuery() gets the object it needs. A played question with id "9" leads to
    // "/training?session=9", otherwise the result has the mode and "daily=1".
    nlohmann::ordered_json choice;
    if (q.played && q.sessionId) {
        choice["session_id"] = q.sessionId->toStdString();
    } else {
        choice["mode"] = q.mode.toStdString();
        choice["daily"] = true;
    }
    return VtLocation{QStringLiteral("/training"), trainingQuery(choice)}.toString();
}

}  // namespace vt
