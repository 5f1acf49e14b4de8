/*
 * Plain value types for a recorded run, one struct per JSON section, gathered by a root type that
 * holds them by value. Optional fields keep "not recorded" apart from zero, false or an empty
 * list, so a reader must test before use. The static readers do the conversion, and the defaulted
 * comparisons make two manifests equal when all their fields are, nested ones included.
 */
#pragma once
// What a back-test run used, as the server recorded it. Read leniently: a manifest
// never fails its report; a broken section is empty, a malformed field is none.

#include "core/json/reader.h"

#include <QString>

#include <optional>
#include <vector>

namespace vt {

// Dates stay as the received text and are not parsed or checked for order.
struct RunManifestEffective {
    json::Json strategy = json::Json::object();  // kept whole; the card reads its keys
    std::optional<QString> start;
    std::optional<QString> end;
    std::optional<int> universeN;
    std::optional<double> initialCash;

    static RunManifestEffective fromJson(const json::Json& m);
    bool operator==(const RunManifestEffective&) const = default;
};

// Used for both the entry and the exit. Being filled by position, its fields must keep this order.
struct RunManifestPatternRef {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> definitionSha256;

    static std::optional<RunManifestPatternRef> tryFromJson(const json::Json& value);
    bool operator==(const RunManifestPatternRef&) const = default;
};

// Each reference is none when its JSON value is not an object, which differs from a reference
// whose own fields are none.
struct RunManifestStrategyDefinition {
    std::optional<RunManifestPatternRef> entry;
    std::optional<RunManifestPatternRef> exit;
    std::optional<QString> parametersSha256;

    static RunManifestStrategyDefinition fromJson(const json::Json& m);
    bool operator==(const RunManifestStrategyDefinition&) const = default;
};

// A missing rate or minimum stays none and must not be taken as zero cost.
struct RunManifestCommission {
    std::optional<double> rate;
    std::optional<double> minimum;

    static std::optional<RunManifestCommission> tryFromJson(const json::Json& value);
    bool operator==(const RunManifestCommission&) const = default;
};

// enabled has three states: true, false and not recorded. The reader fills these fields by
// position, so reordering them means changing it too.
struct RunManifestStampTax {
    std::optional<bool> enabled;
    std::optional<QString> sides;
    std::optional<QString> dateBasis;
    std::optional<double> currentRate;
    std::optional<double> legacyRate;
    std::optional<QString> switchDate;

    static std::optional<RunManifestStampTax> tryFromJson(const json::Json& value);
    bool operator==(const RunManifestStampTax&) const = default;
};

// commission and stampTax are optional as a whole, so test the object first and then the field
// wanted inside it.
struct RunManifestEngineRules {
    std::optional<QString> engine;
    std::optional<QString> implementationVersion;
    std::optional<int> lotSize;
    std::optional<bool> tPlusOne;
    std::optional<int> fillDelay;
    std::optional<double> slippageRate;
    std::optional<RunManifestCommission> commission;
    std::optional<RunManifestStampTax> stampTax;

    static RunManifestEngineRules fromJson(const json::Json& m);
    bool operator==(const RunManifestEngineRules&) const = default;
};

// Lists and counts are read independently and never reconciled: a count may be present without its
// list, or differ from the list's length. Nothing here derives one from the other.
struct RunManifestUniverse {
    std::optional<std::vector<QString>> scannedCodes;
    std::optional<std::vector<QString>> signalCodes;
    std::optional<std::vector<QString>> loadedCodes;
    std::optional<std::vector<QString>> tradedCodes;
    std::optional<int> scannedCount;
    std::optional<int> signalCount;
    std::optional<int> loadedCount;
    std::optional<int> tradedCount;
    std::optional<QString> scannedCodesSha256;

    static RunManifestUniverse fromJson(const json::Json& m);
    bool operator==(const RunManifestUniverse&) const = default;
};

// Requested, loaded and traded dates are kept side by side without checks that one range lies
// inside another.
struct RunManifestCoverage {
    std::optional<QString> requestedStart;
    std::optional<QString> requestedEnd;
    std::optional<QString> loadedFirstDate;
    std::optional<QString> loadedLastDate;
    std::optional<int> loadedBars;
    std::optional<QString> firstEntry;
    std::optional<QString> lastEntry;
    std::optional<QString> lastExit;

    static RunManifestCoverage fromJson(const json::Json& m);
    bool operator==(const RunManifestCoverage&) const = default;
};

// Filled by position, and the run of text fields means a changed order would compile while mixing
// up their values.
struct RunManifestData {
    std::optional<bool> frozen;
    std::optional<QString> version;
    std::optional<QString> priceSource;
    std::optional<QString> cachePolicy;
    std::optional<QString> originalReadAtUtc;
    std::optional<QString> note;

    static RunManifestData fromJson(const json::Json& m);
    bool operator==(const RunManifestData&) const = default;
};

// The point counts and the downsampled flag are separate recorded values; the flag is not computed
// from the counts.
struct RunManifestResultFormat {
    std::optional<int> curveOriginalPoints;
    std::optional<int> curveEmittedPoints;
    std::optional<int> curveMaxPoints;
    std::optional<bool> curveDownsampled;
    std::optional<bool> tradeLedgerIncluded;

    static RunManifestResultFormat fromJson(const json::Json& m);
    bool operator==(const RunManifestResultFormat&) const = default;
};

// The sections are not optional: an absent or broken one is a default object. Check supported()
// first, because those defaults also appear when another version was left unread.
struct RunManifest {
    std::optional<int> schemaVersion;
    std::optional<QString> sourceJobId;
    std::optional<QString> submittedAtUtc;
    std::optional<QString> startedAtUtc;
    std::optional<QString> completedAtUtc;
    // Kept as raw JSON, and none unless an object was received, unlike the effective strategy,
    // which falls back to an empty object.
    std::optional<json::Json> request;
    RunManifestEffective effective;
    RunManifestStrategyDefinition strategyDefinition;
    RunManifestEngineRules engineRules;
    RunManifestUniverse universe;
    RunManifestCoverage coverage;
    RunManifestData data;
    RunManifestResultFormat resultFormat;

    // Only version 1 is read; any other keeps its version alone.
    bool supported() const { return schemaVersion == 1; }

    // None unless the value is an object; never throws.
    static std::optional<RunManifest> tryFromJson(const json::Json& value);
    bool operator==(const RunManifest&) const = default;
};

// "{start} ~ {end}", "{start} 起", "截至 {end}" or "未知"; blank sides do not count.
QString requestedRangeLabel(const std::optional<QString>& start, const std::optional<QString>& end);

}  // namespace vt
