/*
 * Reads the catalogue of blocks and translates both ways between a block with a chosen preset and
 * the JSON object a spec carries. Parsing keeps only numeric params, and the matching relies on
 * that when it compares them as doubles. entryJson and exitJson turn a preset index into a spec
 * object; findEntry and find go back from such an object to the block and index. The lookups
 * return pointers into the catalogue's own vectors, so they hold only while the catalogue lives
 * unchanged.
 */
#include "features/strategy/model/strategy_blocks.h"

#include "core/errors.h"

namespace vt {

namespace {

// A list of objects: absent or null is empty, elements that are not objects are skipped.
template <class F>
auto objectsOf(const json::Obj& r, std::string_view key, F fn) {
    std::vector<std::invoke_result_t<F&, const json::Obj&>> out;
    const auto v = r.maybe<json::Value>(key);
    if (!v) return out;
    if (!v->isList()) throw FormatError(v->path() + ": expected list");
    std::size_t i = 0;
    for (const json::Json& e : v->raw()) {
        // The index counts skipped elements too, so an error names the true position: in [{}, 7,
        // {}] the last object is read under the path ending in [2].
        const std::string path = v->path() + '[' + std::to_string(i++) + ']';
        if (e.is_object()) out.push_back(fn(json::Obj(e, path)));
    }
    return out;
}

// Dropping text, null and nested values here lets sameParams read each stored param as a double
// without checking its type.
json::Json numberEntries(const json::Json& params) {
    json::Json out = json::Json::object();
    for (auto it = params.begin(); it != params.end(); ++it)
        if (it.value().is_number()) out[it.key()] = it.value();
    return out;
}

int defaultOf(const json::Obj& r, std::size_t presets) {
    const int d = r.opt<int>("default", 0);
    // An index outside the presets falls back to the first: 3 with three presets gives 0, and so
    // does -1. With no presets the result is still 0, which presetAt answers with null.
    return d < 0 || static_cast<std::size_t>(d) >= presets ? 0 : d;
}

// A JSON value as the text a block is looked up by; a missing value reads "null".
QString lookupText(const json::Json& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    // A value that is not a string is looked up by its JSON text, so the number 7 finds a block
    // called "7".
    return QString::fromStdString(v.dump());
}

const json::Json& memberOf(const json::Json& obj, const char* key) {
    // Static, because the function returns a reference and a local null would be gone by the time
    // the caller reads it.
    static const json::Json null;
    const auto it = obj.find(key);
    return it == obj.end() ? null : *it;
}

bool kindIs(const json::Json& obj, const char* kind) {
    const json::Json& k = memberOf(obj, "kind");
    return k.is_string() && k.get_ref<const std::string&>() == kind;
}

// The params of a spec's block: an object, or empty when absent or null; another type fails.
const json::Json& paramsMap(const json::Json& obj) {
    static const json::Json empty = json::Json::object();
    const json::Json& p = memberOf(obj, "params");
    if (p.is_null()) return empty;
    if (!p.is_object()) throw FormatError("params: expected object");
    return p;
}

// The order of the presets matters: when two hold equal params, the first is reported. A block
// without presets gives -1, so the find methods never report it.
template <class Block>
int firstMatching(const Block& b, const json::Json& params) {
    for (std::size_t i = 0; i < b.presets.size(); ++i)
        if (b.presets[i].sameParams(params)) return static_cast<int>(i);
    return -1;
}

// Null for an index out of range, which lets callers pass any int, -1 included. The pointer leads
// into the block's presets and must not outlive them.
template <class Block>
const BlockPreset* presetAt(const Block& b, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < b.presets.size() ? &b.presets[static_cast<std::size_t>(index)]
                                                                            : nullptr;
}

}  // namespace

BlockPreset BlockPreset::fromJson(const json::Obj& r) {
    BlockPreset p;
    if (const auto params = r.maybe<json::Obj>("params")) p.params = numberEntries(params->raw());
    p.label = r.opt<QString>("label", {});
    p.text = r.opt<QString>("text", {});
    return p;
}

bool BlockPreset::sameParams(const json::Json& map) const {
    // Equal sizes make a one-way check enough: if each own key is found in a map of the same size,
    // the map has no extra key. {"n": 20, "k": 2} fails here against {"n": 20}.
    if (!map.is_object() || map.size() != params.size()) return false;
    for (auto it = params.begin(); it != params.end(); ++it) {
        const auto found = map.find(it.key());
        if (found == map.end() || !found->is_number()) return false;
        if (found->get<double>() != it.value().get<double>()) return false;
    }
    return true;
}

EntryBlock EntryBlock::fromJson(const json::Obj& r) {
    EntryBlock b;
    b.id = r.opt<QString>("id", {});
    b.name = r.opt<QString>("name", {});
    b.why = r.opt<QString>("why", {});
    b.presets = objectsOf(r, "presets", BlockPreset::fromJson);
    b.defaultIndex = defaultOf(r, b.presets.size());
    return b;
}

json::Json EntryBlock::entryJson(int index) const {
    json::Json j = json::Json::object();
    j["kind"] = "indicator";
    j["id"] = id.toStdString();
    const BlockPreset* p = presetAt(*this, index);
    // An index without a preset still gives a complete object, with empty params, so the caller
    // gets no error for it.
    j["params"] = p ? p->params : json::Json::object();
    return j;
}

ExitBlock ExitBlock::fromJson(const json::Obj& r) {
    ExitBlock b;
    b.rule = r.opt<QString>("rule", {});
    b.name = r.opt<QString>("name", {});
    b.why = r.opt<QString>("why", {});
    b.presets = objectsOf(r, "presets", BlockPreset::fromJson);
    b.defaultIndex = defaultOf(r, b.presets.size());
    return b;
}

json::Json ExitBlock::exitJson(int index) const {
    json::Json j = json::Json::object();
    j["kind"] = "rule";
    j["rule"] = rule.toStdString();
    const BlockPreset* p = presetAt(*this, index);
    // Leaving out empty params does not break the way back: paramsMap reads a missing member as an
    // empty object, which equals the empty preset.
    if (p && !p->params.empty()) j["params"] = p->params;
    return j;
}

StrategyBlocks StrategyBlocks::fromJson(const json::Obj& r) {
    StrategyBlocks b;
    b.exits = objectsOf(r, "exits", ExitBlock::fromJson);
    b.entries = objectsOf(r, "entries", EntryBlock::fromJson);
    return b;
}

const ExitBlock* StrategyBlocks::block(const QString& rule) const {
    for (const ExitBlock& b : exits)
        if (b.rule == rule) return &b;
    return nullptr;
}

const EntryBlock* StrategyBlocks::entryBlock(const QString& id) const {
    for (const EntryBlock& b : entries)
        if (b.id == id) return &b;
    return nullptr;
}

std::optional<std::pair<const ExitBlock*, int>> StrategyBlocks::find(const std::optional<json::Json>& exit) const {
    // A pattern exit stops at the kind, before its name is looked up, so one that shares a rule's
    // name is not taken for that rule.
    if (!exit || !exit->is_object() || !kindIs(*exit, "rule")) return std::nullopt;
    const ExitBlock* b = block(lookupText(memberOf(*exit, "rule")));
    // Hold and unknown rules leave before paramsMap is called, so malformed params on them give
    // none, while on a known rule they throw FormatError.
    if (!b || b->isHold()) return std::nullopt;
    const int i = firstMatching(*b, paramsMap(*exit));
    if (i < 0) return std::nullopt;
    return std::make_pair(b, i);
}

std::optional<std::pair<const EntryBlock*, int>> StrategyBlocks::findEntry(const std::optional<json::Json>& entry) const {
    // Same path as find for the entry side, with "indicator" as the kind and the block looked up
    // by id. There is no hold case to leave out.
    if (!entry || !entry->is_object() || !kindIs(*entry, "indicator")) return std::nullopt;
    const EntryBlock* b = entryBlock(lookupText(memberOf(*entry, "id")));
    if (!b) return std::nullopt;
    const int i = firstMatching(*b, paramsMap(*entry));
    if (i < 0) return std::nullopt;
    return std::make_pair(b, i);
}

}  // namespace vt
