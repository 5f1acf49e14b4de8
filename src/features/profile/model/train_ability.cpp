/*
 * Reads the ability block from the outside in: TrainAbility::tryParse accepts only an object, and
 * fromJson then builds bands, axes with their facets, verdicts and thresholds through the fromJson
 * of each type. The tryParse functions forgive a block that is not an object, but they catch
 * nothing, so a type error further in reaches whoever reads the profile. The two counts are worked
 * out from the axes on each call.
 */
#include "features/profile/model/train_ability.h"

#include <algorithm>

namespace vt {

namespace {

// "name", else "key", else "".
QString nameOr(const json::Obj& r, std::string_view key, const QString& fallback) {
    // Only a missing text is replaced; an empty one that is present stays empty.
    return r.maybe<QString>(key).value_or(fallback);
}

}  // namespace

AbilityFacet AbilityFacet::fromJson(const json::Obj& r) {
    AbilityFacet f;
    f.key = r.opt<QString>("key", {});
    // The key has to be read before this, as it stands in for a missing label.
    f.label = nameOr(r, "label", f.key);
    f.text = r.opt<QString>("text", {});
    f.measured = r.opt<bool>("measured", false);
    return f;
}

AbilityItem AbilityItem::fromJson(const json::Obj& r) {
    AbilityItem i;
    i.key = r.opt<QString>("key", {});
    i.name = nameOr(r, "name", i.key);
    r.dropped<QString>("band");
    r.dropped<double>("weight");
    i.score = r.maybe<double>("score");
    i.measured = r.opt<bool>("measured", false);
    i.why = r.opt<QString>("why", {});
    i.target = r.maybe<double>("target");
    i.measures = r.opt<QString>("measures", {});
    // An axis that does not say otherwise counts toward the total, so a measured one without this
    // flag is scored.
    i.counted = r.opt<bool>("counted", true);
    i.facets = r.list("facets", AbilityFacet::fromJson);
    return i;
}

AbilityBand AbilityBand::fromJson(const json::Obj& r) {
    AbilityBand b;
    b.key = r.opt<QString>("key", {});
    b.name = nameOr(r, "name", b.key);
    b.weight = r.maybe<double>("weight");
    b.score = r.maybe<double>("score");
    return b;
}

AbilityVerdict AbilityVerdict::fromJson(const json::Obj& r) {
    AbilityVerdict v;
    v.level = r.opt<QString>("level", QStringLiteral("info"));
    v.text = r.opt<QString>("text", {});
    return v;
}

AbilityCoverage AbilityCoverage::fromJson(const json::Obj& r) {
    AbilityCoverage c;
    c.measured = r.maybe<int>("measured");
    c.counted = r.maybe<int>("counted");
    // Read even when "counted" is present, so a wrong type here fails either way. With counted 5
    // and scored 7 the result is 5; with only scored 7 it is 7.
    const auto scored = r.maybe<int>("scored");
    if (!c.counted) c.counted = scored;
    c.total = r.opt<int>("total", 0);
    c.note = r.opt<QString>("note", {});
    return c;
}

std::optional<AbilityCoverage> AbilityCoverage::tryParse(const std::optional<json::Value>& value) {
    // Nothing is caught here: an object with a wrongly typed key still throws.
    if (!value || !value->isObject()) return std::nullopt;
    return fromJson(value->obj());
}

AbilityGoalTally AbilityGoalTally::fromJson(const json::Obj& r) {
    AbilityGoalTally g;
    g.withGoal = r.opt<int>("with_goal", 0);
    g.done = r.opt<int>("done", 0);
    g.missed = r.opt<int>("missed", 0);
    g.unjudged = r.opt<int>("unjudged", 0);
    r.dropped<double>("judged");
    return g;
}

std::optional<AbilityGoalTally> AbilityGoalTally::tryParse(const std::optional<json::Value>& value) {
    if (!value || !value->isObject()) return std::nullopt;
    return fromJson(value->obj());
}

// Together with coverageOnlyCount this splits the measured axes without overlap: of measured and
// counted, measured only, and counted only, each function counts one and the third falls to
// neither.
int TrainAbility::scoredCount() const {
    return static_cast<int>(std::count_if(items.begin(), items.end(), [](const AbilityItem& i) { return i.scored(); }));
}

int TrainAbility::coverageOnlyCount() const {
    return static_cast<int>(std::count_if(items.begin(), items.end(), [](const AbilityItem& i) { return i.coverageOnly(); }));
}

TrainAbility TrainAbility::fromJson(const json::Obj& r) {
    TrainAbility a;
    r.dropped<double>("min_games");
    a.total = r.maybe<double>("total");
    a.bands = r.list("bands", AbilityBand::fromJson);
    a.items = r.list("items", AbilityItem::fromJson);
    a.verdicts = r.list("verdicts", AbilityVerdict::fromJson);
    // Pairs in a vector keep the order of the reply, which a sorted map would lose. A threshold
    // that is not a number throws.
    if (const auto t = r.maybe<json::Obj>("thresholds"))
        t->each([&](const std::string& k, const json::Value& v) { a.thresholds.emplace_back(QString::fromStdString(k), v.as<double>()); });
    if (const auto names = r.maybe<json::Obj>("threshold_names")) {
        names->each([&](const std::string& k, const json::Value& v) {
            // A value of another type is kept as its JSON text.
            const QString text = v.isString() ? v.as<QString>() : QString::fromStdString(v.raw().dump());
            a.thresholdNames.emplace_back(QString::fromStdString(k), text);
        });
    }
    a.version = r.maybe<QString>("version");
    // Taken tolerantly so that a value of another type reaches tryParse and becomes none instead
    // of failing the profile; the same goes for the goals.
    a.coverage = AbilityCoverage::tryParse(r.tolerant("coverage"));
    a.goals = AbilityGoalTally::tryParse(r.tolerant("goals"));
    return a;
}

std::optional<TrainAbility> TrainAbility::tryParse(const std::optional<json::Value>& value) {
    if (!value || !value->isObject()) return std::nullopt;
    return fromJson(value->obj());
}

}  // namespace vt
