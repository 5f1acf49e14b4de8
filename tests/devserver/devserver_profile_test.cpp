// The profile the local training server computes from the games played on it.

#include "support/devserver.h"

#include <gtest/gtest.h>

#include <set>

using vt::test::DevServer;
using json = nlohmann::ordered_json;

namespace {

// Plays short training games through the HTTP API of the local server and checks the profile
// worked out from them. The fixture resets the shared server, sets a small game shape and sends
// each game as one fixed guest, so a test's expected counts come from its own play() calls. play()
// drives a session from start to finish, and profile() then reads back the summary. The server
// outlives each test, so the shape has to be removed afterwards and games must be played before
// the profile is read.
const std::string kGuest = "0123456789abcdef0123456789abcdef";

class DevServerProfile : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so nothing is asserted against
        // a server that never started.
        ASSERT_TRUE(server().running());
        server().reset();
        server().request("POST", "/__dev/game-shape", R"({"total_bars": 20, "warmup_bars": 30, "context_bars": 6})");
    }
    // The shape belongs to the shared server, not to the fixture; left in place it would shape the
    // games of later tests.
    void TearDown() override { server().request("DELETE", "/__dev/game-shape"); }
    static DevServer& server() { return DevServer::shared(); }
    static json data(const std::string& method, const std::string& path, const json& body = nullptr) {
        return server().apiData(method, path, body, DevServer::guestHeader(kGuest));
    }
    static json profile(const std::string& query = {}) { return data("GET", "/api/train/profile" + query); }

    // A game in the mode with two round trips: the first with a stop and a reason on both
    // sides, the second without, so the findings have both kinds to compare.
    static void play(const std::string& mode, int seedStep, const std::optional<std::string>& goal = std::nullopt) {
        json body{{"mode", mode}, {"park_active", true}};
        // The key is left out entirely when no goal is given, so such a game stays out of by_goal.
        if (goal) body["goal"] = *goal;
        json v = data("POST", "/api/train/sessions", body);
        const std::string at = "/api/train/sessions/" + v["session_id"].get<std::string>();
        // Captures v by reference, so it reads the close at cursor - 1 in the latest reply, not in
        // the one that opened the session.
        const auto lastClose = [&] { return v["bars"][v["cursor"].get<int>() - 1]["c"].get<double>(); };
        // The four step calls ask for at most 3 + 3 + 2 + 2 = 10 bars (seedStep 5), half of the 20
        // in the shape.
        v = data("POST", at + "/step", {{"steps", 1 + seedStep % 3}});
        v = data("POST", at + "/order", {{"side", "buy"}, {"pct", 0.8}, {"reason", "breakout"}});
        // The stop sits 10% under the last close, so a close of 20.0 gives 18.0; lastClose() runs
        // before v is replaced by this reply.
        v = data("POST", at + "/bracket", {{"stop_loss", lastClose() * 0.9}, {"take_profit", nullptr}});
        v = data("POST", at + "/step", {{"steps", 2 + seedStep % 2}});
        // The stop may already have sold the position during the step, so the sell goes out only
        // while shares are held.
        if (v["qty"].get<double>() > 0) v = data("POST", at + "/order", {{"side", "sell"}, {"pct", 1.0}, {"reason", "weak"}});
        v = data("POST", at + "/step", {{"steps", 2}});
        v = data("POST", at + "/order", {{"side", "buy"}, {"pct", 0.3}, {"reason", "gut"}});
        v = data("POST", at + "/step", {{"steps", 2}});
        if (v["qty"].get<double>() > 0) v = data("POST", at + "/order", {{"side", "sell"}, {"pct", 1.0}});
        if (v["status"] != "finished") data("POST", at + "/finish");
    }
};

TEST_F(DevServerProfile, ANewPlayerHasNothingToJudgeYet) {
    const json p = profile();
    EXPECT_EQ(p["games"], 0);
    EXPECT_EQ(p["enough"], false);
    EXPECT_EQ(p["min_games"], 5);
    EXPECT_TRUE(p["trend"].empty());
    EXPECT_TRUE(p["improvement"].is_null());
    EXPECT_TRUE(p["next"].is_null());
    EXPECT_TRUE(p["ops"]["cards"].empty());
    // Habits are listed even without games, but each has to admit that it has too little to go on.
    for (const json& h : p["habits"]) EXPECT_EQ(h["verdict"], "thin") << h.dump();
    ASSERT_FALSE(p["families"].empty());
    for (const json& f : p["families"]) {
        EXPECT_EQ(f["games"], 0);
        EXPECT_FALSE(f.contains("_modes"));
    }
    for (const json& item : p["ability"]["items"]) EXPECT_EQ(item["measured"], false) << item["key"];
    EXPECT_TRUE(p["ability"]["total"].is_null());
}

TEST_F(DevServerProfile, TenGamesGiveFindingsTablesAndAbilities) {
    // Odd values of i carry the goal: 1, 3, 5 and 7, which makes the 4 games expected in by_goal.
    for (int i = 0; i < 8; ++i) play("blind_a", i, i % 2 ? std::optional<std::string>("always_stop") : std::nullopt);
    play("etf", 1);
    play("etf", 2);
    // A game given up at a glance is a redraw, not a played game.
    data("POST", "/api/train/sessions", {{"mode", "index"}});
    // Opening this one abandons the untouched one before it, hence one swap; neither adds to the
    // 10 games.
    data("POST", "/api/train/sessions", {{"mode", "index"}});

    const json p = profile();
    EXPECT_EQ(p["games"], 10);
    EXPECT_EQ(p["enough"], true);
    EXPECT_EQ(p["family"], "all");
    ASSERT_EQ(p["trend"].size(), 10u);
    // A running score that moves by exactly one per game: up, up, down reads 1, 2, 1. Starting
    // prev at 0 checks the first entry too.
    double prev = 0;
    for (const json& t : p["trend"]) {
        EXPECT_EQ(std::abs(t.get<double>() - prev), 1.0);
        prev = t.get<double>();
    }
    const json& o = p["overall"];
    // A whole number written without a decimal point would parse as an integer and fail here, even
    // if its value were right.
    for (const char* key : {"win_rate", "win_rate_lo", "win_rate_hi", "avg_return_pct", "median_return_pct", "avg_excess_pct"})
        EXPECT_TRUE(o[key].is_number_float()) << key;
    EXPECT_LE(o["win_rate_lo"].get<double>(), o["win_rate_hi"].get<double>());

    std::set<std::string> kinds, verdicts;
    for (const json& h : p["habits"]) {
        verdicts.insert(h["verdict"].get<std::string>());
        // Asserted, not expected, because the next line indexes into the evidence.
        ASSERT_TRUE(h["evidence"].is_object()) << h.dump();
        kinds.insert(h["evidence"]["type"].get<std::string>());
        if (h.contains("drill")) {
            EXPECT_TRUE(h["drill"]["action"]["mode"].is_string());
        }
    }
    // count() on a set is 0 or 1, so the sum is positive once a single habit has one of these
    // verdicts.
    EXPECT_TRUE(verdicts.count("good") + verdicts.count("warn") + verdicts.count("info") > 0) << p["habits"].dump();
    EXPECT_TRUE(kinds.count("rate")) << p["habits"].dump();

    ASSERT_EQ(p["by_mode"].size(), 2u);
    EXPECT_EQ(p["by_mode"][0]["mode"], "blind_a");
    EXPECT_EQ(p["by_mode"][0]["games"], 8);
    // The ids sent with the buys, breakout and gut, come back as display labels; the set makes
    // their order irrelevant.
    std::set<std::string> reasons;
    for (const json& r : p["by_reason"]) reasons.insert(r["reason"].get<std::string>());
    EXPECT_EQ(reasons, (std::set<std::string>{"突破", "凭感觉"}));
    ASSERT_FALSE(p["by_exit_reason"].empty());
    EXPECT_EQ(p["by_exit_reason"][0]["reason"], "走弱");
    ASSERT_EQ(p["by_goal"].size(), 1u);
    EXPECT_EQ(p["by_goal"][0]["games"], 4);
    EXPECT_LE(p["by_goal"][0]["recent"].size(), 5u);
    EXPECT_EQ(p["improvement"]["all"]["reliable"], true);
    EXPECT_EQ(p["redraws"]["swapped"], 1);
    EXPECT_EQ(p["redraws"]["played"], 10);
    EXPECT_EQ(p["question_split"]["self"]["games"], 10);
    EXPECT_TRUE(p["next"]["pattern"].is_string());

    const json& hist = p["ops"]["cards"][0]["evidence"];
    EXPECT_EQ(hist["type"], "hist");
    // The edges only separate the bins, so there is one bin more than edges: 4 edges would make 5
    // bins.
    EXPECT_EQ(hist["bins"].size(), hist["edges"].size() + 1);
    // Both series must add up to the 10 games, which shows that none falls outside the bins.
    int a = 0, b = 0;
    for (const json& bin : hist["bins"]) a += bin["a"].get<int>(), b += bin["b"].get<int>();
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 10);

    const json& ability = p["ability"];
    EXPECT_TRUE(ability["total"].is_number());
    int scored = 0;
    // The bool adds 0 or 1, so this counts the items that have a score.
    for (const json& item : ability["items"]) scored += item["score"].is_number();
    EXPECT_GE(scored, 5);
    EXPECT_EQ(ability["coverage"]["total"], ability["items"].size());
}

TEST_F(DevServerProfile, FamiliesNarrowTheGames) {
    play("blind_a", 0);
    play("etf", 1);
    const json all = profile();
    // Looking up a missing family yields 0, so its absence fails the comparison below instead of
    // crashing.
    std::map<std::string, int> games;
    for (const json& f : all["families"]) games[f["id"]] = f["games"];
    EXPECT_EQ(games["stock"], 1);
    EXPECT_EQ(games["fund"], 1);
    const json fund = profile("?family=fund");
    EXPECT_EQ(fund["games"], 1);
    EXPECT_EQ(fund["family"], "fund");
    EXPECT_EQ(fund["by_mode"][0]["mode"], "etf");
    // A known family without games is an empty profile, while an unknown name is a 404.
    EXPECT_EQ(profile("?family=futures")["games"], 0);
    EXPECT_EQ(profile("?family=all")["games"], 2);
    EXPECT_EQ(server().request("GET", "/vt/api/train/profile?family=nope", {}, DevServer::guestHeader(kGuest)).status, 404);
}

}  // namespace
