/*
 * Builds the report structs from the server's JSON, from the root object down:
 * TrainReport::fromJson reads the counts, hands each nested section to that type's own fromJson
 * and maps the lists through the reader of their element. Figures that may be missing stay
 * optional, so that "no figure" is kept apart from zero, while counts fall back to 0, flags to
 * false and texts to an empty string.
 */
#include "features/stats/model/train_report.h"

namespace vt {

namespace {

// Absent or null reads as an empty object; anything else must be one.
template <class T>
T recordOrEmpty(const json::Obj& r, std::string_view key) {
    // For a missing section T's own reader runs over {}, which keeps the defaults in one place: a
    // report without "split" ends with games 0 and net 0 on both sides.
    if (const auto o = r.maybe<json::Obj>(key)) return T::fromJson(*o);
    static const json::Json empty = json::Json::object();
    return T::fromJson(json::Obj(empty, std::string(key)));
}

}  // namespace

TrendBucket TrendBucket::fromJson(const json::Obj& r) {
    TrendBucket b;
    b.key = r.opt<QString>("key", {});
    b.games = r.opt<int>("games", 0);
    // No default here: judged() asks whether excess, win rate and fees are present, so a 0 put in
    // for a missing one would make the bucket count as judged.
    b.excessPp = r.maybe<double>("excess_pp");
    b.winRate = r.maybe<double>("win_rate");
    b.winRateLo = r.maybe<double>("win_rate_lo");
    b.winRateHi = r.maybe<double>("win_rate_hi");
    b.fees = r.maybe<double>("fees");
    return b;
}

ReportTrend ReportTrend::fromJson(const json::Obj& r) {
    ReportTrend t;
    t.weekly = r.list("weekly", TrendBucket::fromJson);
    t.monthly = r.list("monthly", TrendBucket::fromJson);
    return t;
}

MatrixCell MatrixCell::fromJson(const json::Obj& r) {
    MatrixCell c;
    c.mode = r.opt<QString>("mode", {});
    c.pattern = r.opt<QString>("pattern", {});
    c.n = r.opt<int>("n", 0);
    c.reliable = r.opt<bool>("reliable", false);
    c.excessPp = r.maybe<double>("excess_pp");
    c.winRate = r.maybe<double>("win_rate");
    c.winRateLo = r.maybe<double>("win_rate_lo");
    c.winRateHi = r.maybe<double>("win_rate_hi");
    return c;
}

// "patterns" is read and thrown away; the read remains so that a value of the wrong type still
// fails the report.
ReportMatrix ReportMatrix::fromJson(const json::Obj& r) {
    ReportMatrix m;
    m.modes = r.list<QString>("modes");
    (void)r.list<QString>("patterns");
    m.cells = r.list("cells", MatrixCell::fromJson);
    return m;
}

SlippageRule SlippageRule::fromJson(const json::Obj& r) {
    return {r.maybe<double>("pct"), r.opt<QString>("note", {})};
}

ReportCosts ReportCosts::fromJson(const json::Obj& r) {
    ReportCosts c;
    c.totalFee = r.maybe<double>("total_fee");
    c.feePctAvg = r.maybe<double>("fee_pct_avg");
    c.avgOpens = r.maybe<double>("avg_opens");
    c.slippageRule = recordOrEmpty<SlippageRule>(r, "slippage_rule");
    return c;
}

// Filled by position from two ints, so a swap of games and net would still compile.
SplitSide SplitSide::fromJson(const json::Obj& r) { return {r.opt<int>("games", 0), r.opt<int>("net", 0)}; }

ReportSplit ReportSplit::fromJson(const json::Obj& r) {
    return {recordOrEmpty<SplitSide>(r, "same"), recordOrEmpty<SplitSide>(r, "self")};
}

ReportSkill ReportSkill::fromJson(const json::Obj& r) {
    ReportSkill s;
    s.name = r.opt<QString>("name", {});
    s.n = r.opt<int>("n", 0);
    // A row without the flag counts as unreliable, and StatsSkillRows then prints its game count
    // but no figures.
    s.reliable = r.opt<bool>("reliable", false);
    s.winRate = r.maybe<double>("win_rate");
    s.winRateLo = r.maybe<double>("win_rate_lo");
    s.winRateHi = r.maybe<double>("win_rate_hi");
    s.excessPp = r.maybe<double>("excess_pp");
    s.holdBars = r.maybe<double>("hold_bars");
    s.maxDrawdown = r.maybe<double>("max_drawdown");
    return s;
}

// An empty object still gives a complete report; its games of 0 makes StatsBody choose the empty
// state.
TrainReport TrainReport::fromJson(const json::Obj& r) {
    TrainReport t;
    t.games = r.opt<int>("games", 0);
    t.allGames = r.opt<int>("all_games", 0);
    t.minN = r.opt<int>("min_n", 0);
    t.minBucketGames = r.opt<int>("min_bucket_games", 0);
    r.dropped<double>("window");
    t.trend = recordOrEmpty<ReportTrend>(r, "trend");
    t.matrix = recordOrEmpty<ReportMatrix>(r, "matrix");
    t.costs = recordOrEmpty<ReportCosts>(r, "costs");
    t.split = recordOrEmpty<ReportSplit>(r, "split");
    t.skill = r.list("skill", ReportSkill::fromJson);
    t.notes = r.list<QString>("notes");
    return t;
}

}  // namespace vt
