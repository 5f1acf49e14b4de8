#pragma once
// The locations the lobby and the history push. Every value goes in with the standard
// query encoding, so a value like "x&session=1" stays one value.

#include "core/json/reader.h"
#include "features/lobby/model/custom_train.h"
#include "features/training/model/session_record.h"

#include <QString>

#include <optional>

namespace vt {

// "/training?mode={id}&new=1".
QString modeStartLocation(const QString& mode);
// "/training?pat={id}".
QString patternTrainLocation(const QString& pattern);
// "/backtest?pattern={id}".
QString patternBacktestLocation(const QString& pattern);
// "/training?goal={id}".
QString goalTrainLocation(const QString& goal);
// "/training" with the query of a server action map.
QString actionLocation(const json::Json& action);
// "/training" with "mode" and then the filters' keys (from, to, nost, setup, hold).
QString customTrainLocation(const CustomTrainResult& result);
// A running game resumes, a finished one opens its review; other games have none.
std::optional<QString> recordTapLocation(const SessionRecord& record);

}  // namespace vt
