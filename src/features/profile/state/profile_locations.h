#pragma once
// The locations the profile page pushes.

#include "core/json/reader.h"

#include <QString>

namespace vt {

// "/training" with the query of a drill's action map. Only values that are a text, a
// number or a flag reach the query, and only under the keys a /training location reads:
// a list or an object from the server never becomes query text.
QString drillLocation(const json::Json& action);
// "/training?pat={pattern}": a new game on the suggested pattern.
QString nextStepLocation(const QString& pattern);
// "/review?session={id}".
QString noteReviewLocation(const QString& sessionId);

}  // namespace vt
