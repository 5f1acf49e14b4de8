/*
 * Builds a manifest from server JSON by way of small typed readers that answer none for a missing
 * or wrongly typed field. The top-level reader checks the format version first, then hands each
 * nested object to its section's reader. Two layers contain failures: an exception inside a
 * section resets that section alone, and one outside the sections leaves a manifest that holds
 * just its version.
 */
#include "features/backtest/model/run_manifest.h"

#include "features/backtest/model/backtest_report.h"

#include <climits>
#include <cmath>
#include <functional>

namespace vt {

namespace {

// Hands out a shared null for an absent key or a non-object, so callers need to test the type
// alone. The result refers into m otherwise, so m must outlive it.
const json::Json& at(const json::Json& m, const char* key) {
    static const json::Json null;
    if (!m.is_object()) return null;
    const auto it = m.find(key);
    return it == m.end() ? null : *it;
}

// Lets a section reader run on a missing or mistyped section, where each of its lookups then finds
// nothing.
const json::Json& asMap(const json::Json& v) {
    static const json::Json empty = json::Json::object();
    return v.is_object() ? v : empty;
}

std::optional<QString> text(const json::Json& m, const char* key) {
    const json::Json& v = at(m, key);
    if (!v.is_string()) return std::nullopt;
    QString s = QString::fromStdString(v.get_ref<const std::string&>());
    // Trimming serves the blank test alone; a value with outer spaces is returned with them.
    if (s.trimmed().isEmpty()) return std::nullopt;
    return s;
}

std::optional<int> whole(const json::Json& m, const char* key) {
    const json::Json& v = at(m, key);
    if (!v.is_number()) return std::nullopt;
    if (v.is_number_integer()) {
        // Unsigned values are read as unsigned, so one above the signed 64-bit range is rejected
        // below instead of wrapping to a negative number.
        const auto i = v.is_number_unsigned() ? static_cast<long double>(v.get<std::uint64_t>())
                                              : static_cast<long double>(v.get<std::int64_t>());
        if (i < INT_MIN || i > INT_MAX) return std::nullopt;
        return static_cast<int>(i);
    }
    // Fractions are cut towards zero before the range test: 3.9 gives 3 and -3.9 gives -3.
    const double t = std::trunc(v.get<double>());
    // The negated form also turns away a value that is not a number, whose conversion to int would
    // be undefined.
    if (!(t >= INT_MIN && t <= INT_MAX)) return std::nullopt;
    return static_cast<int>(t);
}

// Integers are accepted too, so a rate written as 0 is read as 0.0.
std::optional<double> real(const json::Json& m, const char* key) {
    const json::Json& v = at(m, key);
    if (!v.is_number()) return std::nullopt;
    return v.get<double>();
}

std::optional<bool> flag(const json::Json& m, const char* key) {
    const json::Json& v = at(m, key);
    if (!v.is_boolean()) return std::nullopt;
    return v.get<bool>();
}

// An empty array gives an empty list, which stays distinct from none. Elements that are not
// strings are converted, not dropped, so the list keeps the array's length and order.
std::optional<std::vector<QString>> strList(const json::Json& m, const char* key) {
    const json::Json& v = at(m, key);
    if (!v.is_array()) return std::nullopt;
    std::vector<QString> out;
    out.reserve(v.size());
    for (const json::Json& e : v) out.push_back(backtest_json::stringForm(e));
    return out;
}

// Swallows whatever the builder throws and falls back to a default T, so a half-filled section
// never escapes. The builder runs before this returns, which is why the callers' lambdas may
// capture by reference.
template <class T>
T safe(const std::function<T()>& build) {
    try {
        return build();
    } catch (...) {
        return T{};
    }
}

}  // namespace

RunManifestEffective RunManifestEffective::fromJson(const json::Json& m) {
    RunManifestEffective e;
    // Anything but an object leaves the default empty object, so readers of strategy can look up
    // keys without a type check.
    if (at(m, "strategy").is_object()) e.strategy = at(m, "strategy");
    e.start = text(m, "start");
    e.end = text(m, "end");
    e.universeN = whole(m, "universe_n");
    e.initialCash = real(m, "initial_cash");
    return e;
}

// An empty object still yields a reference, with its three fields none; only a value that is not
// an object yields none.
std::optional<RunManifestPatternRef> RunManifestPatternRef::tryFromJson(const json::Json& value) {
    if (!value.is_object()) return std::nullopt;
    return RunManifestPatternRef{text(value, "id"), text(value, "name"), text(value, "definition_sha256")};
}

RunManifestStrategyDefinition RunManifestStrategyDefinition::fromJson(const json::Json& m) {
    return {RunManifestPatternRef::tryFromJson(at(m, "entry")), RunManifestPatternRef::tryFromJson(at(m, "exit")),
            text(m, "parameters_sha256")};
}

std::optional<RunManifestCommission> RunManifestCommission::tryFromJson(const json::Json& value) {
    if (!value.is_object()) return std::nullopt;
    return RunManifestCommission{real(value, "rate"), real(value, "minimum")};
}

std::optional<RunManifestStampTax> RunManifestStampTax::tryFromJson(const json::Json& value) {
    if (!value.is_object()) return std::nullopt;
    // Values are matched to fields by position. Swapping two of the same type, such as the two
    // rates, would still compile and silently exchange them.
    return RunManifestStampTax{flag(value, "enabled"),     text(value, "sides"),      text(value, "date_basis"),
                               real(value, "current_rate"), real(value, "legacy_rate"), text(value, "switch_date")};
}

RunManifestEngineRules RunManifestEngineRules::fromJson(const json::Json& m) {
    RunManifestEngineRules e;
    e.engine = text(m, "engine");
    e.implementationVersion = text(m, "implementation_version");
    e.lotSize = whole(m, "lot_size");
    e.tPlusOne = flag(m, "t_plus_one");
    e.fillDelay = whole(m, "fill_delay");
    e.slippageRate = real(m, "slippage_rate");
    e.commission = RunManifestCommission::tryFromJson(at(m, "commission"));
    e.stampTax = RunManifestStampTax::tryFromJson(at(m, "stamp_tax"));
    return e;
}

RunManifestUniverse RunManifestUniverse::fromJson(const json::Json& m) {
    RunManifestUniverse u;
    u.scannedCodes = strList(m, "scanned_codes");
    u.signalCodes = strList(m, "signal_codes");
    u.loadedCodes = strList(m, "loaded_codes");
    u.tradedCodes = strList(m, "traded_codes");
    u.scannedCount = whole(m, "scanned_count");
    u.signalCount = whole(m, "signal_count");
    u.loadedCount = whole(m, "loaded_count");
    u.tradedCount = whole(m, "traded_count");
    u.scannedCodesSha256 = text(m, "scanned_codes_sha256");
    return u;
}

RunManifestCoverage RunManifestCoverage::fromJson(const json::Json& m) {
    RunManifestCoverage c;
    c.requestedStart = text(m, "requested_start");
    c.requestedEnd = text(m, "requested_end");
    c.loadedFirstDate = text(m, "loaded_first_date");
    c.loadedLastDate = text(m, "loaded_last_date");
    c.loadedBars = whole(m, "loaded_bars");
    c.firstEntry = text(m, "first_entry");
    c.lastEntry = text(m, "last_entry");
    c.lastExit = text(m, "last_exit");
    return c;
}

RunManifestData RunManifestData::fromJson(const json::Json& m) {
    // Positional as well: five of the six values are texts, so their order must follow the
    // declaration in the struct.
    return {flag(m, "frozen"),       text(m, "version"),
            text(m, "price_source"), text(m, "cache_policy"),
            text(m, "original_read_at_utc"), text(m, "note")};
}

RunManifestResultFormat RunManifestResultFormat::fromJson(const json::Json& m) {
    return {whole(m, "curve_original_points"), whole(m, "curve_emitted_points"), whole(m, "curve_max_points"),
            flag(m, "curve_downsampled"), flag(m, "trade_ledger_included")};
}

std::optional<RunManifest> RunManifest::tryFromJson(const json::Json& value) {
    if (!value.is_object()) return std::nullopt;
    RunManifest r;
    r.schemaVersion = whole(value, "schema_version");
    // A missing version differs from 1 too, so it also returns here, with the sections left at
    // their defaults.
    if (r.schemaVersion != 1) return r;
    try {
        r.sourceJobId = text(value, "source_job_id");
        r.submittedAtUtc = text(value, "submitted_at_utc");
        r.startedAtUtc = text(value, "started_at_utc");
        r.completedAtUtc = text(value, "completed_at_utc");
        if (at(value, "request").is_object()) r.request = at(value, "request");
        // The section lookup happens inside the lambda, so a failure there is contained along with
        // those of the reader.
        r.effective = safe<RunManifestEffective>([&] { return RunManifestEffective::fromJson(asMap(at(value, "effective"))); });
        r.strategyDefinition = safe<RunManifestStrategyDefinition>(
            [&] { return RunManifestStrategyDefinition::fromJson(asMap(at(value, "strategy_definition"))); });
        r.engineRules = safe<RunManifestEngineRules>([&] { return RunManifestEngineRules::fromJson(asMap(at(value, "engine_rules"))); });
        r.universe = safe<RunManifestUniverse>([&] { return RunManifestUniverse::fromJson(asMap(at(value, "universe"))); });
        r.coverage = safe<RunManifestCoverage>([&] { return RunManifestCoverage::fromJson(asMap(at(value, "coverage"))); });
        r.data = safe<RunManifestData>([&] { return RunManifestData::fromJson(asMap(at(value, "data"))); });
        r.resultFormat = safe<RunManifestResultFormat>(
            [&] { return RunManifestResultFormat::fromJson(asMap(at(value, "result_format"))); });
    } catch (...) {
        // Starts from a fresh object to discard fields already filled. With version 1 set,
        // supported() is still true for this result.
        RunManifest unsupported;
        unsupported.schemaVersion = 1;
        return unsupported;
    }
    return r;
}

QString requestedRangeLabel(const std::optional<QString>& start, const std::optional<QString>& end) {
    // Blank means empty after trimming, yet the text is printed untrimmed: "2020-01-01" with a
    // blank end gives "2020-01-01 起".
    const bool s = start && !start->trimmed().isEmpty();
    const bool e = end && !end->trimmed().isEmpty();
    if (s && e) return *start + QStringLiteral(" ~ ") + *end;
    if (s) return *start + QStringLiteral(" 起");
    if (e) return QStringLiteral("截至 ") + *end;
    return QStringLiteral("未知");
}

}  // namespace vt
