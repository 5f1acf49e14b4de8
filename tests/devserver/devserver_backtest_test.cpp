// Back-tests on the local training server: a job that reports progress and ends in a
// report computed from the market, whose it is, and saved reports per account.

#include "support/devserver.h"

#include <gtest/gtest.h>

using vt::test::DevServer;
using vt::test::HttpReply;
using json = nlohmann::ordered_json;

namespace {

// Drives the shared local server through back-test jobs and the reports saved from them. A test
// posts one fixed request, settles the server so that the job runs to its end, then reads the
// report under the identity that started it. Identity travels as a list of headers, so the same
// call can be repeated as a guest, a signed-in user or a stranger. The server outlives the single
// test, so each test begins with a reset.
DevServer& server() { return DevServer::shared(); }

using Who = std::vector<std::pair<std::string, std::string>>;

class DevServerBacktests : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so a server that did not start shows up
    // as one clear failure.
    void SetUp() override {
        ASSERT_TRUE(server().running());
        server().reset();
    }
    // A reset makes earlier tokens invalid, so a header from here serves only until the next one.
    static Who as(const std::string& user) { return DevServer::bearerHeader(server().issueToken(user).token); }
    // Returns the raw reply, for cases where the status matters. A null body is sent as no body at
    // all, not as the text "null".
    static HttpReply send(const std::string& method, const std::string& apiPath, const json& body, const Who& who) {
        return server().request(method, "/vt" + apiPath, body.is_null() ? std::string() : body.dump(), who);
    }
    // The valid request that the refusal cases alter. Assertions below repeat its values (100
    // symbols, a stop of 8.0, a start in 2020), so change both together.
    static json request() {
        return {{"entry_pattern", "new_high_60"}, {"mode", "blind_a"}, {"hold_bars", 10}, {"stop_loss_pct", 8.0},
                {"universe_n", 100},              {"max_concurrent", 5}, {"year_from", 2020}};
    }
    // Settling must come before the read, or the job could still be queued or running. The caller
    // must pass the identity that started the job, since others get 404.
    static json finished(const std::string& jobId, const Who& who) {
        EXPECT_EQ(server().request("POST", "/__dev/backtest/settle").json()["idle"], true);
        return server().apiData("GET", "/api/train/backtest/" + jobId, nullptr, who);
    }
};

TEST_F(DevServerBacktests, AJobEndsInAReportOfWhatRan) {
    const Who guest = DevServer::guestHeader("0123456789abcdef0123456789abcdef");
    const json started = server().apiData("POST", "/api/train/backtest", request(), guest);
    const std::string id = started["job_id"];
    EXPECT_EQ(id.size(), 32u);
    EXPECT_TRUE(started["status"] == "queued" || started["status"] == "running");
    EXPECT_TRUE(started["result"].is_null());

    const json job = finished(id, guest);
    // Fatal, because the const lookups below require their keys to exist and a job that is not
    // done has no report to read.
    ASSERT_EQ(job["status"], "done");
    EXPECT_EQ(job["progress"], 1.0);
    const json& r = job["result"];
    const json& scope = r["scope"];
    EXPECT_EQ(scope["symbols"], 100);
    EXPECT_GT(scope["trades"].get<int>(), 30);
    EXPECT_EQ(scope["trades"], r["overall"]["n"]);
    EXPECT_GE(scope["first_entry"].get<std::string>(), "2020-01-01");
    // The two samples split the trades without overlap or gap: 40 trades might be 30 and 10, never
    // 30 and 12.
    EXPECT_EQ(r["in_sample"]["n"].get<int>() + r["out_of_sample"]["n"].get<int>(), r["overall"]["n"].get<int>());
    EXPECT_EQ(r["baseline"]["n"], r["overall"]["n"]);
    EXPECT_TRUE(scope["edge_local_pp"].is_number() && scope["edge_local_t"].is_number() && scope["edge_t"].is_number());
    int exits = 0;
    // Adding up the counts per exit reason shows that no trade is missing from the mix or counted
    // under two reasons.
    for (const auto& [key, n] : r["overall"]["exit_mix"].items()) exits += n.get<int>();
    EXPECT_EQ(exits, r["overall"]["n"]);
    EXPECT_TRUE(r["overall"]["exit_mix"].contains("stop_loss"));

    const json& curve = r["curve"];
    ASSERT_GE(curve["nav"].size(), 2u);
    EXPECT_EQ(curve["nav"].size(), curve["dates"].size());
    // The curve is relative to its own start, and a drawdown is expressed as zero or a negative
    // number.
    EXPECT_EQ(curve["nav"][0], 1.0);
    EXPECT_LE(curve["max_drawdown"].get<double>(), 0);

    const json& m = r["run_manifest"];
    EXPECT_EQ(m["schema_version"], 1);
    EXPECT_EQ(m["source_job_id"], id);
    // ordered_json compares objects in key order, so the manifest must echo the fields as sent,
    // with nothing added or moved.
    EXPECT_EQ(m["request"], request());
    EXPECT_EQ(m["effective"]["strategy"]["exit"]["stop_loss_pct"], 8.0);
    EXPECT_EQ(m["universe"]["scanned_count"], 100);
    EXPECT_EQ(m["universe"]["scanned_codes"].size(), 100u);
    EXPECT_EQ(m["coverage"]["requested_start"], "2020-01-01");
    EXPECT_EQ(m["data"]["frozen"], false);

    // The same request gives the same numbers (the universe is sampled by code hash).
    const json again = finished(server().apiData("POST", "/api/train/backtest", request(), guest)["job_id"], guest);
    EXPECT_EQ(again["result"]["overall"], r["overall"]);
    EXPECT_EQ(again["result"]["run_manifest"]["universe"]["scanned_codes_sha256"], m["universe"]["scanned_codes_sha256"]);
}

TEST_F(DevServerBacktests, RequestsAreCheckedAndJobsAreTheirOwners) {
    const Who alice = as("alice");
    struct Bad {
        const char* key;
        json value;
    };
    // Each row changes or adds one field of a valid request, so a 422 can only come from that
    // field.
    for (const Bad& b : {Bad{"entry_pattern", "big_bear_volume"}, Bad{"mode", "index"}, Bad{"direction", "short"},
                         Bad{"hold_bars", 61}, Bad{"universe_n", 50}, Bad{"max_concurrent", 3}, Bad{"exit_pattern", "first_board"}}) {
        json body = request();
        body[b.key] = b.value;
        EXPECT_EQ(send("POST", "/api/train/backtest", body, alice).status, 422) << b.key;
    }
    EXPECT_EQ(send("POST", "/api/train/backtest", request(), {}).status, 401);

    const std::string id = server().apiData("POST", "/api/train/backtest", request(), alice)["job_id"];
    // A stranger gets the same 404 as for an id that was never issued, so the reply does not
    // reveal that the job exists.
    EXPECT_EQ(send("GET", "/api/train/backtest/" + id, nullptr, as("bob")).status, 404);
    EXPECT_EQ(send("GET", "/api/train/backtest/ffffffffffffffffffffffffffffffff", nullptr, alice).status, 404);
    EXPECT_EQ(finished(id, alice)["status"], "done");
    const Who guest = DevServer::guestHeader("0123456789abcdef0123456789abcdef");
    const std::string guests = server().apiData("POST", "/api/train/backtest", request(), guest)["job_id"];
    // The check after the reset uses a guest because a bearer token would no longer be valid, and
    // a 401 would hide the 404 wanted here.
    server().reset();
    EXPECT_EQ(send("GET", "/api/train/backtest/" + guests, nullptr, guest).status, 404);  // a restarted server forgot it
}

TEST_F(DevServerBacktests, SavedReportsBelongToAnAccount) {
    const std::string guestId = "0123456789abcdef0123456789abcdef";
    const Who guest = DevServer::guestHeader(guestId);
    const std::string id = server().apiData("POST", "/api/train/backtest", request(), guest)["job_id"];
    finished(id, guest);
    // The job is already finished, so the 401 is about who asks: a guest may run a back-test but
    // not save it.
    EXPECT_EQ(send("POST", "/api/train/backtest-runs", {{"job_id", id}}, guest).status, 401);

    // Signed in on the same machine: the job started as a guest is still reachable.
    Who alice = as("alice");
    alice.push_back(guest.front());
    const json saved = server().apiData("POST", "/api/train/backtest-runs", {{"job_id", id}}, alice);
    EXPECT_EQ(saved["source_job_id"], id);
    EXPECT_EQ(saved["entry_name"], "60 日新高");
    EXPECT_EQ(saved["requested_start"], "2020-01-01");
    EXPECT_TRUE(saved["trade_count"].is_number_integer());
    // Saving the same job twice returns the existing record. The list below relies on this when it
    // expects one item.
    EXPECT_EQ(server().apiData("POST", "/api/train/backtest-runs", {{"job_id", id}}, alice)["id"], saved["id"]);

    const std::string runId = saved["id"];
    const json detail = server().apiData("GET", "/api/train/backtest-runs/" + runId, nullptr, alice);
    EXPECT_TRUE(detail["report"]["overall"].is_object());
    const json list = server().apiData("GET", "/api/train/backtest-runs?limit=20&offset=0", nullptr, alice);
    EXPECT_EQ(list["items"].size(), 1u);
    EXPECT_EQ(list["has_more"], false);
    EXPECT_EQ(list["limit"], 20);

    const Who bob = as("bob");
    // The stranger's attempts come before the owner's delete, otherwise a 404 would say nothing
    // about ownership.
    EXPECT_EQ(send("GET", "/api/train/backtest-runs/" + runId, nullptr, bob).status, 404);
    EXPECT_EQ(send("DELETE", "/api/train/backtest-runs/" + runId, nullptr, bob).status, 404);
    EXPECT_TRUE(server().apiData("GET", "/api/train/backtest-runs", nullptr, bob)["items"].empty());
    // A limit over the maximum is refused, not quietly lowered.
    EXPECT_EQ(send("GET", "/api/train/backtest-runs?limit=51", nullptr, alice).status, 422);

    server().apiData("DELETE", "/api/train/backtest-runs/" + runId, nullptr, alice);
    EXPECT_EQ(send("GET", "/api/train/backtest-runs/" + runId, nullptr, alice).status, 404);
}

}  // namespace
