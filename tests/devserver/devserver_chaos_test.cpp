// The local server's faults after serving (the change happens, the reply is spoilt) and
// its faults at random: the same seed gives the same faults, each kind has its shape, and
// the server counts what it really did.

#include "support/devserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using vt::test::DevServer;
using vt::test::HttpReply;
using json = nlohmann::ordered_json;

namespace {

// Injects faults into the shared server and compares what the client saw with what the server did.
// A test opens a game as a guest, sets one fault or a seeded chaos run, sends a step, and then
// reads the game's cursor, which moves on by one for a step that was carried out. That read
// carries a header that keeps it out of the chaos, so the measurement is not spoilt too. Chaos
// stays on until it is deleted, so a run is ended before the next one or before normal replies are
// expected.
const std::string kGuest = "0123456789abcdef0123456789abcdef";

class DevServerChaos : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server().running());
        server().reset();
    }
    static DevServer& server() { return DevServer::shared(); }
    static std::vector<std::pair<std::string, std::string>> guest() { return DevServer::guestHeader(kGuest); }
    static std::vector<std::pair<std::string, std::string>> untouched() {
        auto h = guest();
        h.emplace_back("X-VT-Dev-Untouched", "1");
        return h;
    }
    std::string newGame() const {
        return server().apiData("POST", "/api/train/sessions", json{{"mode", "blind_a"}}, guest())["session_id"].get<std::string>();
    }
    int cursorOf(const std::string& id) const {
        return server().apiData("GET", "/api/train/sessions/" + id, nullptr, untouched())["cursor"].get<int>();
    }
    // Uses the raw request because the reply is meant to be broken: the caller needs the status, 0
    // included, and the body as it came.
    HttpReply step(const std::string& id) const {
        return server().request("POST", "/vt/api/train/sessions/" + id + "/step", R"({"steps":1})", guest());
    }
};

TEST_F(DevServerChaos, AFaultAfterServingSpoilsTheReplyOfAChangeThatHappened) {
    // Status and readability are separate, since a 200 may carry either a cut body or one that
    // parses but holds a wrong type.
    struct Case {
        const char* name;
        json fault;
        int status;  // 0: no reply
        bool readable;  // the body still reads as JSON
    };
    const Case cases[] = {
        {"dropped", {{"drop", true}}, 0, false},
        {"server error", {{"status", 503}, {"body", "busy"}}, 503, false},
        {"cut short", {{"mangle", "truncate"}}, 200, false},
        {"a value of another type", {{"mangle", "retype"}}, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = newGame();
        const int before = cursorOf(id);
        json fault = c.fault;
        // The path holds this game's id, so the fault cannot hit the cursor reads or the creation
        // of the next game.
        fault["path"] = "/api/train/sessions/" + id + "/step";
        fault["after"] = true;
        ASSERT_GT(server().addFault(fault), 0);
        const HttpReply reply = step(id);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(!reply.json().is_discarded(), c.readable) << reply.body.substr(0, 200);
        // Must be read before the second step below. From a cursor of 7, the spoilt step gives 8
        // and the next one 9.
        EXPECT_EQ(cursorOf(id), before + 1);
        EXPECT_EQ(step(id).status, 200);  // once only
    }
    // Mangling needs a served reply to work on, so it is refused without "after", as is an unknown
    // way of mangling.
    for (const json& bad : {json{{"path", "/api/x"}, {"mangle", "retype"}}, json{{"path", "/api/x"}, {"after", true}, {"mangle", "shuffle"}}})
        EXPECT_EQ(server().request("POST", "/__dev/faults", bad.dump()).status, 422) << bad.dump();
}

TEST_F(DevServerChaos, TheSameSeedGivesTheSameFaultsAndEachKindItsShape) {
    // Created before any chaos starts, so the creation itself cannot fail or use up a random draw.
    const std::string id = newGame();
    // Collects 24 statuses under one seed and fetches the report before the chaos is deleted.
    const auto run = [&](int seed) {
        server().request("POST", "/__dev/chaos",
                         json{{"seed", seed}, {"rate", 0.5}, {"kinds", {"status", "drop", "malformed", "wrong_type", "unauthorized"}}}.dump());
        std::vector<int> statuses;
        for (int i = 0; i < 24; ++i)
            statuses.push_back(server().request("GET", "/vt/api/train/sessions/" + id, {}, guest()).status);
        const json report = server().request("GET", "/__dev/chaos").json();
        server().request("DELETE", "/__dev/chaos");
        return std::make_pair(statuses, report);
    };
    const auto [first, firstReport] = run(11);
    const auto [again, againReport] = run(11);
    const auto [other, otherReport] = run(12);
    EXPECT_EQ(first, again);
    EXPECT_EQ(firstReport["log"], againReport["log"]);
    EXPECT_NE(firstReport["log"], otherReport["log"]);
    EXPECT_GT(firstReport["injected"].get<int>(), 0);
    // At a rate of 0.5 some requests must be hit and some spared; the exact number is left open.
    EXPECT_LT(firstReport["injected"].get<int>(), 24);

    // One kind at a time, on every request: its reply, and whether the server acted.
    struct Kind {
        const char* kind;
        std::vector<int> statuses;  // any of these; 0: no reply
        bool acted;                 // the step happened
    };
    const Kind kinds[] = {
        {"status", {500, 502, 503, 504}, false},
        {"unauthorized", {401}, false},
        {"malformed", {200}, true},
        {"wrong_type", {200}, true},
        {"drop", {0}, false},  // before or after serving: checked by the count below
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.kind);
        const std::string game = newGame();
        const int before = cursorOf(game);
        // A rate of 1 makes the next step certain to be hit, and a storm of 1 keeps the fault to a
        // single request.
        server().request("POST", "/__dev/chaos", json{{"seed", 3}, {"rate", 1}, {"kinds", {k.kind}}, {"storm", 1}}.dump());
        const HttpReply reply = step(game);
        EXPECT_NE(std::find(k.statuses.begin(), k.statuses.end(), reply.status), k.statuses.end()) << reply.status;
        // What the server did, whatever the client saw; a reader that says so is never chosen.
        const json report = server().request("GET", "/__dev/chaos").json();
        // Entries are keyed by method and path. A step that was not carried out has none, hence
        // the default of 0.
        const int applied = report["applied"].value("POST /vt/api/train/sessions/" + game + "/step", 0);
        EXPECT_EQ(cursorOf(game), before + applied);
        if (std::string(k.kind) != "drop") {
            EXPECT_EQ(applied, k.acted ? 1 : 0);
        }
        // Exactly one injection: neither the cursor read nor the call for the report counts as a
        // chosen request.
        EXPECT_EQ(report["kinds"][k.kind], 1);
        server().request("DELETE", "/__dev/chaos");
    }
}

TEST_F(DevServerChaos, AStormOfExpiredTokensLastsItsLength) {
    const std::string id = newGame();
    server().request("POST", "/__dev/chaos", json{{"seed", 5}, {"rate", 1}, {"kinds", {"unauthorized"}}, {"storm", 3}}.dump());
    int unauthorized = 0;
    for (int i = 0; i < 3; ++i) {
        const HttpReply reply = server().request("GET", "/vt/api/train/sessions/" + id, {}, guest());
        if (reply.status == 401) {
            ++unauthorized;
            // The refusal has the shape of a real expired token, although this request carries
            // only a guest header.
            EXPECT_EQ(reply.json()["detail"]["reason"], "token_expired");
        }
    }
    EXPECT_EQ(unauthorized, 3);  // a storm, then the next one: every request here fails
    server().request("DELETE", "/__dev/chaos");
    EXPECT_EQ(server().request("GET", "/vt/api/train/sessions/" + id, {}, guest()).status, 200);
}

}  // namespace
