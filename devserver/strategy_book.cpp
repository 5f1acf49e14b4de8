// The strategy book: built-ins from the catalogue and the player's own, each listed with
// its record from the games played under it; a built-in also with its summary back-test.

#include "strategy_book.h"

#include "http.h"
#include "rng.h"
#include "strategy.h"
#include "text.h"

namespace vtdev {

namespace {

// Looks up, lists and edits strategies, the built-ins held by the catalogue and each owner's own
// in own_. Own strategies are never erased: archive() only sets a flag that find(), list() and
// update() respect, so ids stay unique and the storage limit counts archived ones. The same
// threshold goes to strategyStats() and to the client.
constexpr int kStrategyMinN = 5;  // games before a record counts

// Callers run this before touching the book, so a refused body changes nothing. Lengths are in
// code points, not bytes. A missing memo becomes empty, so an update without one clears it. The
// spec's contents are not checked, only that it is an object.
json validStrategyBody(const json& body) {
    const auto name = optString(body, "name");
    if (!name || trim(*name).empty()) throw invalidField("name", "战法要有名字");
    if (codePoints(trim(*name)) > 24) throw invalidField("name", "名字最多 24 个字");
    const auto memo = optString(body, "memo").value_or("");
    if (codePoints(memo) > 200) throw invalidField("memo", "备注最多 200 个字");
    if (!body.contains("spec") || !body["spec"].is_object()) throw invalidField("spec", "spec 应是对象");
    return json{{"name", trim(*name)}, {"memo", memo}, {"spec", body["spec"]}};
}

}  // namespace

// Built-ins win over an own strategy with the same id. A pointer to an own one leads into a vector
// that create() can reallocate, so don't keep it across that call.
const json* StrategyBook::find(const std::string& owner, const std::string& id) const {
    if (const json* builtin = catalogue_.builtinStrategy(id)) return builtin;
    auto it = own_.find(owner);
    if (it == own_.end()) return nullptr;
    for (const auto& s : it->second)
        if (s["id"] == id && !s.value("_archived", false)) return &s;
    return nullptr;
}

const json* StrategyBook::of(const Game& g) const { return g.strategyId ? find(g.owner, *g.strategyId) : nullptr; }

json StrategyBook::list(const std::string& owner, bool signedIn) {
    json items = json::array();
    auto withStats = [&](const json& s) {
        json out = Catalogue::publicView(s);
        if (!out.contains("entry_text")) out.update(strategyRuleTexts(catalogue_, s["spec"]));
        std::vector<const Game*> played;
        // Inserting at the front reverses the order games_.of gives, as strategyStats() reads its
        // list oldest first.
        for (const Game* g : games_.of(owner))
            if (g->strategyId == s["id"] && g->status == "finished") played.insert(played.begin(), g);
        out["stats"] = strategyStats(played, kStrategyMinN);
        if (s.value("source", "") == "builtin") out["backtest"] = strategyBacktest(market_, catalogue_, s);
        return out;
    };
    for (const auto& s : catalogue_.file("strategies")) items.push_back(withStats(s));
    if (signedIn)
        for (const auto& s : own_[owner])
            if (!s.value("_archived", false)) items.push_back(withStats(s));
    return json{{"items", items}, {"strategy_min_n", kStrategyMinN}};
}

json StrategyBook::create(const std::string& owner, const json& body) {
    json fields = validStrategyBody(body);
    std::vector<json>& mine = own_[owner];
    // Archived ones are kept too (old games still name them), so all of them count.
    if (mine.size() >= kMaxStrategies) throw ruleRefusal("最多存 " + std::to_string(kMaxStrategies) + " 个战法", "too_many_strategies");
    char id[24];
    // Hashes the owner with the list's next position and keeps 48 bits, 12 hex digits. Erasing
    // entries would let a position, and so an id, come up again.
    std::snprintf(id, sizeof(id), "st_%012llx",
                  static_cast<unsigned long long>(hashCombine(hashText(owner), mine.size() + 1) & 0xffffffffffffULL));
    json s = {{"id", id}, {"name", fields["name"]}, {"memo", fields["memo"]}, {"source", "user"}, {"spec", fields["spec"]}};
    mine.push_back(s);
    json out = s;
    out.update(strategyRuleTexts(catalogue_, s["spec"]));
    out["stats"] = strategyStats({}, kStrategyMinN);
    return json{{"item", out}};
}

json StrategyBook::update(const std::string& owner, const std::string& id, const json& body) {
    json fields = validStrategyBody(body);
    // Only the owner's list is searched, so a built-in's id ends in not found.
    for (auto& s : own_[owner]) {
        if (s["id"] != id || s.value("_archived", false)) continue;
        s["name"] = fields["name"];
        s["memo"] = fields["memo"];
        s["spec"] = fields["spec"];
        json out = Catalogue::publicView(s);
        out.update(strategyRuleTexts(catalogue_, s["spec"]));
        return json{{"item", out}};
    }
    throw notFound("没有这个战法");
}

json StrategyBook::archive(const std::string& owner, const std::string& id) {
    for (auto& s : own_[owner]) {
        if (s["id"] != id || s.value("_archived", false)) continue;
        // Archiving the same id twice ends in not found the second time.
        s["_archived"] = true;
        return json{{"id", id}, {"archived", true}};
    }
    throw notFound("没有这个战法");
}

}  // namespace vtdev
