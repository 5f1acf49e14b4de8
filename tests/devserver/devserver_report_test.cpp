// The statistics report on the local training server: computed from the caller's scored
// games only, with the types the app's reader insists on.

#include "support/devserver.h"

#include <gtest/gtest.h>

using vt::test::DevServer;
using json = nlohmann::ordered_json;

namespace {

// Finishes games as one or two guests and checks the statistics report that the local server
// derives from them. play() opens a session, optionally buys, steps and finishes it; report() then
// fetches the totals for one guest. The tests separate finished games from scored ones and the
// caller's games from another player's. Expected numbers follow from the play() calls in each
// test, so the reset in SetUp has to come first.
const std::string kGuest = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";
// A second player, whose one game must show up in their own report and not in that of kGuest.
const std::string kOther = "f9e8d7c6b5a4938271605f4e3d2c1b0a";

class DevServerReport : public ::testing::Test {
protected:
    void SetUp() override {
        // Failing here skips the test body, while TearDown still runs.
        ASSERT_TRUE(server().running());
        server().reset();
        server().request("POST", "/__dev/game-shape", R"({"total_bars": 8, "warmup_bars": 30, "context_bars": 4})");
    }
    void TearDown() override { server().request("DELETE", "/__dev/game-shape"); }
    static DevServer& server() { return DevServer::shared(); }
    static json data(const std::string& method, const std::string& apiPath, const json& body = nullptr,
                     const std::string& guest = kGuest) {
        return server().apiData(method, apiPath, body, DevServer::guestHeader(guest));
    }
    // A game played to its end; `buy`: half the cash goes in on the first bar.
    static json play(const std::string& mode, json extra = json::object(), bool buy = true, const std::string& guest = kGuest) {
        json body = {{"mode", mode}, {"initial_cash", 100000.0}, {"resume_active", false}, {"park_active", true}};
        // Keys in extra replace the defaults above, so a test can add a pattern or override the
        // cash without repeating the rest.
        body.update(extra);
        const json v = data("POST", "/api/train/sessions", body, guest);
        const std::string path = "/api/train/sessions/" + v["session_id"].get<std::string>();
        if (buy) data("POST", path + "/order", {{"side", "buy"}, {"pct", 0.5}}, guest);
        data("POST", path + "/step", {{"n", 100}}, guest);
        // Sent whatever state the step left behind; its reply is what the caller gets, including
        // the session_id needed for a replay.
        return data("POST", path + "/finish", json::object(), guest);
    }
    static json report(const std::string& guest = kGuest) { return data("GET", "/api/train/report", nullptr, guest); }
};

TEST_F(DevServerReport, NoGamesGiveZeroCountsAndEmptyParts) {
    const json r = report();
    EXPECT_EQ(r["games"], 0);
    EXPECT_EQ(r["all_games"], 0);
    EXPECT_TRUE(r["trend"]["weekly"].empty() && r["trend"]["monthly"].empty());
    EXPECT_TRUE(r["matrix"]["cells"].empty() && r["skill"].empty());
    // Without games the fee total is absent, not zero, so a reader has to check for the key first.
    EXPECT_FALSE(r["costs"].contains("total_fee"));
    // Equality covers the whole object, so an extra key would fail too; the outer parentheses keep
    // the macro from splitting at the commas.
    EXPECT_EQ(r["split"]["same"], (json{{"games", 0}, {"net", 0}}));
    EXPECT_FALSE(r["notes"].empty());
}

TEST_F(DevServerReport, CountsOnlyScoredGamesOfTheCaller) {
    // Five games are exactly min_n, the smallest number that makes a matrix cell reliable.
    for (int i = 0; i < 5; ++i) play("blind_a", {{"pattern", "ma_golden_cross"}});
    play("etf");
    const json daily = play("blind_a", {{"daily", true}});
    // A replay finishes without being scored; another player's game is not ours.
    const json replay = data("POST", "/api/train/sessions/" + daily["session_id"].get<std::string>() + "/replay");
    // From here the id is the replay's own, so the daily game it was made from stays as it was.
    data("POST", "/api/train/sessions/" + replay["session_id"].get<std::string>() + "/step", {{"n", 100}});
    data("POST", "/api/train/sessions/" + replay["session_id"].get<std::string>() + "/finish", json::object());
    play("blind_a", json::object(), true, kOther);

    const json r = report();
    // 5 pattern games + 1 ETF + 1 daily = 7 scored; the finished replay makes 8 in all_games.
    EXPECT_EQ(r["games"], 7);
    EXPECT_EQ(r["all_games"], 8);
    EXPECT_EQ(r["min_n"], 5);
    EXPECT_TRUE(r["window"].is_number());

    // All games finished now: one week and one month, both judged.
    for (const char* span : {"weekly", "monthly"}) {
        // Asserted so that reading entry 0 below cannot go past an empty list.
        ASSERT_EQ(r["trend"][span].size(), 1u) << span;
        const json& b = r["trend"][span][0];
        EXPECT_EQ(b["games"], 7);
        EXPECT_TRUE(b["excess_pp"].is_number() && b["win_rate"].is_number() && b["fees"].is_number()) << b.dump();
        EXPECT_LE(b["win_rate_lo"].get<double>(), b["win_rate"].get<double>());
        EXPECT_GE(b["win_rate_hi"].get<double>(), b["win_rate"].get<double>());
    }

    // Two plain strings in braces build a JSON array, so this also checks the order of the modes.
    EXPECT_EQ(r["matrix"]["modes"], (json{"A股盲练", "ETF"}));
    const json& cells = r["matrix"]["cells"];
    // The seven games fall into three cells: five blind_a games with the pattern, one ETF game,
    // and the daily blind_a game without a pattern.
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0]["mode"], "A股盲练");
    EXPECT_EQ(cells[0]["pattern"], "均线金叉");
    EXPECT_EQ(cells[0]["n"], 5);
    EXPECT_EQ(cells[0]["reliable"], true);
    EXPECT_TRUE(cells[0]["excess_pp"].is_number());
    EXPECT_EQ(cells[1]["pattern"], "不限形态");
    EXPECT_EQ(cells[1]["mode"], "ETF");
    EXPECT_EQ(cells[1]["reliable"], false);
    // One game is below min_n, so the cell keeps its place but carries no rate.
    EXPECT_FALSE(cells[1].contains("win_rate"));

    // The daily game is the one under "same"; the other six, 5 + 1, are under "self".
    EXPECT_EQ(r["split"]["same"]["games"], 1);
    EXPECT_EQ(r["split"]["self"]["games"], 6);
    // Results depend on the bars drawn, so only the bound is checked: six games cannot net more
    // than 6 either way.
    EXPECT_LE(std::abs(r["split"]["self"]["net"].get<int>()), 6);

    EXPECT_GT(r["costs"]["total_fee"].get<double>(), 0);
    // Each of the seven scored games buys once, so the average is 7 / 7 = 1.0.
    EXPECT_EQ(r["costs"]["avg_opens"], 1.0);
    EXPECT_TRUE(r["costs"]["slippage_rule"]["note"].is_string());

    // Games without a pattern get no row here, which leaves only the golden cross.
    ASSERT_EQ(r["skill"].size(), 1u);
    EXPECT_EQ(r["skill"][0]["name"], "均线金叉");
    EXPECT_EQ(r["skill"][0]["n"], 5);
    EXPECT_TRUE(r["skill"][0]["max_drawdown"].is_number());

    EXPECT_EQ(report(kOther)["games"], 1);
}

TEST_F(DevServerReport, FinishedButUnscoredGamesCountOnlyAsFinished) {
    // A game without a single order or step is ended early: finished, not scored.
    const json v = data("POST", "/api/train/sessions",
                        {{"mode", "blind_a"}, {"initial_cash", 100000.0}, {"resume_active", false}, {"park_active", true}});
    const json done = data("POST", "/api/train/sessions/" + v["session_id"].get<std::string>() + "/finish", json::object());
    // Without this check, a game still running would also explain the zero in games.
    ASSERT_EQ(done["status"], "finished");
    const json r = report();
    EXPECT_EQ(r["games"], 0);
    EXPECT_EQ(r["all_games"], 1);
}

}  // namespace
