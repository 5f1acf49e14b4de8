// Games on the local training server: exact reply types, determinism, ownership,
// trading rules, brackets, scoring, review, history and the player endpoints.

#include "support/devserver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using vt::test::DevServer;
using vt::test::HttpReply;
using json = nlohmann::ordered_json;

namespace {

// Guest identities are 32 hex digits. The helpers below use kGuest unless told otherwise;
// kOtherGuest stands for a second player who must not reach the first one's games.
const std::string kGuest = "00112233445566778899aabbccddeeff";
const std::string kOtherGuest = "ffeeddccbbaa99887766554433221100";

// Int and Real do not overlap: a reply with 100000 instead of 100000.0 parses as an integer and
// fails a Real check. The OrNull kinds also accept null, but the key itself must still be present.
enum class Kind { Int, Real, Bool, Text, List, Object, Null, IntOrNull, RealOrNull, TextOrNull, ObjectOrNull, ListOrNull, BoolOrNull };

bool hasKind(const json& v, Kind k) {
    switch (k) {
        case Kind::Int: return v.is_number_integer();
        case Kind::Real: return v.is_number_float();
        case Kind::Bool: return v.is_boolean();
        case Kind::Text: return v.is_string();
        case Kind::List: return v.is_array();
        case Kind::Object: return v.is_object();
        case Kind::Null: return v.is_null();
        case Kind::IntOrNull: return v.is_null() || v.is_number_integer();
        case Kind::RealOrNull: return v.is_null() || v.is_number_float();
        case Kind::TextOrNull: return v.is_null() || v.is_string();
        case Kind::ObjectOrNull: return v.is_null() || v.is_object();
        case Kind::ListOrNull: return v.is_null() || v.is_array();
        case Kind::BoolOrNull: return v.is_null() || v.is_boolean();
    }
    return false;
}

// Checks that every key in the table exists with its kind; extra keys in the object go unnoticed.
// ASSERT returns from this helper only, so after a missing key the rest of the table is skipped
// while the calling test carries on.
void expectKinds(const json& obj, const std::vector<std::pair<const char*, Kind>>& table) {
    ASSERT_TRUE(obj.is_object());
    for (const auto& [key, kind] : table) {
        // This has to come before the lookup below: operator[] on a const json object has no
        // defined result for a missing key.
        ASSERT_TRUE(obj.contains(key)) << key;
        EXPECT_TRUE(hasKind(obj[key], kind)) << key << " = " << obj[key].dump();
    }
}

// All tests share one server process, and SetUp resets it so that each starts without the games of
// the one before. Tests use data() where a call should succeed, and send(), often wrapped in
// refusal(), where the status or the error detail matters.
class DevServerGames : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(server().running());
        server().reset();
    }
    static DevServer& server() { return DevServer::shared(); }

    // Returns the raw reply, whatever its status. A null body is sent as an empty string, because
    // dump() would otherwise produce the text "null". The "/vt" prefix is added here, so callers
    // pass the same paths as to data().
    static HttpReply send(const std::string& method, const std::string& apiPath, const json& body = nullptr,
                          const std::string& guest = kGuest) {
        return server().request(method, "/vt" + apiPath, body.is_null() ? std::string() : body.dump(), DevServer::guestHeader(guest));
    }
    static json data(const std::string& method, const std::string& apiPath, const json& body = nullptr, const std::string& guest = kGuest) {
        return server().apiData(method, apiPath, body, DevServer::guestHeader(guest));
    }
    // The defaults ask for a new game on each call, even while another one is running. Keys in
    // extra replace defaults of the same name, so passing resume_active as true turns that around,
    // and other keys are simply added.
    static json open(const std::string& mode = "blind_a", json extra = json::object(), const std::string& guest = kGuest) {
        json body = {{"mode", mode}, {"initial_cash", 100000.0}, {"resume_active", false}, {"park_active", true}};
        body.update(extra);
        return data("POST", "/api/train/sessions", body, guest);
    }
    // Builds the address of a game from any view of it, since the id is the only part read; a view
    // from before several steps still works.
    static std::string path(const json& view, const std::string& tail = {}) {
        return "/api/train/sessions/" + view["session_id"].get<std::string>() + tail;
    }
    // Returns the detail of a refused request. The status check does not stop the test, so with an
    // unexpected status the caller goes on to look for a reason in whatever came back.
    static json refusal(const HttpReply& r) {
        EXPECT_EQ(r.status, 422) << r.body;
        return r.json()["detail"];
    }
};

TEST_F(DevServerGames, ViewCarriesEveryKeyWithItsJsonType) {
    const json v = open();
    // ts_code, display_name and score must be exactly null here, not merely nullable: while a game
    // runs, the player may not learn which instrument it is. The finish test checks that they are
    // filled in afterwards.
    expectKinds(v, {
        {"session_id", Kind::Text}, {"daily", Kind::Bool}, {"novelty", Kind::TextOrNull}, {"counted", Kind::BoolOrNull},
        {"mode", Kind::Text}, {"mode_label", Kind::Text}, {"status", Kind::Text}, {"cursor", Kind::Int},
        {"total_bars", Kind::Int}, {"context_bars", Kind::Int}, {"initial_cash", Kind::Real}, {"cash", Kind::Real},
        {"qty", Kind::Int}, {"avg_cost", Kind::Real}, {"sellable", Kind::Int}, {"equity", Kind::Real},
        {"margin_used", Kind::Real}, {"available", Kind::Real}, {"max_leverage", Kind::Real}, {"last_close", Kind::Real},
        {"lot_size", Kind::Int}, {"unit", Kind::Text}, {"bar_unit", Kind::Text}, {"bar_freq", Kind::Text},
        {"warmup_bars", Kind::Int}, {"allow_short", Kind::Bool}, {"t_plus_one", Kind::Bool}, {"bars", Kind::List},
        {"fills", Kind::List}, {"warmup", Kind::List}, {"ts_code", Kind::Null}, {"display_name", Kind::Null},
        {"score", Kind::Null}, {"at_end", Kind::Bool}, {"holding_days", Kind::Int}, {"look_days", Kind::Int},
        {"heavy_days", Kind::Int}, {"open_count", Kind::Int}, {"liquidation_count", Kind::Int},
        {"liquidation_price", Kind::RealOrNull}, {"take_profit", Kind::RealOrNull}, {"stop_loss", Kind::RealOrNull},
        {"has_benchmark", Kind::Bool}, {"elapsed_sec", Kind::Int}, {"max_buy_qty", Kind::Int},
        {"extra_metric", Kind::ObjectOrNull}, {"hold_return_pct", Kind::Real}, {"played_bars", Kind::Int},
        {"trial", Kind::Bool}, {"tier_change", Kind::ObjectOrNull}, {"wallet_change", Kind::ObjectOrNull},
        {"new_achievements", Kind::List}, {"custom", Kind::Bool}, {"pattern", Kind::TextOrNull},
        {"goal", Kind::TextOrNull}, {"replay_of", Kind::TextOrNull}, {"prev", Kind::ObjectOrNull},
        {"note", Kind::TextOrNull}, {"note_max", Kind::Int}, {"pattern_facts", Kind::ObjectOrNull},
        {"start_equity", Kind::Real}, {"minute_days", Kind::ListOrNull}, {"strategy", Kind::ObjectOrNull},
        {"seeded_entry", Kind::ObjectOrNull},
    });
    EXPECT_EQ(v["status"], "active");
    // The cursor is the number of revealed bars, so the last visible bar has index cursor - 1 and
    // the next step reveals index cursor. Other tests in this fixture build on this.
    EXPECT_EQ(v["cursor"], v["context_bars"]);
    EXPECT_EQ(int(v["bars"].size()), v["cursor"].get<int>());
    EXPECT_EQ(int(v["warmup"].size()), v["warmup_bars"].get<int>());
    // The date "d" is null because it would give the stretch away; it becomes text once the game
    // is finished. "e" is null in this mode and holds a number in futures games.
    const std::vector<std::pair<const char*, Kind>> barKinds = {
        {"i", Kind::Int}, {"o", Kind::Real}, {"h", Kind::Real}, {"l", Kind::Real}, {"c", Kind::Real}, {"v", Kind::Real},
        {"a", Kind::Real}, {"d", Kind::Null}, {"x", Kind::RealOrNull}, {"g", Kind::Int}, {"e", Kind::Null}};
    expectKinds(v["bars"][0], barKinds);
    expectKinds(v["warmup"][0], barKinds);
    EXPECT_EQ(v["bars"][0]["i"], 0);
    // Warm-up bars are numbered backwards from the first game bar: with 60 of them the indices run
    // from -60 to -1, so they join bar 0 without a gap.
    EXPECT_EQ(v["warmup"][0]["i"], -v["warmup_bars"].get<int>());
    EXPECT_EQ(v["warmup"].back()["i"], -1);
    // The benchmark is drawn relative to the first revealed bar.
    EXPECT_DOUBLE_EQ(v["bars"][0]["x"].get<double>(), 1.0);
    for (const auto& b : v["bars"]) {
        EXPECT_LE(b["l"].get<double>(), std::min(b["o"].get<double>(), b["c"].get<double>()));
        EXPECT_GE(b["h"].get<double>(), std::max(b["o"].get<double>(), b["c"].get<double>()));
    }
}

// After a reset the same request must yield the same session id and the same bars, which is what
// makes failures in the other tests repeatable.
TEST_F(DevServerGames, HistoryIsSeededAndGamesAreDrawnDeterministically) {
    const json first = open();
    server().reset();
    const json again = open();
    EXPECT_EQ(first["session_id"], again["session_id"]);
    EXPECT_EQ(first["bars"], again["bars"]);

    // A second server built with a different argument runs beside the shared one and must draw
    // other bars. It needs its own running check, as SetUp covers only the shared server.
    DevServer other(8);
    ASSERT_TRUE(other.running());
    const json elsewhere = other.apiData("POST", "/api/train/sessions", {{"mode", "blind_a"}}, DevServer::guestHeader(kGuest));
    EXPECT_NE(elsewhere["bars"], first["bars"]);
}

TEST_F(DevServerGames, GamesBelongToTheirIdentityUntilAdopted) {
    const json v = open();
    const auto user = server().issueToken("alice");
    // Another player's game answers 404, just like an id that does not exist, so the reply does
    // not reveal that the game is there. Only a request without any identity gets 401.
    EXPECT_EQ(send("GET", path(v), nullptr, kOtherGuest).status, 404);
    EXPECT_EQ(server().request("GET", "/vt" + path(v), "", DevServer::bearerHeader(user.token)).status, 404);
    EXPECT_EQ(server().request("GET", "/vt" + path(v)).status, 401);
    EXPECT_EQ(send("POST", path(v, "/step"), {{"steps", 1}}, kOtherGuest).status, 404);
    EXPECT_EQ(send("GET", "/api/train/sessions/not-an-id").status, 404);

    // Adopting needs both headers in one request: the bearer token names the account that receives
    // the games and the guest header names the identity that gives them up.
    auto both = DevServer::bearerHeader(user.token);
    both.emplace_back("X-VT-Guest", kGuest);
    EXPECT_EQ(server().apiData("POST", "/api/train/adopt", nullptr, both)["moved"], 1);
    // Adoption moves games rather than copying them, so a repeat finds nothing left and the
    // guest's own request further down gets 404.
    EXPECT_EQ(server().apiData("POST", "/api/train/adopt", nullptr, both)["moved"], 0);
    EXPECT_EQ(server().request("GET", "/vt" + path(v), "", DevServer::bearerHeader(user.token)).status, 200);
    EXPECT_EQ(send("GET", path(v)).status, 404);
    // With the guest header alone there is no account to move the games to.
    EXPECT_EQ(send("POST", "/api/train/adopt").status, 401);
}

TEST_F(DevServerGames, OrdersFollowTheModeRules) {
    const json v = open();
    struct Case {
        const char* name;
        json body;
        int status;
        std::string reason;
    };
    // An empty reason marks requests that are malformed in themselves; their detail is a list of
    // messages. The others are well formed but break a trading rule, and their detail is an object
    // with a reason code.
    const std::vector<Case> refusals = {
        {"sell while flat", {{"side", "sell"}}, 422, "no_position"},
        {"short where shorting is not allowed", {{"side", "short"}, {"pct", 0.5}}, 422, "short_not_allowed"},
        {"more than the cash buys", {{"side", "buy"}, {"qty", 100000000}}, 422, "insufficient_cash"},
        {"not whole lots", {{"side", "buy"}, {"qty", 150}}, 422, "lot_size"},
        {"unknown side", {{"side", "hold"}}, 422, ""},
        {"fraction above one", {{"side", "buy"}, {"pct", 1.5}}, 422, ""},
        {"unknown reason", {{"side", "buy"}, {"pct", 0.5}, {"reason", "nope"}}, 422, ""},
    };
    // All of these are sent to one game. The checks after the loop still use the opening view v
    // for price, cursor and buying power, which holds only if a refused order changes nothing.
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        const HttpReply r = send("POST", path(v, "/order"), c.body);
        EXPECT_EQ(r.status, c.status) << r.body;
        const json detail = r.json()["detail"];
        if (c.reason.empty()) {
            EXPECT_TRUE(detail.is_array() && detail[0]["msg"].is_string());
        } else {
            EXPECT_EQ(detail["reason"], c.reason);
        }
    }

    const double price = v["last_close"].get<double>();
    const json bought = data("POST", path(v, "/order"), {{"side", "buy"}, {"pct", 0.5}, {"reason", "breakout"}});
    const int qty = bought["qty"].get<int>();
    EXPECT_GT(qty, 0);
    EXPECT_EQ(qty % bought["lot_size"].get<int>(), 0);
    // pct is a share of what the cash can buy, rounded down to whole lots. With max_buy_qty 1500
    // and lots of 100 the bound is 750, so 700 passes and 800 does not.
    EXPECT_LE(qty, v["max_buy_qty"].get<int>() / 2);
    const json& fill = bought["fills"].back();
    EXPECT_EQ(fill["side"], "buy");
    EXPECT_EQ(fill["kind"], "manual");
    // A manual order fills on the last revealed bar at its close, hence cursor - 1 here and
    // last_close as the price in the cash check.
    EXPECT_EQ(fill["bar_index"], v["cursor"].get<int>() - 1);
    // The tolerance leaves room for one cent of rounding in cash or fee.
    EXPECT_NEAR(bought["cash"].get<double>(), 100000.0 - qty * price - fill["fee"].get<double>(), 0.011);
    EXPECT_EQ(bought["sellable"], 0);  // T+1
    EXPECT_EQ(refusal(send("POST", path(v, "/order"), {{"side", "sell"}}))["reason"], "t_plus_one");

    // One step brings the next trading day, after which the whole purchase may be sold.
    const json next = data("POST", path(v, "/step"), {{"steps", 1}});
    EXPECT_EQ(next["sellable"], qty);
    // A sell order without qty or pct closes the entire position.
    const json sold = data("POST", path(v, "/order"), {{"side", "sell"}});
    EXPECT_EQ(sold["qty"], 0);
    EXPECT_EQ(sold["avg_cost"], 0.0);
    // open_count counts entries, not open positions, so it stays at 1 after the sale.
    EXPECT_EQ(sold["open_count"], 1);
}

TEST_F(DevServerGames, BracketsTriggerOnLaterBarsAtTheLevelOrTheGappedOpen) {
    // Play a stretch once to learn its bars, then replay it with a stop placed from them.
    const json seen = open();
    // The game is played to its end so that known contains the bars the replay will reveal later.
    // A replay starts from the same bars, so an index found in known is valid there too.
    data("POST", path(seen, "/step"), {{"steps", 1000}});
    const json known = data("POST", path(seen, "/finish"));
    const json v = data("POST", path(seen, "/replay"));
    // The null leaves the other level unset. This check must precede the purchase, because
    // afterwards the refusal would have a different cause.
    EXPECT_EQ(refusal(send("POST", path(v, "/bracket"), {{"take_profit", 20.0}, {"stop_loss", nullptr}}))["reason"], "no_position");
    data("POST", path(v, "/order"), {{"side", "buy"}, {"pct", 1.0}});
    const double last = v["last_close"].get<double>();
    // For a long position the take-profit must lie above the last price and the stop below it;
    // both requests here put the level on the wrong side.
    EXPECT_EQ(refusal(send("POST", path(v, "/bracket"), {{"take_profit", last * 0.9}, {"stop_loss", nullptr}}))["reason"], "bracket_side");
    EXPECT_EQ(refusal(send("POST", path(v, "/bracket"), {{"take_profit", nullptr}, {"stop_loss", last * 1.1}}))["reason"], "bracket_side");

    // Half a percent below the last close, rounded down to a whole cent: 10.37 gives 10.31815 and
    // so 10.31. Being this close makes it likely that some later bar reaches it.
    const double stop = std::floor(last * 0.995 * 100) / 100;
    const auto& bars = known["bars"];
    // The search starts at the first hidden bar. The purchase was filled on bar cursor - 1, whose
    // own low must not trigger the stop.
    std::size_t hit = v["cursor"].get<std::size_t>();
    while (hit < bars.size() && bars[hit]["l"].get<double>() > stop) ++hit;
    // Without this exit the lookup below would read past the last bar.
    if (hit == bars.size()) GTEST_SKIP() << "this stretch never dips below the stop";
    // The stop is checked from the bar after the purchase; a gap below it fills at the open.
    const double expected = std::min(stop, bars[hit]["o"].get<double>());

    // The take-profit is set a hundred times above the price, so only the stop can end the
    // position.
    json w = data("POST", path(v, "/bracket"), {{"take_profit", last * 100}, {"stop_loss", stop}});
    EXPECT_DOUBLE_EQ(w["stop_loss"].get<double>(), stop);
    // Plays up to the bar just before the hit. With the cursor at 60 and the hit at 63, three
    // steps reveal bars 60 to 62 and the single step below reveals 63. If the very next bar is the
    // hit, there is nothing to play first.
    if (const int before = int(hit) - v["cursor"].get<int>(); before > 0) {
        w = data("POST", path(v, "/step"), {{"steps", before}});
        EXPECT_GT(w["qty"].get<int>(), 0) << "triggered early";
    }
    w = data("POST", path(v, "/step"), {{"steps", 1}});
    EXPECT_EQ(w["qty"], 0);
    const json& fill = w["fills"].back();
    EXPECT_EQ(fill["kind"], "stop");
    EXPECT_EQ(fill["side"], "sell");
    EXPECT_EQ(fill["bar_index"].get<std::size_t>(), hit);
    EXPECT_DOUBLE_EQ(fill["price"].get<double>(), expected);
    // Closing the position clears both levels, including the take-profit that was never reached.
    EXPECT_TRUE(w["stop_loss"].is_null());
    EXPECT_TRUE(w["take_profit"].is_null());
}

TEST_F(DevServerGames, FinishScoresAgainstHoldingAndRevealsTheInstrument) {
    const json v = open();
    data("POST", path(v, "/order"), {{"side", "buy"}, {"pct", 0.5}});
    // The ten steps fix the numbers expected later: 10 played bars, a trip held for 10 bars and
    // curves of 11 points.
    data("POST", path(v, "/step"), {{"steps", 10}});
    data("POST", path(v, "/order"), {{"side", "sell"}, {"pct", 1.0}});
    const json f = data("POST", path(v, "/finish"));
    EXPECT_EQ(f["status"], "finished");
    EXPECT_TRUE(f["ts_code"].is_string());
    EXPECT_TRUE(f["display_name"].is_string());
    EXPECT_TRUE(f["bars"][0]["d"].is_string());
    EXPECT_EQ(f["counted"], true);
    const json& s = f["score"];
    expectKinds(s, {{"return_pct", Kind::Real}, {"benchmark_return_pct", Kind::Real}, {"beat_benchmark", Kind::Bool},
                    {"max_drawdown_pct", Kind::Real}, {"benchmark_drawdown_pct", Kind::Real}, {"fee_pct", Kind::Real},
                    {"fee_flipped", Kind::Bool}, {"win_trips", Kind::Int}, {"open_count", Kind::Int},
                    {"round_trips", Kind::Int}, {"win_rate", Kind::Real}, {"profit_factor", Kind::Real},
                    {"holding_rate", Kind::Real}, {"heavy_rate", Kind::Real}, {"total_fee", Kind::Real},
                    {"played_bars", Kind::Int}, {"holding_days", Kind::Int}, {"look_days", Kind::Int},
                    {"heavy_days", Kind::Int}, {"liquidation_count", Kind::Int}, {"busted", Kind::Bool},
                    {"win_rate_lo", Kind::RealOrNull}, {"win_rate_hi", Kind::RealOrNull}});
    const auto& bars = f["bars"];
    // Holding is measured from the close of the last context bar, the earliest price at which the
    // player could have bought. From 10.00 to a final close of 11.00 the benchmark return is 10.
    const double first = bars[f["context_bars"].get<std::size_t>() - 1]["c"].get<double>();
    const double last = bars.back()["c"].get<double>();
    EXPECT_NEAR(s["benchmark_return_pct"].get<double>(), (last / first - 1) * 100, 1e-3);
    // Return is taken on the initial cash: an equity of 101500 gives 1.5. The score's figures are
    // percentages, not fractions.
    EXPECT_NEAR(s["return_pct"].get<double>(), (f["equity"].get<double>() / 100000.0 - 1) * 100, 1e-3);
    EXPECT_EQ(s["beat_benchmark"], s["return_pct"].get<double>() > s["benchmark_return_pct"].get<double>());
    // One purchase and one complete sale make a single round trip.
    EXPECT_EQ(s["round_trips"], 1);
    EXPECT_EQ(s["played_bars"], 10);
    // Each played bar counts either as held or as watched, so the two add up to the ten steps.
    EXPECT_EQ(s["holding_days"].get<int>() + s["look_days"].get<int>(), 10);
    EXPECT_LE(s["max_drawdown_pct"].get<double>(), 0.0);
    ASSERT_FALSE(f["new_achievements"].empty());
    EXPECT_TRUE(f["new_achievements"][0]["title"].is_string());

    // Finishing again answers the same game; playing on is refused.
    EXPECT_EQ(data("POST", path(v, "/finish"))["score"], s);
    EXPECT_EQ(refusal(send("POST", path(v, "/step"), {{"steps", 1}}))["reason"], "finished");

    // The review is available only once the game is finished; the running replay at the end of
    // this test is refused it.
    const json r = data("GET", path(v, "/review"));
    ASSERT_EQ(r["trips"].size(), 1u);
    expectKinds(r["trips"][0], {{"side", Kind::Text}, {"open_i", Kind::Int}, {"close_i", Kind::Int}, {"qty", Kind::Int},
                                {"open_price", Kind::Real}, {"close_price", Kind::Real}, {"pnl", Kind::Real},
                                {"pnl_pct", Kind::Real}, {"hold_bars", Kind::Int}, {"exit", Kind::Text},
                                {"entry_bars", Kind::Int}, {"entry_seeded", Kind::Bool}});
    EXPECT_EQ(r["trips"][0]["hold_bars"], 10);
    // One point for the starting state plus one for each played bar: 10 + 1 = 11. The three curves
    // must have equal length to be drawn together.
    EXPECT_EQ(r["equity_curve"].size(), 11u);
    EXPECT_EQ(r["hold_curve"].size(), r["equity_curve"].size());
    EXPECT_EQ(r["rule_curve"].size(), r["equity_curve"].size());
    // Curves are ratios of the starting equity (a fee at the first bar aside), so the
    // last point is the game's return.
    EXPECT_NEAR(r["equity_curve"][0].get<double>(), 1.0, 0.01);
    EXPECT_DOUBLE_EQ(r["hold_curve"][0].get<double>(), 1.0);
    EXPECT_NEAR(r["rule_curve"][0].get<double>(), 1.0, 0.01);
    EXPECT_NEAR((r["equity_curve"].back().get<double>() - 1) * 100, s["return_pct"].get<double>(), 0.01);
    EXPECT_EQ(r["in_bars"].get<int>() + r["out_bars"].get<int>(), 10);
    EXPECT_FALSE(r["tail_bars"].empty());
    // The tail continues with the first bar the player never saw, whose index equals the cursor.
    EXPECT_EQ(r["tail_bars"][0]["i"], f["cursor"]);
    EXPECT_EQ(data("GET", path(v, "/data-recipe"))["data_recipe"]["ts_code"], f["ts_code"]);

    // A replay repeats the same bars, which the player may remember, so it is not counted. It
    // carries the earlier result in prev for comparison.
    const json replay = data("POST", path(v, "/replay"));
    EXPECT_EQ(replay["replay_of"], v["session_id"]);
    EXPECT_EQ(replay["counted"], false);
    EXPECT_EQ(replay["prev"]["return_pct"], s["return_pct"]);
    EXPECT_TRUE(replay["prev"]["ts_code"].is_null());  // still hidden while the replay runs
    EXPECT_EQ(replay["bars"], v["bars"]);
    EXPECT_EQ(refusal(send("GET", path(replay, "/review")))["reason"], "not_finished");
}

// In this mode orders may open a short, which is held as a negative quantity and has to be closed
// with "cover"; "buy" is refused while it is open.
TEST_F(DevServerGames, ShortingAndLiquidationInMarginModes) {
    const json v = open("futures");
    EXPECT_EQ(v["allow_short"], true);
    EXPECT_EQ(v["t_plus_one"], false);
    EXPECT_EQ(v["extra_metric"]["key"], "oi");
    EXPECT_TRUE(v["bars"][0]["e"].is_number_float());
    EXPECT_EQ(refusal(send("POST", path(v, "/order"), {{"side", "cover"}}))["reason"], "no_position");
    const json s = data("POST", path(v, "/order"), {{"side", "short"}, {"pct", 1.0}});
    ASSERT_LT(s["qty"].get<int>(), 0);
    EXPECT_GT(s["margin_used"].get<double>(), 0.0);
    // A short loses money as the price rises, so its liquidation price lies above the current one.
    EXPECT_GT(s["liquidation_price"].get<double>(), s["last_close"].get<double>());
    EXPECT_EQ(refusal(send("POST", path(v, "/order"), {{"side", "buy"}, {"pct", 0.5}}))["reason"], "short_open");
    const json end = data("POST", path(v, "/step"), {{"steps", 1000}});
    EXPECT_EQ(end["at_end"], true);
    // Whether the position is liquidated depends on the drawn bars, so the test sets no number. It
    // counts the forced fills itself and compares the total with the server's counter; zero is a
    // valid result.
    int liquidations = 0;
    for (const auto& fill : end["fills"])
        if (fill["kind"] == "liq") {
            ++liquidations;
            EXPECT_EQ(fill["forced"], true);
            EXPECT_EQ(fill["side"], "cover");
        }
    EXPECT_EQ(end["liquidation_count"], liquidations);
    // A game at its last bar but not yet finished refuses steps with "at_end"; after finishing,
    // the reason is "finished" instead.
    EXPECT_EQ(refusal(send("POST", path(v, "/step"), {{"steps", 1}}))["reason"], "at_end");
}

TEST_F(DevServerGames, MinuteGamesAndTheIntradayView) {
    const json m = open("minute");
    EXPECT_EQ(m["bar_freq"], "minute");
    // Bit 4 of "g" marks the first bar of a day and is masked out because the field may hold other
    // flags too. Days have 240 minute bars, so marks are allowed only at 0, 240, 480 and so on.
    int dayStarts = 0;
    for (std::size_t i = 0; i < m["bars"].size(); ++i)
        if (m["bars"][i]["g"].get<int>() & 4) {
            ++dayStarts;
            EXPECT_EQ(i % 240, 0u);
        }
    // This also requires whole days: 480 bars have two starts and pass, while 500 would have three
    // starts against 500 / 240 = 2.
    EXPECT_EQ(dayStarts, int(m["bars"].size() / 240));
    // Minute games have no finer view to offer; the reply says so with a flag rather than an
    // error.
    EXPECT_EQ(data("GET", path(m, "/intraday?row=0"))["available"], false);

    const json d = open();
    // row is the zero-based bar index, so the day must close where bar 3 closes and its previous
    // close is that of bar 2.
    const json day = data("GET", path(d, "/intraday?row=3"));
    ASSERT_EQ(day["available"], true);
    ASSERT_EQ(day["bars"].size(), 240u);
    // Minutes are labelled by their end: the first, from 09:30, is 09:31 and the last is 15:00.
    // The two sessions of 120 minutes make up the 240 bars.
    EXPECT_EQ(day["bars"][0]["t"], "09:31");
    EXPECT_EQ(day["bars"].back()["t"], "15:00");
    EXPECT_DOUBLE_EQ(day["bars"].back()["c"].get<double>(), d["bars"][3]["c"].get<double>());
    EXPECT_DOUBLE_EQ(day["prev_close"].get<double>(), d["bars"][2]["c"].get<double>());
    // The row equal to the cursor is the first hidden bar; showing its minutes would reveal the
    // future.
    EXPECT_EQ(refusal(send("GET", path(d, "/intraday?row=" + std::to_string(d["cursor"].get<int>()))))["reason"], "not_revealed");
    EXPECT_EQ(send("GET", path(d, "/intraday")).status, 422);
}

TEST_F(DevServerGames, OpeningChoicesShapeTheGame) {
    const json hold = open("blind_a", {{"hold", true}, {"hold_pnl", "loss"}});
    ASSERT_TRUE(hold["seeded_entry"].is_object());
    // The game starts with a position already bought. For a long position a loss means that the
    // entry price lies above the current one.
    EXPECT_GT(hold["seeded_entry"]["price"].get<double>(), hold["last_close"].get<double>());
    EXPECT_EQ(hold["fills"][0]["kind"], "seeded");
    EXPECT_EQ(hold["custom"], false);

    const json up = open("blind_a", {{"setup", "up"}, {"year_from", 2015}, {"year_to", 2016}, {"exclude_st", true}});
    // Filters and a chosen setup mark a game as custom, whereas starting with a position, as
    // above, does not.
    EXPECT_EQ(up["custom"], true);
    const auto& bars = up["bars"];
    EXPECT_GT(bars[up["context_bars"].get<std::size_t>() - 1]["c"].get<double>(), bars[0]["c"].get<double>());

    // This stays the newest running blind_a game: the limit_up game opened next has another mode
    // and the refused requests create none. The resume check near the end relies on that.
    const json pattern = open("blind_a", {{"pattern", "new_high_60"}});
    EXPECT_EQ(pattern["pattern"], "new_high_60");
    EXPECT_TRUE(pattern["pattern_facts"]["vars"].is_object());
    const json limitUp = open("limit_up");
    const auto& lb = limitUp["bars"];
    // Compares the last revealed close with the one before. The tolerance covers rounding to
    // cents: 10 % above 4.57 is 5.027, quoted as 5.03, which gives a ratio of about 1.1007.
    const double rise = lb.back()["c"].get<double>() / lb[lb.size() - 2]["c"].get<double>();
    EXPECT_TRUE(std::fabs(rise - 1.10) < 0.006 || std::fabs(rise - 1.05) < 0.006) << rise;  // ST boards move 5 %

    struct Case {
        const char* name;
        std::string mode;
        json extra;
        std::string reason;
    };
    const std::vector<Case> refused = {
        {"unknown mode", "nope", json::object(), "unknown_mode"},
        {"years on minute bars", "minute", {{"year_from", 2020}}, "filter_unsupported"},
        {"pattern only back-tested", "blind_a", {{"pattern", "break_ma20"}}, "pattern_not_trainable"},
        {"pattern outside A shares", "futures", {{"pattern", "new_high_60"}}, "pattern_unsupported"},
        {"unknown goal", "blind_a", {{"goal", "nope"}}, "unknown_goal"},
        {"years without data", "blind_a", {{"year_from", 1995}, {"year_to", 1996}}, "not_enough_data"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        json body = {{"mode", c.mode}};
        // The case's own fields are merged in after the mode, so each body holds only what leads
        // to its refusal.
        body.update(c.extra);
        EXPECT_EQ(refusal(send("POST", "/api/train/sessions", body))["reason"], c.reason);
    }
    EXPECT_EQ(send("POST", "/api/train/sessions", {{"mode", "blind_a"}, {"setup", "sideways"}}).status, 422);

    // Resuming gives back the newest running game of the mode; the daily question is one per day.
    EXPECT_EQ(open("blind_a", {{"resume_active", true}})["session_id"], pattern["session_id"]);
    // The second request for the daily question returns the same game, although open() asks not to
    // resume; the daily rule takes precedence.
    const json daily = open("blind_a", {{"daily", true}});
    EXPECT_EQ(daily["daily"], true);
    EXPECT_EQ(open("blind_a", {{"daily", true}})["session_id"], daily["session_id"]);
}

TEST_F(DevServerGames, HistoryPagesFiltersAndManagesGames) {
    // The opening order matters: newest first, the list reads c, b, a. Two modes are used so that
    // the mode filter and the list of modes can be told apart from the total.
    const json a = open();
    const json b = open("etf");
    const json c = open();
    // Only this game gets an order and is finished, so it alone matches both the "scored" and the
    // "held" filter below.
    data("POST", path(a, "/order"), {{"side", "buy"}, {"pct", 0.5}});
    data("POST", path(a, "/finish"));

    // total counts all matching games, not those on the page: 3 games with a limit of 2 return two
    // items, and offset 2 then reaches the oldest.
    const json page = data("GET", "/api/train/history?limit=2&offset=0");
    EXPECT_EQ(page["total"], 3);
    ASSERT_EQ(page["items"].size(), 2u);
    EXPECT_EQ(page["items"][0]["session_id"], c["session_id"]);  // newest first
    expectKinds(page["items"][0], {{"session_id", Kind::Text}, {"mode", Kind::Text}, {"mode_label", Kind::Text},
                                   {"status", Kind::Text}, {"total_bars", Kind::Int}, {"cursor", Kind::Int},
                                   {"created_at", Kind::Text}, {"counted", Kind::Bool}, {"has_orders", Kind::Bool},
                                   {"archived", Kind::Bool}, {"score", Kind::ObjectOrNull}});
    EXPECT_EQ(page["modes"].size(), 2u);
    EXPECT_EQ(data("GET", "/api/train/history?limit=12&offset=2")["items"][0]["session_id"], a["session_id"]);
    EXPECT_EQ(data("GET", "/api/train/history?limit=12&offset=0&filter=scored")["total"], 1);
    EXPECT_EQ(data("GET", "/api/train/history?limit=12&offset=0&filter=held")["total"], 1);
    EXPECT_EQ(data("GET", "/api/train/history?limit=12&offset=0&mode=etf")["items"][0]["session_id"], b["session_id"]);
    EXPECT_EQ(send("GET", "/api/train/history?limit=0").status, 422);
    EXPECT_EQ(send("GET", "/api/train/history?filter=odd").status, 422);

    // Archiving only hides a game from the default listing; it is still counted when
    // include_archived is set.
    data("POST", path(b, "/archive"));
    EXPECT_EQ(data("GET", "/api/train/history?limit=12&offset=0")["total"], 2);
    EXPECT_EQ(data("GET", "/api/train/history?limit=12&offset=0&include_archived=true")["total"], 3);
    // DELETE on the archive path takes the game back out of the archive, while DELETE on the game
    // itself removes it for good. Afterwards not even include_archived brings it back.
    data("DELETE", path(b, "/archive"));
    data("DELETE", path(b));
    EXPECT_EQ(send("GET", path(b)).status, 404);
    EXPECT_EQ(data("GET", "/api/train/history?limit=12&offset=0&include_archived=true")["total"], 2);

    // With a finished and b deleted, c is the only game still running.
    EXPECT_EQ(data("GET", "/api/train/active-session")["session"]["session_id"], c["session_id"]);
}

TEST_F(DevServerGames, NotesFocusAndStandingGoal) {
    const json v = open();
    // Only a game with a note can be pinned, so this has to be tried before the first note is
    // saved.
    EXPECT_EQ(refusal(send("PUT", path(v, "/pin")))["reason"], "no_note");
    EXPECT_EQ(data("PUT", path(v, "/note"), {{"note", "  追高要等回踩  "}})["note"], "追高要等回踩");
    // The expression yields 61 characters, which is one over what is accepted. The refusal must
    // leave the stored note alone, as the focus check below still expects the earlier text.
    EXPECT_EQ(refusal(send("PUT", path(v, "/note"), {{"note", std::string(61 * 3, 'x').substr(0, 61)}}))["reason"], "note_too_long");
    EXPECT_EQ(data("PUT", path(v, "/pin"))["session_id"], v["session_id"]);
    EXPECT_EQ(data("GET", "/api/train/focus")["note"], "追高要等回踩");
    data("DELETE", "/api/train/focus");
    // With nothing pinned the reply is an empty object, not null.
    EXPECT_EQ(data("GET", "/api/train/focus"), json::object());
    EXPECT_TRUE(data("PUT", path(v, "/note"), {{"note", nullptr}})["note"].is_null());

    EXPECT_EQ(data("PUT", "/api/train/settings/standing-goal", {{"goal", "few_trades"}})["standing_goal"], "few_trades");
    // open() names no goal here, so the one in the view can only come from the standing setting.
    // Before any trade a limit on trades is still kept, hence on track.
    const json g = open();
    EXPECT_EQ(g["goal"], "few_trades");
    EXPECT_TRUE(g["goal_progress"].is_string());
    EXPECT_EQ(g["goal_on_track"], true);
    EXPECT_EQ(refusal(send("PUT", "/api/train/settings/standing-goal", {{"goal", "nope"}}))["reason"], "unknown_goal");
    EXPECT_TRUE(data("PUT", "/api/train/settings/standing-goal", {{"goal", nullptr}})["standing_goal"].is_null());
}

TEST_F(DevServerGames, CatalogueAndPlayerEndpointsAnswerWithTheirShapes) {
    const json modes = data("GET", "/api/train/modes")["modes"];
    // The catalogue is checked for its exact size and first entry, so adding, removing or
    // reordering modes means changing this test as well.
    ASSERT_EQ(modes.size(), 9u);
    for (const auto& m : modes)
        expectKinds(m, {{"mode", Kind::Text}, {"label", Kind::Text}, {"ready", Kind::Bool}, {"allow_short", Kind::Bool},
                        {"t_plus_one", Kind::Bool}, {"max_leverage", Kind::Real}, {"bar_freq", Kind::Text},
                        {"pool_size", Kind::Int}});
    EXPECT_EQ(modes[0]["mode"], "blind_a");
    // Held in a value of its own: a loop over a part of a temporary reply would read freed memory.
    const json patterns = data("GET", "/api/train/patterns")["items"];
    ASSERT_FALSE(patterns.empty());
    for (const auto& p : patterns) expectKinds(p, {{"id", Kind::Text}, {"pool_size", Kind::Int}});
    const auto reasons = data("GET", "/api/train/reasons")["items"].size();
    // Asking for short reasons must return a longer list than the default request.
    EXPECT_GT(data("GET", "/api/train/reasons?short=true")["items"].size(), reasons);
    EXPECT_FALSE(data("GET", "/api/train/goals")["items"].empty());
    expectKinds(data("GET", "/api/train/daily"), {{"mode", Kind::Text}, {"played", Kind::Bool}, {"board", Kind::List}, {"joined", Kind::Int}});
    expectKinds(data("GET", "/api/train/week"), {{"week", Kind::Text}, {"theme", Kind::Object}, {"mine", Kind::Object}});
    expectKinds(data("GET", "/api/train/suggestion"), {{"kind", Kind::Text}, {"title", Kind::Text}, {"action", Kind::Object}});
    expectKinds(data("GET", "/api/train/tier"), {{"tier", Kind::Object}, {"tiers", Kind::List}, {"window", Kind::Object}});
    expectKinds(data("GET", "/api/train/achievements"), {{"series", Kind::List}, {"earned", Kind::Int}, {"total", Kind::Int}});
    expectKinds(data("GET", "/api/train/leaderboard"), {{"rows", Kind::List}, {"window_days", Kind::Int}});
    expectKinds(data("GET", "/api/train/pool-facts")["pools"]["blind_a"], {{"candidates", Kind::Int}, {"first_date", Kind::Text}});
    // Null is expected because the guest has no standing goal after the reset; a goal surviving
    // from another test would fail here.
    expectKinds(data("GET", "/api/train/settings"), {{"standing_goal", Kind::Null}});
    expectKinds(data("GET", "/api/train/notes"), {{"items", Kind::List}});
    expectKinds(data("GET", "/api/app/release"), {{"latest", Kind::Object}, {"platforms", Kind::Object}});
    expectKinds(data("GET", "/api/app/community"), {{"wechat", Kind::Object}, {"qq", Kind::Object}, {"site", Kind::Text}});

    // Account-only data needs a login.
    EXPECT_EQ(send("GET", "/api/train/wallet").status, 401);
    EXPECT_EQ(send("POST", "/api/train/strategies", {{"name", "x"}, {"memo", ""}, {"spec", json::object()}}).status, 401);
    const auto user = server().issueToken("bob");
    const auto bearer = DevServer::bearerHeader(user.token);
    expectKinds(server().apiData("GET", "/api/train/wallet?limit=30", nullptr, bearer), {{"balance", Kind::Int}, {"awards", Kind::Int}});
    const json made = server().apiData("POST", "/api/train/strategies", {{"name", "我的战法"}, {"memo", ""}, {"spec", {{"side", "long"}}}}, bearer);
    const std::string id = made["item"]["id"].get<std::string>();
    const json book = server().apiData("GET", "/api/train/strategies", nullptr, bearer);
    // New strategies are appended, so the one just made is the last in the book.
    EXPECT_EQ(book["items"].back()["id"], id);
    server().apiData("POST", "/api/train/strategies/" + id + "/archive", nullptr, bearer);
    // Archiving drops the strategy from the list. back() needs a list that is not empty, so the
    // book must hold at least one other entry for this account.
    EXPECT_NE(server().apiData("GET", "/api/train/strategies", nullptr, bearer)["items"].back()["id"], id);
}

TEST_F(DevServerGames, LongGamesCanBeShapedForTests) {
    // The shape has to be set before the game is opened, since the lengths are fixed when it is
    // drawn.
    ASSERT_EQ(server().request("POST", "/__dev/game-shape", R"({"total_bars":4000,"warmup_bars":4000})").status, 200);
    const json v = open("minute");
    EXPECT_EQ(v["total_bars"], 4000);
    EXPECT_EQ(v["warmup"].size(), 4000u);
    // The count may exceed the bars still hidden; play stops at the last one, so 4000 bars end at
    // index 3999.
    const json end = data("POST", path(v, "/step"), {{"steps", 4000}});
    EXPECT_EQ(end["bars"].size(), 4000u);
    EXPECT_EQ(end["bars"].back()["i"], 3999);
}

}  // namespace
