/*
 * Builds the page's router addresses as text: a drill's choices and a suggested pattern both pass
 * through trainingQuery, a session id through reviewQuery.
 */
#include "features/profile/state/profile_locations.h"

#include "app/router/locations.h"

namespace vt {

namespace {

QString training(const VtQuery& query) { return VtLocation{QStringLiteral("/training"), query}.toString(); }

}  // namespace

QString drillLocation(const json::Json& action) {
    json::Json scalars = json::Json::object();
    // An action that isn't an object leaves the map empty, so the query is built from no choices.
    if (action.is_object())
        for (auto it = action.begin(); it != action.end(); ++it)
            if (it->is_string() || it->is_number() || it->is_boolean()) scalars[it.key()] = *it;
    return training(trainingQuery(scalars));
}

QString nextStepLocation(const QString& pattern) { return training(trainingQuery(json::Json{{"pattern", pattern.toStdString()}})); }

QString noteReviewLocation(const QString& sessionId) {
    return VtLocation{QStringLiteral("/review"), reviewQuery(sessionId)}.toString();
}

}  // namespace vt
