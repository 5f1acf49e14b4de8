/*
 * Reads a lobby mode and the pointer to an unfinished game from the server's JSON, with required
 * keys for identity and position and defaults for the rest.
 */
#include "features/training/model/train_mode.h"

namespace vt {

TrainMode TrainMode::fromJson(const json::Obj& r) {
    TrainMode m;
    m.mode = r.req<QString>("mode");
    m.label = r.req<QString>("label");
    m.ready = r.opt<bool>("ready", false);
    m.reason = r.opt<QString>("reason", {});
    // Named here although no member keeps the value.
    r.dropped<int>("lot_size");
    m.allowShort = r.opt<bool>("allow_short", false);
    m.canBacktest = r.opt<bool>("can_backtest", false);
    m.eventSampled = r.opt<bool>("event_sampled", false);
    m.barFreq = r.opt<QString>("bar_freq", QStringLiteral("daily"));
    m.backtestReason = r.opt<QString>("backtest_reason", {});
    m.tPlusOne = r.opt<bool>("t_plus_one", true);
    m.maxLeverage = r.opt<double>("max_leverage", 1);
    // Both pool sizes stay optional, so an unsent size can be told from a pool of 0.
    m.poolSize = r.maybe<int>("pool_size");
    m.backtestPoolSize = r.maybe<int>("backtest_pool_size");
    return m;
}

ActivePointer ActivePointer::fromJson(const json::Obj& r) {
    ActivePointer p;
    p.sessionId = r.req<QString>("session_id");
    p.mode = r.req<QString>("mode");
    p.modeLabel = r.opt<QString>("mode_label", {});
    p.cursor = r.req<int>("cursor");
    p.totalBars = r.req<int>("total_bars");
    r.dropped<int>("played_bars");
    return p;
}

}  // namespace vt
