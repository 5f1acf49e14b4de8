/*
 * Makes chosen API requests fail on purpose, following a seeded random sequence. start() sets the
 * rules and restarts the sequence, draw() decides for one request whether it gets a fault and
 * which, and mangle() damages a reply body for the kinds that ask for it. Both take numbers from
 * the same generator, so a run repeats only if the calls come in the same order. Faults and
 * successful replies are counted along the way for report().
 */
#include "chaos.h"

#include "app.h"
#include "http.h"

#include <algorithm>

namespace vtdev {

namespace {

const std::vector<std::string> kAllKinds = {"status", "timeout", "drop", "malformed", "wrong_type", "unauthorized"};
constexpr std::size_t kLogSize = 200;
// Requests with this header get no fault and use up no random number, so they do not shift the
// sequence for the others.
constexpr const char* kUntouched = "X-VT-Dev-Untouched";

// Long enough for any client to give up first; the wait ends when the client has gone.
constexpr int kHoldMs = 60000;

// Varies the body as well as the status: a JSON error, an HTML page or nothing, so clients meet
// error replies that they cannot parse.
Fault serverError(Rng& rng) {
    static const int statuses[] = {500, 502, 503, 504};
    Fault f;
    f.status = statuses[rng.between(0, 3)];
    switch (rng.between(0, 2)) {
    case 0:
        f.body = errorBody({*f.status, "服务繁忙，请稍后再试", "服务繁忙，请稍后再试"}).dump();
        break;
    case 1:
        f.body = "<html><body><h1>" + std::to_string(*f.status) + " Bad Gateway</h1></body></html>";
        f.contentType = "text/html";
        break;
    default:
        f.body.clear();
        break;
    }
    return f;
}

Fault expiredToken() {
    Fault f;
    f.status = 401;
    f.body = errorBody(unauthorized("登录已过期，请重新扫码", "token_expired")).dump();
    return f;
}

// The value of another type that takes the place of one in a reply.
nlohmann::ordered_json otherType(const nlohmann::ordered_json& v, Rng& rng) {
    using J = nlohmann::ordered_json;
    // Numbers and strings choose between two replacements and so use a random draw; the other
    // types have a fixed one.
    if (v.is_number()) return rng.between(0, 1) ? J("12.5") : J(true);
    if (v.is_string()) return rng.between(0, 1) ? J(7) : J::array();
    if (v.is_boolean()) return J("true");
    if (v.is_array()) return J::object();
    if (v.is_object()) return J::array({1, 2});
    // Null stands for "none": any number would be a plain value, so a list takes its place.
    return J::array({3});
}

}  // namespace

Chaos::Chaos() = default;

// Everything is checked before the first member is assigned, so a refused spec leaves the current
// run as it was. Missing fields take defaults: seed 1, rate 0.2, storm 3 and every kind.
void Chaos::start(const nlohmann::ordered_json& spec) {
    const auto seed = optInt(spec, "seed").value_or(1);
    const double rate = optNumber(spec, "rate").value_or(0.2);
    if (rate < 0 || rate > 1) throw invalidField("rate", "rate 应在 0 到 1 之间");
    const std::string prefix = normalisePath(optString(spec, "prefix").value_or("/vt/api/train/"));
    if (prefix.empty() || prefix[0] != '/') throw invalidField("prefix", "prefix 必须以 / 开头");
    std::vector<std::string> kinds = kAllKinds;
    if (const auto it = spec.find("kinds"); it != spec.end() && !it->is_null()) {
        if (!it->is_array() || it->empty()) throw invalidField("kinds", "kinds 应是非空列表");
        kinds.clear();
        for (const auto& k : *it) {
            if (!k.is_string() || std::find(kAllKinds.begin(), kAllKinds.end(), k.get<std::string>()) == kAllKinds.end())
                throw invalidField("kinds", "不认识的故障种类");
            kinds.push_back(k.get<std::string>());
        }
    }
    const auto storm = optInt(spec, "storm").value_or(3);
    if (storm < 1 || storm > 20) throw invalidField("storm", "storm 应在 1 到 20 之间");

    on_ = true;
    seed_ = static_cast<std::uint64_t>(seed);
    rate_ = rate;
    prefix_ = prefix;
    kinds_ = std::move(kinds);
    storm_ = static_cast<int>(storm);
    stormLeft_ = 0;
    // Starting again from the seed makes the same spec replay the same sequence; counters and log
    // start afresh with it.
    rng_ = Rng(hashCombine(seed_, 0x63686173ULL));
    injected_ = 0;
    perKind_.clear();
    applied_.clear();
    log_.clear();
}

// Counters, log and settings stay, so report() can still be read after the run; reset() is what
// discards them.
void Chaos::stop() {
    on_ = false;
    stormLeft_ = 0;
}

void Chaos::reset() { *this = Chaos(); }

bool Chaos::chosen(const httplib::Request& req) const {
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    return on_ && req.path.rfind(prefix_, 0) == 0 && !req.has_header(kUntouched);
}

void Chaos::note(const httplib::Request& req, const std::string& kind, bool after) {
    ++injected_;
    ++perKind_[kind];
    // n goes on counting when old entries drop out: after 205 faults the log holds numbers 6 to
    // 205.
    log_.push_back({{"n", injected_}, {"method", req.method}, {"path", req.path}, {"kind", kind}, {"after", after}});
    if (log_.size() > kLogSize) log_.pop_front();
}

std::optional<Fault> Chaos::draw(const httplib::Request& req) {
    if (!chosen(req)) return std::nullopt;
    // A storm goes on before the rate is considered and without a random draw, so the next chosen
    // requests are refused one after another.
    if (stormLeft_ > 0) {
        --stormLeft_;
        note(req, "unauthorized", false);
        return expiredToken();
    }
    // At rate 0.2 a draw of 0.35 lets the request through, while 0.1 goes on to pick a fault.
    if (rng_.uniform() >= rate_) return std::nullopt;
    // Kinds are picked by position, so one that is listed twice in the spec takes two of the
    // places.
    const std::string& kind = kinds_[static_cast<std::size_t>(rng_.between(0, static_cast<long long>(kinds_.size()) - 1))];
    Fault f;
    if (kind == "status") {
        f = serverError(rng_);
    } else if (kind == "timeout") {
        // Held for the whole delay and marked to be dropped, so no reply body is set.
        f.delayMs = kHoldMs;
        f.drop = true;
        f.after = rng_.between(0, 1) == 1;
    } else if (kind == "drop") {
        f.drop = true;
        f.after = rng_.between(0, 1) == 1;
    } else if (kind == "malformed") {
        f.after = true;
        f.mangle = "truncate";
    } else if (kind == "wrong_type") {
        f.after = true;
        f.mangle = "retype";
    } else {
        // This reply is the first of the storm, hence the minus one: with storm_ 3 and a draw of
        // 3, two more requests get the expired-token answer. A draw of 1 leaves just this one.
        stormLeft_ = static_cast<int>(rng_.between(1, storm_)) - 1;
        f = expiredToken();
    }
    note(req, kind, f.after);
    return f;
}

// Counts 2xx replies by method and path while a run is on. The untouched header is not looked at,
// so those requests are counted too.
void Chaos::served(const httplib::Request& req, const httplib::Response& res) {
    if (!on_ || req.path.rfind(prefix_, 0) != 0) return;
    if (res.status >= 200 && res.status < 300) ++applied_[req.method + " " + req.path];
}

std::string Chaos::mangle(const std::string& how, std::string body) {
    if (how == "retype") {
        auto doc = nlohmann::ordered_json::parse(body, nullptr, false);
        // Retyping needs a non-empty "data" object and changes one of its fields. For other bodies
        // the code goes on to the truncation below.
        const auto data = doc.is_object() ? doc.find("data") : doc.end();
        if (data != doc.end() && data->is_object() && !data->empty()) {
            auto it = data->begin();
            std::advance(it, rng_.between(0, static_cast<long long>(data->size()) - 1));
            it.value() = otherType(it.value(), rng_);
            return doc.dump();
        }
    }
    // Cut short, or not JSON at all.
    if (body.size() > 1 && rng_.between(0, 3) > 0) {
        // The cut leaves at least one byte and drops at least one: 100 bytes become 1 to 99.
        body.resize(static_cast<std::size_t>(rng_.between(1, static_cast<long long>(body.size()) - 1)));
        return body;
    }
    return "<html><body>upstream reset</body></html>";
}

nlohmann::ordered_json Chaos::report() const {
    nlohmann::ordered_json kinds = nlohmann::ordered_json::object(), applied = nlohmann::ordered_json::object();
    for (const auto& [k, n] : perKind_) kinds[k] = n;
    for (const auto& [k, n] : applied_) applied[k] = n;
    auto log = nlohmann::ordered_json::array();
    for (const auto& e : log_) log.push_back(e);
    return {{"on", on_},           {"seed", seed_},  {"rate", rate_}, {"prefix", prefix_}, {"injected", injected_},
            {"kinds", kinds},      {"applied", applied}, {"log", log}};
}

void registerChaosRoutes(App& app) {
    // The handlers hold the app by reference, so it has to outlive its routes. If start() refuses
    // the spec, the exception leaves before a report is built.
    app.dev.add("POST", "/chaos", [&app](Call& c) -> json {
        app.chaos->start(c.body);
        return app.chaos->report();
    });
    app.dev.add("DELETE", "/chaos", [&app](Call&) -> json {
        app.chaos->stop();
        return app.chaos->report();
    });
    app.dev.add("GET", "/chaos", [&app](Call&) -> json {
        json r = app.chaos->report();
        // Comes from the app rather than from Chaos, and is added to this reply only.
        r["holding"] = app.holding();
        return r;
    });
}

}  // namespace vtdev
