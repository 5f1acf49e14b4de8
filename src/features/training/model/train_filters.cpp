/*
 * Turns a new game's filters into the JSON sent to the server and hashes them for use as a key.
 */
#include "features/training/model/train_filters.h"

#include <QHashFunctions>

namespace vt {

json::Json TrainFilters::toJson() const {
    json::Json out = json::Json::object();
    if (yearFrom) out["year_from"] = *yearFrom;
    if (yearTo) out["year_to"] = *yearTo;
    if (excludeSt) out["exclude_st"] = true;
    if (setup) out["setup"] = setup->toStdString();
    if (hold) out["hold"] = true;
    if (holdPnl) out["hold_pnl"] = holdPnl->toStdString();
    return out;
}

bool TrainFilters::isEmpty() const {
    return !yearFrom && !yearTo && !setup && !holdPnl && !excludeSt && !hold;
}

// Each optional adds its has_value flag as well as its value, so an unset year and a year of 0
// feed different input. A field added to the struct belongs here and in isEmpty too.
std::size_t qHash(const TrainFilters& f, std::size_t seed) noexcept {
    return qHashMulti(seed, f.yearFrom.has_value(), f.yearFrom.value_or(0), f.yearTo.has_value(),
                      f.yearTo.value_or(0), f.excludeSt, f.setup.has_value(), f.setup.value_or(QString()),
                      f.hold, f.holdPnl.has_value(), f.holdPnl.value_or(QString()));
}

}  // namespace vt
