#pragma once
// The /training page's fields, read from its location, and whether the preparation
// view comes first.

#include "app/router/location.h"
#include "features/training/model/train_filters.h"

#include <optional>

namespace vt {

struct TrainingPageArgs {
    QString mode = QStringLiteral("blind_a");
    std::optional<QString> session;
    TrainFilters filters;
    std::optional<QString> pat;
    std::optional<QString> goal;
    std::optional<QString> strategy;
    std::optional<QString> lesson;
    bool daily = false;
    bool isNew = false;
    bool noHint = false;
    bool prep = true;
    // The whole query, from which the training screen reads its chart choice.
    VtQuery query;
    bool operator==(const TrainingPageArgs&) const = default;
};

// Whether a game opens on its preparation view.
bool trainingNeedsPrep(bool daily, const TrainFilters& filters, bool isNew, const std::optional<QString>& goal,
                       const std::optional<QString>& session);

TrainingPageArgs trainingPageArgs(const VtQuery& query);

}  // namespace vt
