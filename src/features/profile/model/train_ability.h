#pragma once
// The server's ability assessment inside the profile: a total, weighted bands, the axes
// of the radar with scores, targets and facets, verdict lines, named thresholds, coverage
// and a tally of game goals. Strict inside; only a non-object block is left out.

#include "core/json/reader.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vt {

struct AbilityFacet {
    QString key;
    QString label;
    QString text;
    bool measured = false;

    static AbilityFacet fromJson(const json::Obj& r);
    bool operator==(const AbilityFacet&) const = default;
};

// One radar axis. Scores and targets are on a 0 to 10 scale.
struct AbilityItem {
    QString key;
    QString name;
    std::optional<double> score;
    bool measured = false;
    QString why;
    std::optional<double> target;
    QString measures;
    bool counted = true;
    std::vector<AbilityFacet> facets;

    // Measured and counted toward the total.
    bool scored() const { return measured && counted; }
    bool coverageOnly() const { return measured && !counted; }

    static AbilityItem fromJson(const json::Obj& r);
    bool operator==(const AbilityItem&) const = default;
};

struct AbilityBand {
    QString key;
    QString name;
    std::optional<double> weight;  // 0 to 1
    std::optional<double> score;

    static AbilityBand fromJson(const json::Obj& r);
    bool operator==(const AbilityBand&) const = default;
};

struct AbilityVerdict {
    QString level = QStringLiteral("info");
    QString text;

    static AbilityVerdict fromJson(const json::Obj& r);
    bool operator==(const AbilityVerdict&) const = default;
};

struct AbilityCoverage {
    std::optional<int> measured;
    std::optional<int> counted;  // "counted", else "scored"
    int total = 0;
    QString note;

    static AbilityCoverage fromJson(const json::Obj& r);
    // None unless an object.
    static std::optional<AbilityCoverage> tryParse(const std::optional<json::Value>& value);
    bool operator==(const AbilityCoverage&) const = default;
};

// Games that carried a goal.
struct AbilityGoalTally {
    int withGoal = 0;
    int done = 0;
    int missed = 0;
    int unjudged = 0;

    static AbilityGoalTally fromJson(const json::Obj& r);
    static std::optional<AbilityGoalTally> tryParse(const std::optional<json::Value>& value);
    bool operator==(const AbilityGoalTally&) const = default;
};

struct TrainAbility {
    std::optional<double> total;
    std::vector<AbilityBand> bands;
    std::vector<AbilityItem> items;
    std::vector<AbilityVerdict> verdicts;
    std::vector<std::pair<QString, double>> thresholds;      // the reply's order
    std::vector<std::pair<QString, QString>> thresholdNames;  // the reply's order
    std::optional<QString> version;
    std::optional<AbilityCoverage> coverage;
    std::optional<AbilityGoalTally> goals;

    int scoredCount() const;
    int coverageOnlyCount() const;

    static TrainAbility fromJson(const json::Obj& r);
    // None unless an object; a wrong type inside still fails the document.
    static std::optional<TrainAbility> tryParse(const std::optional<json::Value>& value);
    bool operator==(const TrainAbility&) const = default;
};

}  // namespace vt
