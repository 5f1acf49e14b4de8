/*
 * Turns the query of a /training location into the page's fields and derives from them whether
 * preparation comes first. Flags count only when their value is exactly 1, so nohint=true reads as
 * off.
 */
#include "features/training/ui/training_route.h"

#include "app/router/locations.h"

namespace vt {

bool trainingNeedsPrep(bool daily, const TrainFilters& filters, bool isNew, const std::optional<QString>& goal,
                       const std::optional<QString>& session) {
    if (session && !session->isEmpty()) return false;
    if (isNew) return false;
    if (filters.yearFrom || filters.yearTo || filters.setup) return false;
    // A goal skips preparation even when it is an empty string, whereas an empty session above
    // counts as none.
    if (goal) return false;
    return !daily;
}

TrainingPageArgs trainingPageArgs(const VtQuery& q) {
    TrainingPageArgs a;
    a.mode = q.valueOr(QStringLiteral("mode"), QStringLiteral("blind_a"));
    a.session = q.value(QStringLiteral("session"));
    a.filters = trainFiltersFromQuery(q);
    a.pat = q.value(QStringLiteral("pat"));
    a.goal = q.value(QStringLiteral("goal"));
    a.strategy = q.value(QStringLiteral("strategy"));
    a.lesson = q.value(QStringLiteral("lesson"));
    a.isNew = q.value(QStringLiteral("new")) == QStringLiteral("1");
    a.daily = q.value(QStringLiteral("daily")) == QStringLiteral("1");
    a.noHint = q.value(QStringLiteral("nohint")) == QStringLiteral("1");
    // Computed after the fields it depends on.
    a.prep = trainingNeedsPrep(a.daily, a.filters, a.isNew, a.goal, a.session);
    a.query = q;
    return a;
}

}  // namespace vt
