/*
 * Reads the server's suggestion from JSON, giving each missing field a default, and tells whether
 * its action holds a key that a game can be opened with.
 */
#include "features/lobby/model/train_suggestion.h"

namespace vt {

bool TrainSuggestion::canAct() const {
    // One of these keys is enough; its value is not looked at.
    for (const char* key : {"session_id", "mode", "pattern", "setup", "goal"})
        if (action.contains(key)) return true;
    return false;
}

TrainSuggestion TrainSuggestion::fromJson(const json::Obj& r) {
    TrainSuggestion s;
    s.kind = r.opt<QString>("kind", QStringLiteral("none"));
    s.title = r.opt<QString>("title", {});
    s.reason = r.opt<QString>("reason", {});
    if (const auto a = r.maybe<json::Obj>("action")) s.action = a->raw();
    s.todaySwapped = r.opt<int>("today_swapped", 0);
    return s;
}

}  // namespace vt
