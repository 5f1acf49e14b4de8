// Strategies on the local training server: each account's own, the documents computed
// from the synthetic market, and a record from the games played under a strategy.

#include "support/devserver.h"

#include <gtest/gtest.h>

using vt::test::DevServer;
using vt::test::HttpReply;
using json = nlohmann::ordered_json;

namespace {

// Checks strategies on the local training server through its HTTP API: who may see and change
// them, what is computed for the built-in ones, and how games played under one add up to its
// record. Each test signs in its own accounts after the reset and passes their bearer headers
// along with every call. Calls expected to succeed go through apiData, while send() keeps the raw
// reply so that a refusal can be checked by its status. spec() supplies the one rule set that the
// created strategies share.
DevServer& server() { return DevServer::shared(); }

class DevServerStrategies : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server().running());
        server().reset();
    }
    // Only the record test sets a shape, but removing it here also covers a test that stops early
    // at an ASSERT.
    void TearDown() override { server().request("DELETE", "/__dev/game-shape"); }

    // Every call issues a token, so tests keep the result and reuse it for the same account.
    static std::vector<std::pair<std::string, std::string>> as(const std::string& user) {
        return DevServer::bearerHeader(server().issueToken(user).token);
    }
    static HttpReply send(const std::string& method, const std::string& apiPath, const json& body,
                          const std::vector<std::pair<std::string, std::string>>& who) {
        // A null body is sent as an empty one; dumping it would send the text "null" instead. The
        // /vt prefix is added here, so callers pass the same paths as for apiData.
        return server().request(method, "/vt" + apiPath, body.is_null() ? std::string() : body.dump(), who);
    }
    // The numbers reappear in the generated texts: 20 bars for the entry, 60 for the average and
    // 6.0 as the stop percentage. Limits that are not used are sent as explicit nulls.
    static json spec() {
        return {{"mode", "blind_a"},
                {"side", "long"},
                {"entry", {{"kind", "indicator"}, {"id", "donchian_high_break"}, {"params", {{"n", 20}}}}},
                {"exit", {{"kind", "rule"}, {"rule", "ma_break"}, {"params", {{"ma", 60}}}}},
                {"risk", {{"stop_pct", 6.0}, {"take_pct", nullptr}, {"max_hold_bars", nullptr}, {"max_opens", nullptr}}},
                {"era", {{"year_from", nullptr}, {"year_to", nullptr}}}};
    }
};

TEST_F(DevServerStrategies, EachAccountSeesAndChangesOnlyItsOwn) {
    const auto alice = as("alice");
    // Two accounts on the same server: alice owns the strategy and bob tries every way to reach
    // it.
    const auto bob = as("bob");
    const json made = server().apiData("POST", "/api/train/strategies", {{"name", "突破"}, {"memo", ""}, {"spec", spec()}}, alice);
    const std::string id = made["item"]["id"].get<std::string>();
    // The server writes the rule's texts from the catalogue.
    EXPECT_EQ(made["item"]["entry_text"], "收盘价高过前 20 根的最高价");
    EXPECT_EQ(made["item"]["exit_text"], "收盘价跌破 60 日均线就卖，或跌 6% 止损");

    // A complete, valid edit, so a 404 below is about ownership and not about a malformed body.
    const json change = {{"name", "改过"}, {"memo", "m"}, {"spec", spec()}};
    const struct {
        const char* method;
        std::string path;
        json body;
    } calls[] = {
        {"GET", "/api/train/strategies/" + id + "/examples", nullptr},
        {"GET", "/api/train/strategies/" + id + "/practice?mode=blind_a", nullptr},
        {"PATCH", "/api/train/strategies/" + id, change},
        {"POST", "/api/train/strategies/" + id + "/archive", nullptr},
    };
    // These run before alice's own edit: had bob's archive gone through, her PATCH below would get
    // a 404.
    for (const auto& c : calls) EXPECT_EQ(send(c.method, c.path, c.body, bob).status, 404) << c.method << ' ' << c.path;
    const json bobs = server().apiData("GET", "/api/train/strategies", nullptr, bob);
    // Bob's list is not empty, since built-ins are listed for everyone, so the check looks for the
    // id and not for an empty list.
    for (const json& s : bobs["items"]) EXPECT_NE(s["id"], id);
    // A built-in is nobody's to change.
    EXPECT_EQ(send("PATCH", "/api/train/strategies/builtin-channel", change, alice).status, 404);
    EXPECT_EQ(send("POST", "/api/train/strategies/builtin-channel/archive", nullptr, alice).status, 404);

    EXPECT_EQ(server().apiData("PATCH", "/api/train/strategies/" + id, change, alice)["item"]["name"], "改过");
    server().apiData("POST", "/api/train/strategies/" + id + "/archive", nullptr, alice);
    // Once archived, the strategy answers its owner just as it answered bob.
    EXPECT_EQ(send("GET", "/api/train/strategies/" + id + "/examples", nullptr, alice).status, 404);
    EXPECT_EQ(send("PATCH", "/api/train/strategies/" + id, change, alice).status, 404);
}

TEST_F(DevServerStrategies, ExamplesPracticeAndBacktestComeFromTheMarket) {
    const auto who = as("reader");
    // This account has created nothing, so every item in its list must be a built-in.
    const json book = server().apiData("GET", "/api/train/strategies", nullptr, who);
    EXPECT_EQ(book["strategy_min_n"], 5);
    for (const json& s : book["items"]) {
        ASSERT_EQ(s["source"], "builtin");
        // Asserted because the next line reads a field of it; the id in the message names the
        // built-in that failed.
        ASSERT_TRUE(s["backtest"].is_object()) << s["id"];
        EXPECT_GT(s["backtest"]["samples"].get<int>(), 0) << s["id"];
        EXPECT_TRUE(s["stats"]["n"].is_number_integer());
    }

    const json x = server().apiData("GET", "/api/train/strategies/builtin-channel/examples", nullptr, who);
    EXPECT_EQ(x["strategy"]["id"], "builtin-channel");
    EXPECT_FALSE(x["cond"].get<std::string>().empty());
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(x["examples"].empty());
    for (const json& e : x["examples"]) {
        EXPECT_TRUE(e["ts_code"].is_string() && e["event_date"].is_string() && e["entry_price"].is_number());
        ASSERT_GE(e["curve"].size(), 2u);
        EXPECT_EQ(e["curve"][0], 0.0);  // the curve starts at the entry
        // The last point of the curve and the stated result are the same figure, compared with
        // gtest's tolerance of 4 ULPs.
        EXPECT_DOUBLE_EQ(e["curve"].back().get<double>(), e["after_pct"].get<double>());
    }
    const json& ruler = x["ruler"];
    // Converted to int so that the comparisons with the indices below are signed on both sides.
    const int bars = int(ruler["bars"].size());
    const int entry = ruler["entry_i"].get<int>();
    EXPECT_GE(bars, 2);
    EXPECT_TRUE(entry >= 0 && entry < bars);
    // A null exit means that the stretch shown has none; otherwise it must come strictly after the
    // entry and still lie inside the bars.
    if (!ruler["exit_i"].is_null()) {
        EXPECT_TRUE(ruler["exit_i"].get<int>() > entry && ruler["exit_i"].get<int>() < bars);
    }

    const json pattern = server().apiData("GET", "/api/train/strategies/builtin-new-high/practice?mode=blind_a", nullptr, who);
    EXPECT_EQ(pattern["signal"], true);
    const json minute = server().apiData("GET", "/api/train/strategies/builtin-channel/practice?mode=minute", nullptr, who);
    // In minute mode this strategy offers no signal, and the reply has to carry a text instead of
    // leaving the reader with nothing.
    EXPECT_EQ(minute["signal"], false);
    EXPECT_FALSE(minute["text"].get<std::string>().empty());
}

TEST_F(DevServerStrategies, RecordFromTheGamesPlayed) {
    // Set before any session is opened, since the games below rely on it; a refused shape stops
    // the test here.
    ASSERT_EQ(server().request("POST", "/__dev/game-shape", R"({"total_bars":12,"warmup_bars":60,"context_bars":4})").status, 200);
    const auto who = as("player");
    // The server chooses the id, and the games below must carry it to count towards this strategy.
    const std::string id = server().apiData("POST", "/api/train/strategies", {{"name", "练"}, {"memo", ""}, {"spec", spec()}}, who)["item"]["id"];
    for (int i = 0; i < 2; ++i) {
        const json v = server().apiData("POST", "/api/train/sessions",
                                        {{"mode", "blind_a"}, {"initial_cash", 100000.0}, {"resume_active", false}, {"strategy_id", id}}, who);
        const std::string game = "/api/train/sessions/" + v["session_id"].get<std::string>();
        server().apiData("POST", game + "/order", {{"side", "buy"}, {"pct", 0.5}}, who);
        // Asks for 20 steps where the shape has 12 bars, more than a game can hold.
        server().apiData("POST", game + "/step", {{"steps", 20}}, who);
        server().apiData("POST", game + "/finish", nullptr, who);
    }
    // Stays null if the list lacks the strategy, so the assert after the loop reports that before
    // stats is read.
    json mine;
    const json book = server().apiData("GET", "/api/train/strategies", nullptr, who);
    for (const json& s : book["items"])
        if (s["id"] == id) mine = s;
    ASSERT_TRUE(mine.is_object());
    const json& st = mine["stats"];
    EXPECT_EQ(st["n"], 2);
    // Both games had an order and were stepped, so finished and scored agree here.
    EXPECT_EQ(st["n_scored"], 2);
    EXPECT_EQ(st["reliable"], false);  // five games before it counts
    EXPECT_TRUE(st["win_rate"].is_number() && st["win_rate_lo"].is_number() && st["win_rate_hi"].is_number());
    // The rate has to lie within its own interval, whatever the two games came to.
    EXPECT_LE(st["win_rate_lo"].get<double>(), st["win_rate"].get<double>());
    EXPECT_GE(st["win_rate_hi"].get<double>(), st["win_rate"].get<double>());
    EXPECT_TRUE(st["excess_pp"].is_number());
    EXPECT_GT(st["hold_bars"].get<double>(), 0);
    EXPECT_TRUE(st["recent_trend"]["delta"].is_null());  // too few games to compare
    // The built-ins carry a back-test; a player's own strategy has only the record of its games.
    EXPECT_FALSE(mine.contains("backtest"));
}

}  // namespace
