/*
 * Reads the player's notes, where most keys may be absent, and cuts the day out of a note's time.
 */
#include "features/profile/model/train_note.h"

namespace vt {

QString TrainNote::day() const {
    // A missing time gives "" as well. The text is cut, not parsed, so the day is the one written,
    // with no time zone shift.
    if (!at || at->size() < 10) return {};
    return at->left(10);
}

TrainNote TrainNote::fromJson(const json::Obj& r) {
    TrainNote n;
    n.sessionId = r.opt<QString>("session_id", {});
    n.note = r.opt<QString>("note", {});
    r.dropped<QString>("mode_label");
    n.displayName = r.maybe<QString>("display_name");
    n.tsCode = r.maybe<QString>("ts_code");
    n.returnPct = r.maybe<double>("return_pct");
    n.benchmarkReturnPct = r.maybe<double>("benchmark_return_pct");
    n.beatBenchmark = r.maybe<bool>("beat_benchmark");
    n.at = r.maybe<QString>("at");
    return n;
}

std::vector<TrainNote> TrainNote::listFrom(const json::Obj& reply) { return reply.list("items", TrainNote::fromJson); }

}  // namespace vt
