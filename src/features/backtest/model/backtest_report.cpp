/*
 * Reads the server's back-test JSON into plain records, working from the job down: BacktestJob
 * reads its result as a BacktestReport, which reads its scope, five summaries and curve through
 * one shared helper. Missing numbers mostly become 0, while figures whose absence means something
 * stay optional. Nothing is computed here.
 */
#include "features/backtest/model/backtest_report.h"

namespace vt {

namespace backtest_json {

// A text must not go through dump(), which would put quotes around it. The text "000001" keeps its
// zeros, the number 42 becomes "42".
QString stringForm(const json::Json& j) {
    if (j.is_string()) return QString::fromStdString(j.get_ref<const std::string&>());
    return QString::fromStdString(j.dump());
}

}  // namespace backtest_json

namespace {

using backtest_json::stringForm;

// A list or null; every element in its string form.
std::vector<QString> codes(const json::Obj& r, std::string_view key) {
    std::vector<QString> out;
    const auto v = r.maybe<json::Value>(key);
    // A missing list and an empty one look the same to the caller.
    if (!v) return out;
    for (const json::Value& e : v->list<json::Value>()) out.push_back(stringForm(e.raw()));
    return out;
}

// Text that is not blank after trimming, kept untrimmed; anything else is none.
std::optional<QString> label(const json::Obj& r, std::string_view key) {
    const auto v = r.tolerant(key);
    // The value arrives whatever its type, so the type is checked here before it is read as text.
    if (!v || !v->isString()) return std::nullopt;
    QString s = v->as<QString>();
    if (s.trimmed().isEmpty()) return std::nullopt;
    return s;
}

// A nested object: absent or null reads as an empty one.
template <class T>
T nested(const json::Obj& r, std::string_view key) {
    // The fallback runs T::fromJson on an empty object, so a missing section gets the same
    // defaults as one whose keys are all missing: a summary with n 0 and no payoff. Being static,
    // the object outlives the reader built on it.
    static const json::Json empty = json::Json::object();
    if (auto v = r.maybe(key, [](const json::Obj& o) { return T::fromJson(o); })) return std::move(*v);
    return T::fromJson(json::Obj(empty, std::string(key)));
}

}  // namespace

BacktestScope BacktestScope::fromJson(const json::Obj& r) {
    BacktestScope s;
    s.symbols = r.opt<int>("symbols", 0);
    s.symbolsWithSignal = r.opt<int>("symbols_with_signal", 0);
    s.signalCount = r.opt<int>("signals", 0);
    s.trades = r.opt<int>("trades", 0);
    s.firstEntry = r.maybe<QString>("first_entry");
    s.lastEntry = r.maybe<QString>("last_entry");
    s.survivorship = r.opt<QString>("survivorship", {});
    s.market = label(r, "market");
    s.adjustSkipped = codes(r, "adjust_skipped");
    s.flatSkipped = codes(r, "flat_skipped");
    s.edgeT = r.maybe<double>("edge_t");
    // Read without being stored: the record has no field for it. The same goes for the other
    // dropped keys below.
    r.dropped<double>("edge_pp");
    s.edgeLocalPp = r.maybe<double>("edge_local_pp");
    s.edgeLocalT = r.maybe<double>("edge_local_t");
    s.universeNote = r.maybe<QString>("universe_note");
    return s;
}

BacktestSummary BacktestSummary::fromJson(const json::Obj& r) {
    BacktestSummary s;
    s.n = r.opt<int>("n", 0);
    s.winRate = r.opt<double>("win_rate", 0);
    s.medianRet = r.opt<double>("median_ret", 0);
    // Optional, unlike its neighbours, so that "no payoff ratio" is not shown as a ratio of 0.
    s.payoff = r.maybe<double>("payoff");
    s.expectancy = r.opt<double>("expectancy", 0);
    s.avgHold = r.opt<double>("avg_hold", 0);
    s.maxDdOfTrade = r.opt<double>("max_dd_of_trade", 0);
    s.avgMae = r.opt<double>("avg_mae", 0);
    s.avgMfe = r.opt<double>("avg_mfe", 0);
    s.winMaeP80 = r.opt<double>("win_mae_p80", 0);
    s.costDrag = r.opt<double>("cost_drag", 0);
    if (const auto mix = r.maybe<json::Obj>("exit_mix")) {
        // Collected as pairs, not in a map, which would sort the reasons by key. A null count is
        // taken as 0.
        mix->each([&](const std::string& key, const json::Value& v) {
            s.exitMix.emplace_back(QString::fromStdString(key), v.isNull() ? 0 : v.as<int>());
        });
    }
    s.runUp = r.opt<double>("run_up", 0);
    r.dropped<double>("avg_ret");
    r.dropped<double>("profit_factor");
    return s;
}

BacktestCurve BacktestCurve::fromJson(const json::Obj& r) {
    BacktestCurve c;
    // Dates and nav are read separately and their lengths are not compared here, so check both
    // sizes before pairing them by index.
    c.dates = codes(r, "dates");
    c.nav = r.list<double>("nav");
    c.annualReturn = r.opt<double>("annual_return", 0);
    c.maxDrawdown = r.opt<double>("max_drawdown", 0);
    c.sharpe = r.maybe<double>("sharpe");
    c.exposure = r.opt<double>("exposure", 0);
    c.skipped = r.opt<int>("skipped", 0);
    r.dropped<double>("total_return");
    return c;
}

BacktestReport BacktestReport::fromJson(const json::Obj& r) {
    BacktestReport b;
    b.scope = nested<BacktestScope>(r, "scope");
    b.overall = nested<BacktestSummary>(r, "overall");
    b.inSample = nested<BacktestSummary>(r, "in_sample");
    b.outOfSample = nested<BacktestSummary>(r, "out_of_sample");
    b.baseline = nested<BacktestSummary>(r, "baseline");
    b.baselineLocal = nested<BacktestSummary>(r, "baseline_local");
    b.curve = nested<BacktestCurve>(r, "curve");
    b.warnings = codes(r, "warnings");
    // Unlike the sections above, the manifest has no default form: without the key, runManifest
    // stays empty.
    if (const auto m = r.tolerant("run_manifest")) b.runManifest = RunManifest::tryFromJson(m->raw());
    return b;
}

// The two waiting states count as one. A status outside the known four is neither running, done
// nor failed, which is how knownStatus detects it.
bool BacktestJob::isRunning() const { return status == QLatin1String("queued") || status == QLatin1String("running"); }

BacktestJob BacktestJob::fromJson(const json::Obj& r) {
    BacktestJob j;
    j.jobId = r.opt<QString>("job_id", {});
    // A reply without a status is taken as queued and so counts as running.
    j.status = r.opt<QString>("status", QStringLiteral("queued"));
    j.phase = r.opt<QString>("phase", {});
    j.progress = r.opt<double>("progress", 0);
    // The result is read whatever the status says, so a job can be done and still have no report;
    // test `result` before using it.
    if (const auto result = r.tolerantObj("result")) j.result = BacktestReport::fromJson(*result);
    r.dropped<QString>("error");
    return j;
}

}  // namespace vt
