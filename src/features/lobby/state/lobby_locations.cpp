/*
 * Builds the path and query strings that the lobby and the history push. Fixed starts, server
 * actions and resumed games all pass a JSON map through trainingQuery, so they share one mapping
 * from choices to query keys. Custom games, backtests and reviews bring a query of their own.
 */
#include "features/lobby/state/lobby_locations.h"

#include "app/router/locations.h"

namespace vt {

namespace {

QString training(const VtQuery& query) { return VtLocation{QStringLiteral("/training"), query}.toString(); }

QString trainingOf(const json::Json& choices) { return training(trainingQuery(choices)); }

}  // namespace

QString modeStartLocation(const QString& mode) {
    return trainingOf(json::Json{{"mode", mode.toStdString()}, {"new", true}});
}

QString patternTrainLocation(const QString& pattern) { return trainingOf(json::Json{{"pattern", pattern.toStdString()}}); }

QString patternBacktestLocation(const QString& pattern) {
    return VtLocation{QStringLiteral("/backtest"), backtestQuery(pattern)}.toString();
}

QString goalTrainLocation(const QString& goal) { return trainingOf(json::Json{{"goal", goal.toStdString()}}); }

QString actionLocation(const json::Json& action) { return trainingOf(action); }

// The mode is put in front by hand because the filters' query is appended after it.
QString customTrainLocation(const CustomTrainResult& result) {
    VtQuery query{{QStringLiteral("mode"), result.mode}};
    query.append(trainFiltersToQuery(result.filters));
    return training(query);
}

// For a record that is neither active nor finished the caller gets none, and the history gives its
// row no tap.
std::optional<QString> recordTapLocation(const SessionRecord& record) {
    if (record.isActive())
        return trainingOf(json::Json{{"mode", record.mode.toStdString()}, {"session_id", record.sessionId.toStdString()}});
    if (record.isFinished()) return VtLocation{QStringLiteral("/review"), reviewQuery(record.sessionId)}.toString();
    return std::nullopt;
}

}  // namespace vt
