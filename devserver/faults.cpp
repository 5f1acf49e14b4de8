/*
 * Keeps the list of faults that tests have asked for and the counts of requests per path. A
 * control request goes through FaultBook::add, which checks it and stores a Fault; take later
 * hands out a copy for a matching request and uses up one of its turns. Acting on the fault is
 * left to the caller. Stats is separate and counts into two capped tables and a total.
 */
#include "faults.h"

#include "http.h"

#include <cctype>

namespace vtdev {

// Applying it twice does no harm: "/api/x" becomes "/vt/api/x", which no longer starts with
// "/api/".
std::string normalisePath(std::string path) {
    if (path.rfind("/api/", 0) == 0) path = "/vt" + path;
    return path;
}

// The prefix is compared as plain text, not by path segment: "/vt/api/game" also matches
// "/vt/api/games". The method comparison is case-sensitive, which is why add stores it in upper
// case.
bool Fault::matches(const std::string& m, const std::string& p) const {
    if (!method.empty() && method != m) return false;
    return prefix ? p.rfind(path, 0) == 0 : p == path;
}

nlohmann::ordered_json Fault::toJson() const {
    // Unset fields appear as null so the keys are the same for every fault. Status starts as null
    // and is filled in below, which keeps its place in the ordered object.
    nlohmann::ordered_json j = {{"id", id}, {"path", path}, {"match", prefix ? "prefix" : "exact"},
                                {"method", method.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(method)},
                                {"remaining", remaining}, {"status", nullptr}, {"delay_ms", delayMs}, {"drop", drop},
                                {"after", after}, {"raw", raw ? nlohmann::ordered_json(*raw) : nlohmann::ordered_json()},
                                {"mangle", mangle.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(mangle)}};
    if (status) j["status"] = *status;
    return j;
}

// Fills a local Fault and stores it after the last check, so a rejected spec changes neither the
// list nor the next id.
int FaultBook::add(const nlohmann::ordered_json& spec) {
    Fault f;
    const auto path = optString(spec, "path");
    if (!path || path->empty() || (*path)[0] != '/') throw invalidField("path", "path 必须以 / 开头");
    f.path = normalisePath(*path);
    const auto match = optString(spec, "match").value_or("exact");
    if (match != "exact" && match != "prefix") throw invalidField("match", "match 只能是 exact 或 prefix");
    f.prefix = match == "prefix";
    f.method = optString(spec, "method").value_or("");
    // The cast matters: toupper is undefined for negative char values.
    for (auto& c : f.method) c = char(std::toupper(static_cast<unsigned char>(c)));
    const auto count = optInt(spec, "count").value_or(1);
    if (count < 1 || count > 1000) throw invalidField("count", "count 应在 1 到 1000 之间");
    f.remaining = int(count);
    if (const auto status = optInt(spec, "status")) {
        if (*status < 100 || *status > 599) throw invalidField("status", "status 应在 100 到 599 之间");
        f.status = int(*status);
    }
    // A string body is used as it stands; any other JSON value is written out as text. Null counts
    // as absent.
    if (auto it = spec.find("body"); it != spec.end() && !it->is_null())
        f.body = it->is_string() ? it->get<std::string>() : it->dump();
    f.contentType = optString(spec, "content_type").value_or("application/json");
    const auto delay = optInt(spec, "delay_ms").value_or(0);
    if (delay < 0 || delay > 60000) throw invalidField("delay_ms", "delay_ms 应在 0 到 60000 之间");
    f.delayMs = int(delay);
    f.drop = optBool(spec, "drop").value_or(false);
    f.raw = optString(spec, "raw");
    if (f.raw && f.raw->empty()) throw invalidField("raw", "raw 不能为空");
    f.after = optBool(spec, "after").value_or(false);
    f.mangle = optString(spec, "mangle").value_or("");
    if (!f.mangle.empty() && f.mangle != "truncate" && f.mangle != "retype")
        throw invalidField("mangle", "mangle 只能是 truncate 或 retype");
    // Mangling needs a real reply to work on, and there is one only when the request is served
    // first.
    if (!f.mangle.empty() && !f.after) throw invalidField("mangle", "mangle 要和 after 一起用");
    // Without any effect a fault would use up its turns unnoticed. A delay alone is enough, but an
    // explicit delay_ms of 0 is not.
    if (!f.status && !f.drop && !f.raw && f.delayMs == 0 && f.mangle.empty())
        throw invalidField("", "至少给出 status、drop、raw、delay_ms 或 mangle 之一");
    f.id = nextId_++;
    faults_.push_back(f);
    return f.id;
}

// Faults are tried in the order they were added, so an early prefix fault hides a later exact one
// until it is used up.
std::optional<Fault> FaultBook::take(const std::string& method, const std::string& path) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!it->matches(method, path)) continue;
        // Copied before the erase, which destroys the element and invalidates the iterator. With
        // count 2 the fault is returned twice and removed on the second call.
        Fault f = *it;
        if (--it->remaining <= 0) faults_.erase(it);
        return f;
    }
    return std::nullopt;
}

nlohmann::ordered_json FaultBook::list() const {
    auto arr = nlohmann::ordered_json::array();
    for (const auto& f : faults_) arr.push_back(f.toJson());
    return arr;
}

namespace {

void countIn(std::map<std::string, int>& table, const std::string& key) {
    auto it = table.find(key);
    // A full table still counts the keys it has; only new ones go to the shared entry. That entry
    // is added on top of the limit, so a table holds at most 1001 keys.
    if (it == table.end() && table.size() >= Stats::kMaxPaths) it = table.try_emplace(Stats::kOtherPaths, 0).first;
    else if (it == table.end()) it = table.emplace(key, 0).first;
    ++it->second;
}

}  // namespace

// Each table reaches its limit on its own, and the one keyed by method and path can do so sooner.
// The total is exact either way.
void Stats::count(const std::string& method, const std::string& path) {
    countIn(paths_, path);
    countIn(requests_, method + " " + path);
    ++total_;
}

nlohmann::ordered_json Stats::toJson() const {
    nlohmann::ordered_json paths = nlohmann::ordered_json::object(), requests = nlohmann::ordered_json::object();
    for (const auto& [k, v] : paths_) paths[k] = v;
    for (const auto& [k, v] : requests_) requests[k] = v;
    return {{"total", total_}, {"paths", paths}, {"requests", requests}};
}

// A path counted under the shared entry reads as 0 here, just like one never requested.
int Stats::countOf(const std::string& path) const {
    auto it = paths_.find(path);
    return it == paths_.end() ? 0 : it->second;
}

}  // namespace vtdev
