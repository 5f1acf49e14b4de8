/*
 * Builds a "/training" location whose query carries either the id of the played game or the
 * question's mode with the daily flag.
 */
#include "features/home/model/daily_route.h"

#include "app/router/locations.h"
#include "features/training/model/catalog.h"

#include <nlohmann/json.hpp>

namespace vt {

QString dailyCtaRoute(const DailyQuestion& q) {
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
