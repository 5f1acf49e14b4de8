#pragma once
// Builders of the locations and queries that pages link to.

#include "app/router/location.h"
#include "features/training/model/train_filters.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace vt {

struct DailyQuestion;

// The query of a /training location from a server's action map.
VtQuery trainingQuery(const nlohmann::ordered_json& server);
VtQuery trainFiltersToQuery(const TrainFilters& f);
TrainFilters trainFiltersFromQuery(const VtQuery& query);

struct TrainingSessionArgs {
    TrainFilters filters;
    std::optional<QString> goal;
    std::optional<QString> lesson;
    QString mode;
    bool noHint = false;
    std::optional<QString> pattern;
    QString session;
    std::optional<QString> strategy;
};
// The /training location of a running game.
QString trainingSessionLocation(const TrainingSessionArgs& args);

VtQuery backtestQuery(const QString& pattern);
QString backtestJobLocation(const QString& job);
VtQuery reviewQuery(const QString& session);
// "/strategy/{id}"; an id unfit for a path segment leads to the strategy list.
QString strategyDetailLocation(const QString& id);
// The /training location of a new game under a strategy, in its mode when it has one;
// an unfit id leads to the strategy list.
QString strategyTrainingLocation(const QString& strategyId, const std::optional<QString>& mode);

struct VtRoute {
    // "/backtest/runs/{id}"; an unfit id leads to the saved-run list.
    static QString savedRun(const QString& id);
};

// Where the daily question's action leads: a new daily game of the question's mode until
// it is played, then the played game (or, without its id, the daily game again).
QString dailyCtaRoute(const DailyQuestion& q);

}  // namespace vt
