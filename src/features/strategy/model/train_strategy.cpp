/*
 * Reads strategies with their records from JSON, judges how far a record can be relied on, and
 * writes drafts back. StrategyBook reads its items through TrainStrategy, which hands the nested
 * parts to their own parsers; several optional parts are simply left out when their outer shape is
 * wrong. The minimum game count lives on the book, not on the strategy, so callers must pass it in
 * when they ask for a standing.
 */
#include "features/strategy/model/train_strategy.h"

namespace vt {

namespace {

// Text that is not blank after trimming, kept untrimmed; anything else is none.
std::optional<QString> nonBlankText(const json::Obj& r, std::string_view key) {
    const auto v = r.tolerant(key);
    // A value of another type counts as absent, so a faulty rule text does not cost the strategy.
    if (!v || !v->isString()) return std::nullopt;
    QString s = v->as<QString>();
    if (s.trimmed().isEmpty()) return std::nullopt;
    return s;
}

}  // namespace

StrategyStats StrategyStats::fromJson(const json::Obj& r) {
    StrategyStats s;
    // A missing count reads as 0 games, whereas a missing rate or factor stays none.
    s.n = r.opt<int>("n", 0);
    s.winRate = r.maybe<double>("win_rate");
    s.winRateLo = r.maybe<double>("win_rate_lo");
    s.winRateHi = r.maybe<double>("win_rate_hi");
    s.profitFactor = r.maybe<double>("profit_factor");
    s.excessPp = r.maybe<double>("excess_pp");
    s.holdBars = r.maybe<double>("hold_bars");
    // Only an object is read, and that one strictly.
    if (const auto trend = r.tolerantObj("recent_trend")) s.recentTrend = Improvement::fromJson(*trend);
    s.reliable = r.opt<bool>("reliable", false);
    s.hint = r.opt<QString>("hint", {});
    s.wins = r.maybe<int>("wins");
    s.nScored = r.maybe<int>("n_scored");
    return s;
}

std::optional<StrategySameAs> StrategySameAs::fromJson(const std::optional<json::Value>& value) {
    if (!value || !value->isObject()) return std::nullopt;
    const json::Obj r = value->obj();
    const QString name = r.opt<QString>("name", {}).trimmed();
    const QString id = r.opt<QString>("id", {});
    // The name is required and comes out trimmed; the id may be empty.
    if (name.isEmpty()) return std::nullopt;
    return StrategySameAs{id, name};
}

const StrategyStanding& StrategyStanding::reliableStanding() {
    static const StrategyStanding s{true, {}};
    return s;
}

StrategyStanding StrategyStanding::of(const TrainStrategy& strategy, std::optional<int> minN) {
    const int n = strategy.stats ? strategy.stats->n : 0;
    // The reliable flag alone is not enough: the minimum must be known and reached too. Since
    // stats are tested here, a reliable result implies that strategy.stats is set, which
    // strategyStatPlan depends on when it dereferences them.
    if (minN && strategy.stats && strategy.stats->reliable && n >= *minN) return reliableStanding();
    if (strategy.stats) {
        // A hint from the record goes before the computed texts; a blank one is ignored.
        const QString hint = strategy.stats->hint.trimmed();
        if (!hint.isEmpty()) return {false, hint};
    }
    if (!minN) return {false, QStringLiteral("局数还不够，先打几局")};
    // Widened first, because a large minimum less a negative n could overflow int.
    const long long k = static_cast<long long>(*minN) - n;
    // Reached when the count suffices but the record is not flagged reliable: 20 of 20 games gives
    // k = 0, and asking for 0 more would make no sense.
    if (k < 1) return {false, QStringLiteral("局数还不够")};
    // With a minimum of 20, no games gives 练 20 局 and 12 games gives 再练 8 局.
    const QString prefix = n != 0 ? QStringLiteral("再练") : QStringLiteral("练");
    return {false, prefix + QLatin1Char(' ') + QString::number(k) + QStringLiteral(" 局，就能看出它适不适合你")};
}

TrainStrategy TrainStrategy::fromJson(const json::Obj& r) {
    TrainStrategy t;
    t.id = r.opt<QString>("id", {});
    t.name = r.opt<QString>("name", {});
    t.memo = r.opt<QString>("memo", {});
    t.source = r.opt<QString>("source", QStringLiteral("user"));
    r.dropped<QString>("origin");
    // Without a spec object the strategy is still listed, but its spec stays none, which the
    // editor's form has to allow for.
    if (const auto spec = r.tolerantObj("spec")) t.spec = StrategySpec::fromJson(*spec);
    if (const auto stats = r.tolerantObj("stats")) t.stats = StrategyStats::fromJson(*stats);
    t.entryText = nonBlankText(r, "entry_text");
    t.exitText = nonBlankText(r, "exit_text");
    t.detail = parseStrategyDetailSections(r.tolerant("detail"));
    t.playbook = parseStrategyPlaybookSections(r.tolerant("playbook"));
    t.backtest = parseStrategyBacktest(r.tolerant("backtest"));
    t.sameAs = StrategySameAs::fromJson(r.tolerant("same_as"));
    return t;
}

StrategyBook StrategyBook::fromJson(const json::Obj& r) {
    StrategyBook b;
    b.items = r.list("items", TrainStrategy::fromJson);
    // Left as none when absent; no record then counts as reliable in StrategyStanding::of.
    b.strategyMinN = r.maybe<int>("strategy_min_n");
    return b;
}

const StrategyBook& StrategyBook::empty() {
    static const StrategyBook b;
    return b;
}

std::vector<TrainStrategy> StrategyBook::builtin() const {
    // Holds copies, so the result stays valid after the book is gone.
    std::vector<TrainStrategy> out;
    for (const auto& s : items)
        if (s.isBuiltin()) out.push_back(s);
    return out;
}

std::vector<TrainStrategy> StrategyBook::mine() const {
    std::vector<TrainStrategy> out;
    for (const auto& s : items)
        if (!s.isBuiltin()) out.push_back(s);
    return out;
}

const TrainStrategy* StrategyBook::find(const QString& id) const {
    // The pointer aims into items and dangles once that vector changes or the book is destroyed;
    // the first match wins.
    for (const auto& s : items)
        if (s.id == id) return &s;
    return nullptr;
}

json::Json StrategyDraft::toJson() const {
    json::Json j = json::Json::object();
    // toStdString converts to UTF-8, so Chinese names survive in the JSON text.
    j["name"] = name.toStdString();
    j["memo"] = memo.toStdString();
    j["spec"] = spec.toJson();
    return j;
}

}  // namespace vt
