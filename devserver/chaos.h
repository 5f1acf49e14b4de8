#pragma once
// Faults at random, for tests that play whole games through them: with a seed, a share of
// the requests below a path prefix fail in one of several ways, some before the server
// acts on them and some after (the change happens, the reply is lost or spoilt).
//
//   POST /__dev/chaos {seed, rate, prefix, kinds, storm}   DELETE /__dev/chaos   GET /__dev/chaos
//
// kinds (all by default): "status" (a 5xx with an error body, an HTML page or nothing),
// "timeout" (the reply is held until the client gives up, then dropped), "drop" (the
// connection closes without a reply), "malformed" (a 200 whose body is cut short or is not
// JSON), "wrong_type" (a 200 whose "data" has a value of the wrong type), "unauthorized"
// (a storm of 1 to `storm` 401 replies for an expired token). Time-outs and drops happen
// before or after the server acted, at random; malformed and wrong-typed replies after.
// A request carrying the header X-VT-Dev-Untouched is never chosen: a test reads the truth
// with it.

#include "faults.h"
#include "rng.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vtdev {

class Chaos {
public:
    Chaos();

    // Throws ApiError on a bad field.
    void start(const nlohmann::ordered_json& spec);
    void stop();
    // As a freshly started server has it: off, and the same draws as at the start.
    void reset();

    // The fault for a request about to be served, if it is chosen.
    std::optional<Fault> draw(const httplib::Request& req);
    // Told of every reply the server made (before any fault spoils it).
    void served(const httplib::Request& req, const httplib::Response& res);
    // A spoilt copy of a reply body.
    std::string mangle(const std::string& how, std::string body);

    // {on, seed, rate, prefix, injected, kinds: {kind: n}, applied: {"METHOD path": n}, log: [...]}
    // `applied` counts the requests below the prefix that the server answered with success,
    // faults after serving included: what it did, whatever the client saw.
    nlohmann::ordered_json report() const;

private:
    bool chosen(const httplib::Request& req) const;
    void note(const httplib::Request& req, const std::string& kind, bool after);

    bool on_ = false;
    std::uint64_t seed_ = 0;
    double rate_ = 0;
    std::string prefix_;
    std::vector<std::string> kinds_;
    int storm_ = 3;
    int stormLeft_ = 0;
    Rng rng_{0};
    int injected_ = 0;
    std::map<std::string, int> perKind_;
    std::map<std::string, int> applied_;
    std::deque<nlohmann::ordered_json> log_;
};

}  // namespace vtdev
