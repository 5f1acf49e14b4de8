/*
 * Reads a strategy's rules into typed fields, writes them back as JSON and applies an edited form.
 * Entry and exit are held twice: as the raw object, which toJson writes unchanged when it is
 * there, and as id, rule and numeric params for code that reads them. A hold exit and a plain
 * pattern entry have no raw object and are rebuilt from the typed fields. Whatever changes one
 * side must change the other, as withForm does, or the JSON will disagree with the fields.
 */
#include "features/strategy/model/strategy_spec.h"

#include <cmath>
#include <limits>

namespace vt {

namespace {

const json::Json& emptyObject() {
    // Static, so the returned reference stays valid after the call.
    static const json::Json e = json::Json::object();
    return e;
}

// An object or null; anything else fails. Absent and null give an empty object.
json::Obj objectOrEmpty(const json::Obj& r, std::string_view key) {
    if (auto o = r.maybe<json::Obj>(key)) return *o;
    // The path is put together by hand so that errors under an absent object still name their
    // place, such as "exit.params".
    return json::Obj(emptyObject(), r.path().empty() ? std::string(key) : r.path() + '.' + std::string(key));
}

bool isText(const json::Json& j, const char* text) {
    return j.is_string() && j.get_ref<const std::string&>() == text;
}

const json::Json& member(const json::Obj& r, const char* key) {
    static const json::Json null;
    const auto it = r.raw().find(key);
    return it == r.raw().end() ? null : *it;
}

// Number entries of a params value; anything but an object gives none.
StrategyParams numbersOf(const json::Json* params) {
    StrategyParams out;
    if (!params || !params->is_object()) return out;
    for (auto it = params->begin(); it != params->end(); ++it) {
        if (it.value().is_number()) out.emplace_back(QString::fromStdString(it.key()), it.value().get<double>());
    }
    return out;
}

// Null when the block is no object or has no params; otherwise a pointer into the block, valid
// only as long as the block is.
const json::Json* paramsOf(const json::Json& block) {
    if (!block.is_object()) return nullptr;
    const auto it = block.find("params");
    return it == block.end() ? nullptr : &*it;
}

json::Json text(const std::optional<QString>& s) {
    return s ? json::Json(s->toStdString()) : json::Json(nullptr);
}

template <class T>
json::Json orNull(const std::optional<T>& v) {
    return v ? json::Json(*v) : json::Json(nullptr);
}

}  // namespace

std::optional<double> paramOf(const StrategyParams& params, const QString& name) {
    for (const auto& [key, value] : params)
        if (key == name) return value;
    return std::nullopt;
}

std::optional<int> intParamOf(const StrategyParams& params, const QString& name) {
    const auto v = paramOf(params, name);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    const double t = std::trunc(*v);
    // The range is tested on the double, before the cast, because casting a value that int can't
    // hold is undefined. Fractions are cut towards zero: 20.9 gives 20 and -0.5 gives 0.
    if (t < std::numeric_limits<int>::min() || t > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(t);
}

StrategySpec StrategySpec::fromJson(const json::Obj& r) {
    StrategySpec s;
    const json::Obj entry = objectOrEmpty(r, "entry");
    const json::Obj exit = objectOrEmpty(r, "exit");
    const json::Obj risk = objectOrEmpty(r, "risk");
    const json::Obj era = objectOrEmpty(r, "era");
    const json::Obj exitParams = objectOrEmpty(exit, "params");

    // A hold exit leaves both exit and exitRule unset. That pair of gaps is how toJson recognises
    // it, and its length lives in holdBars.
    const bool holdExit = isText(member(exit, "kind"), "rule") && isText(member(exit, "rule"), "hold");
    if (!holdExit) {
        // Rule exits carry their name under "rule", pattern exits under "id"; exitRule takes
        // either.
        s.exitRule = exit.has("rule") ? exit.maybe<QString>("rule") : exit.maybe<QString>("id");
        s.exit = exit.raw();
    }
    // A pattern entry without params is fully described by its id, so no raw object is kept. With
    // params it stays raw, or toJson would lose them.
    if (!(isText(member(entry, "kind"), "pattern") && !entry.has("params"))) s.entry = entry.raw();

    s.maxHoldBars = risk.maybe<int>("max_hold_bars");
    s.maxOpens = risk.maybe<int>("max_opens");
    s.mode = r.maybe<QString>("mode");
    s.side = r.opt<QString>("side", QStringLiteral("long"));
    s.entryId = entry.maybe<QString>("id");
    // Only numbers reach the typed params; other values survive in the raw object alone.
    s.entryParams = numbersOf(paramsOf(entry.raw()));
    s.exitParams = numbersOf(paramsOf(exit.raw()));
    // The exit's own hold_bars comes first, then the risk limit, then 10: with no hold_bars and a
    // max_hold_bars of 30, the result is 30.
    s.holdBars = exitParams.maybe<int>("hold_bars").value_or(s.maxHoldBars.value_or(10));
    s.stopPct = risk.maybe<double>("stop_pct");
    s.takePct = risk.maybe<double>("take_pct");
    s.yearFrom = era.maybe<int>("year_from");
    s.yearTo = era.maybe<int>("year_to");
    return s;
}

json::Json StrategySpec::toJson() const {
    json::Json j = json::Json::object();
    j["mode"] = text(mode);
    j["side"] = side.toStdString();
    if (entry) {
        j["entry"] = *entry;
    } else {
        j["entry"] = {{"kind", "pattern"}, {"id", text(entryId)}};
    }
    // The raw exit must be tried first, since exitRule is also set for rule exits and the last
    // branch would write those as patterns.
    if (exit) {
        j["exit"] = *exit;
    } else if (!exitRule) {
        j["exit"] = {{"kind", "rule"}, {"rule", "hold"}, {"params", {{"hold_bars", holdBars}}}};
    } else {
        j["exit"] = {{"kind", "pattern"}, {"id", exitRule->toStdString()}};
    }
    // Percentages always go out as real numbers (5 becomes 5.0).
    j["risk"] = {{"stop_pct", orNull(stopPct)},
                 {"take_pct", orNull(takePct)},
                 {"max_hold_bars", orNull(maxHoldBars)},
                 {"max_opens", orNull(maxOpens)}};
    j["era"] = {{"year_from", orNull(yearFrom)}, {"year_to", orNull(yearTo)}};
    return j;
}

StrategySpec StrategySpec::withForm(const StrategyForm& form) const {
    // Starting from a copy keeps what the form does not set, such as maxHoldBars, maxOpens and
    // yearTo.
    StrategySpec s = *this;
    const auto textMember = [](const json::Json& block, const char* key) -> std::optional<QString> {
        const auto it = block.is_object() ? block.find(key) : block.end();
        if (it == block.end() || !it->is_string()) return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    // A block takes precedence over a pattern; with neither, the current entry stays as it is.
    if (form.entryBlock) {
        s.entryId = textMember(*form.entryBlock, "id");
        s.entry = *form.entryBlock;
        s.entryParams = numbersOf(paramsOf(*form.entryBlock));
    } else if (form.entryPattern) {
        s.entryId = form.entryPattern;
        // toJson prefers the raw entry, so leaving it here would write the old block in place of
        // the chosen pattern.
        s.entry.reset();
        s.entryParams.clear();
    }
    // holdBars without a block clears the exit fields, which makes this a hold exit: 20 is written
    // as rule "hold" with hold_bars 20. With neither given, the current exit stays.
    if (form.exitBlock || form.holdBars) {
        s.exit = form.exitBlock;
        s.exitRule = form.exitBlock ? textMember(*form.exitBlock, "rule") : std::nullopt;
        s.exitParams = form.exitBlock ? numbersOf(paramsOf(*form.exitBlock)) : StrategyParams{};
    }
    if (form.holdBars) s.holdBars = *form.holdBars;
    // From here on the form's values replace the old ones without a fallback, so the form must
    // also carry those the player left unchanged.
    s.mode = form.mode;
    s.side = form.side;
    s.stopPct = form.stopPct;
    s.takePct = form.takePct;
    s.yearFrom = form.yearFrom;
    return s;
}

}  // namespace vt
