// The job and report readers, the run manifest and the range label.

#include "core/errors.h"
#include "core/json/reader.h"
#include "features/backtest/model/backtest_report.h"
#include "features/backtest/model/run_manifest.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

// Feeds short JSON texts to the readers of jobs, reports and run manifests and checks what they
// make of missing, null and wrongly typed values. The readers follow two policies: a job or report
// throws FormatError for many wrong types and so fails as a whole, while a manifest turns a bad
// value into an absent or empty one. The report hands its run_manifest to the lenient side, so a
// broken manifest leaves the rest readable. The last test covers the label built from a requested
// date range.
BacktestJob job(const char* text) {
    const json::Json doc = json::parse(text);
    return BacktestJob::fromJson(json::Obj(doc));
}

BacktestReport report(const char* text) {
    const json::Json doc = json::parse(text);
    return BacktestReport::fromJson(json::Obj(doc));
}

// Passes the raw value rather than an Obj, so that a top level of null, a list or a string can be
// tried as well.
std::optional<RunManifest> manifest(const char* text) { return RunManifest::tryFromJson(json::parse(text)); }

TEST(BacktestJob, ReadsWithDefaultsAndLenientResult) {
    const BacktestJob empty = job("{}");
    EXPECT_EQ(empty.jobId, QString());
    // A missing status reads as queued, and queued counts as running.
    EXPECT_EQ(empty.status, QStringLiteral("queued"));
    EXPECT_TRUE(empty.isRunning());
    EXPECT_EQ(empty.phase, QString());
    EXPECT_EQ(empty.progress, 0);
    EXPECT_FALSE(empty.result);

    // A result that is no object reads as no result, but an empty object is already a result.
    EXPECT_FALSE(job(R"({"result": []})").result);
    EXPECT_FALSE(job(R"({"result": "x"})").result);
    EXPECT_TRUE(job(R"({"status": "done", "result": {}})").result);

    // An unknown status is kept as it came and does not throw. It matches none of the three
    // states, which is why callers have to ask knownStatus() too.
    const BacktestJob odd = job(R"({"status": "paused"})");
    EXPECT_FALSE(odd.isRunning() || odd.isDone() || odd.isFailed());
    EXPECT_FALSE(odd.knownStatus());
}

TEST(BacktestJob, WrongTypesFailTheWholeReply) {
    // In the last text the result is an object, so its fields are read strictly: n as "3" fails
    // the whole job, where a result of "x" would just have been ignored.
    for (const char* text : {R"({"progress": "0.5"})", R"({"error": 3})", R"({"job_id": 7})",
                             R"({"status": "done", "result": {"overall": {"n": "3"}}})"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(job(text), FormatError);
    }
}

TEST(BacktestReport, FieldRules) {
    const BacktestReport r = report(R"({
        "overall": {"n": 12.9, "exit_mix": {"stop_loss": 3, "hold": null}, "payoff": null},
        "warnings": ["a", 2],
        "curve": {"nav": [1, 2.5], "dates": ["2024-01-02", 20240103]},
        "scope": {"market": "   ", "survivorship": null, "adjust_skipped": [600000, "000001"], "signals": 5},
        "strategy": [1, 2]})");
    // Fractions are cut off, not rounded: 12.9 gives 12.
    EXPECT_EQ(r.overall.n, 12);
    // Pairs in a vector keep the order of the document, stop_loss before hold; sorting by key
    // would swap them. The null count reads as 0.
    const std::vector<std::pair<QString, int>> mix = {{QStringLiteral("stop_loss"), 3}, {QStringLiteral("hold"), 0}};
    EXPECT_EQ(r.overall.exitMix, mix);
    EXPECT_FALSE(r.overall.payoff);
    EXPECT_EQ(r.warnings, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("2")}));
    EXPECT_EQ(r.curve.nav, (std::vector<double>{1.0, 2.5}));
    EXPECT_EQ(r.curve.dates.at(1), QStringLiteral("20240103"));
    // Text of spaces alone counts as no market, while a null survivorship reads as an empty
    // string.
    EXPECT_FALSE(r.scope.market);
    EXPECT_EQ(r.scope.survivorship, QString());
    EXPECT_EQ(r.scope.adjustSkipped, (std::vector<QString>{QStringLiteral("600000"), QStringLiteral("000001")}));
    EXPECT_EQ(r.scope.signalCount, 5);
    // Missing sections read as empty ones.
    EXPECT_EQ(r.baseline.n, 0);
    EXPECT_FALSE(r.runManifest);

    EXPECT_FALSE(report(R"({"scope": {"market": 7}})").scope.market);
    // Blankness decides whether there is a market, but the text that is kept is not trimmed.
    EXPECT_EQ(report(R"({"scope": {"market": " A股 "}})").scope.market, QStringLiteral(" A股 "));

    // Null passes as an exit_mix count but not as a nav point. A scope may be missing, yet if
    // present it must be an object, and true is not taken for a number.
    for (const char* text : {R"({"overall": {"exit_mix": {"hold": "3"}}})", R"({"curve": {"nav": [1, null]}})",
                             R"({"scope": []})", R"({"warnings": "a"})", R"({"overall": {"avg_ret": "x"}})",
                             R"({"scope": {"edge_pp": true}})", R"({"curve": {"total_return": "1"}})",
                             R"({"scope": {"universe_note": 4}})"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(report(text), FormatError);
    }
}

TEST(RunManifest, VersionsAndBrokenValues) {
    EXPECT_FALSE(manifest("null"));
    EXPECT_FALSE(manifest("[1]"));
    EXPECT_FALSE(manifest(R"("x")"));
    struct Row {
        const char* text;
        std::optional<int> version;
        bool supported;
    };
    // Numbers are cut to whole ones, so 1.0 and 1.9 both become version 1 and are supported. The
    // text "1" is not converted and leaves the version unknown.
    for (const Row& row : {Row{"{}", std::nullopt, false}, Row{R"({"schema_version": 2})", 2, false},
                           Row{R"({"schema_version": "1"})", std::nullopt, false}, Row{R"({"schema_version": 1.0})", 1, true},
                           Row{R"({"schema_version": 1.9})", 1, true}}) {
        SCOPED_TRACE(row.text);
        const auto m = manifest(row.text);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->schemaVersion, row.version);
        EXPECT_EQ(m->supported(), row.supported);
    }
    // A report never fails for its manifest.
    EXPECT_EQ(report(R"({"run_manifest": {"schema_version": 2, "universe": 5}})").runManifest->schemaVersion, 2);
}

TEST(RunManifest, SectionsReadLeniently) {
    const auto m = manifest(R"({"schema_version": 1, "source_job_id": "  ",
        "engine_rules": {"t_plus_one": 1, "lot_size": 100.0, "commission": 0.0003, "stamp_tax": {"enabled": true, "sides": "sell"}},
        "universe": {"scanned_codes": [], "signal_codes": "600000", "loaded_codes": [600000, "000001"], "traded_count": 2.7},
        "effective": {"strategy": [1], "initial_cash": "x", "start": "2010-01-04"},
        "coverage": 7,
        "request": {"entry_pattern": "a"},
        "strategy_definition": {"entry": {"id": "first_board"}, "exit": "x"}})");
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->sourceJobId);
    // The number 1 is not taken for true, so the rule stays unknown.
    EXPECT_FALSE(m->engineRules.tPlusOne);
    EXPECT_EQ(m->engineRules.lotSize, 100);
    // A bare rate is not read as a commission; it has to be an object, as in the second manifest
    // below.
    EXPECT_FALSE(m->engineRules.commission);
    EXPECT_EQ(m->engineRules.stampTax->sides, QStringLiteral("sell"));
    // An empty list and an unreadable one stay apart: [] means that no codes were scanned, a plain
    // string means that nothing is known.
    EXPECT_EQ(m->universe.scannedCodes, std::vector<QString>{});
    EXPECT_FALSE(m->universe.signalCodes);
    EXPECT_EQ(m->universe.loadedCodes, (std::vector<QString>{QStringLiteral("600000"), QStringLiteral("000001")}));
    EXPECT_EQ(m->universe.tradedCount, 2);
    // A strategy of the wrong type becomes an empty object, so callers can look up keys without a
    // check for absence.
    EXPECT_EQ(m->effective.strategy, json::Json::object());
    EXPECT_FALSE(m->effective.initialCash);
    EXPECT_EQ(m->effective.start, QStringLiteral("2010-01-04"));
    // A section of the wrong type equals a default-built one, and the sections around it are still
    // read.
    EXPECT_EQ(m->coverage, RunManifestCoverage{});
    EXPECT_TRUE(m->request);
    EXPECT_EQ(m->strategyDefinition.entry->id, QStringLiteral("first_board"));
    EXPECT_FALSE(m->strategyDefinition.exit);

    const auto c = manifest(R"({"schema_version": 1, "engine_rules": {"commission": {"rate": 0.0003}}})");
    EXPECT_EQ(c->engineRules.commission->rate, 0.0003);
    EXPECT_FALSE(c->engineRules.commission->minimum);
}

TEST(RunManifest, RequestedRangeLabel) {
    const std::optional<QString> none;
    const auto s = std::optional<QString>(QStringLiteral("2015-01-01"));
    const auto e = std::optional<QString>(QStringLiteral("2024-12-31"));
    // Spaces alone count as no date, just like an empty optional, so either form of a missing end
    // gives the same one-sided label.
    const auto blank = std::optional<QString>(QStringLiteral("  "));
    EXPECT_EQ(requestedRangeLabel(s, e), QStringLiteral("2015-01-01 ~ 2024-12-31"));
    EXPECT_EQ(requestedRangeLabel(s, blank), QStringLiteral("2015-01-01 起"));
    EXPECT_EQ(requestedRangeLabel(none, e), QStringLiteral("截至 2024-12-31"));
    EXPECT_EQ(requestedRangeLabel(blank, none), QStringLiteral("未知"));
}

}  // namespace
}  // namespace vt
