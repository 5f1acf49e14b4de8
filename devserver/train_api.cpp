// The training endpoints under "/api/train" and the two app endpoints under "/api/app".

#include "app.h"

#include "catalogue.h"
#include "crypto.h"
#include "game_store.h"

#include <regex>

namespace vtdev {

namespace {

// The route's group accepts any text without a slash, so the shape test happens here: exactly 16
// characters of 0-9 and lowercase a-f. An id of another length or with uppercase letters gets the
// same not-found reply as a game that does not exist, and no lookup in the store is made.
const std::string& sessionId(const Call& c) {
    static const std::regex re("^[0-9a-f]{16}$");
    if (!std::regex_match(c.param(0), re)) throw notFound("这一局不存在");
    return c.param(0);
}

// Goes through requireKnown, unlike handlers that read c.who.owner() directly. Use this one where
// the data belongs to one player.
std::string ownerOf(const Call& c) { return c.requireKnown().owner(); }

// The callback lets the store append the game's text straight to the reply string instead of
// handing back a json tree. It captures g by reference, so the game must stay alive until
// sendDataText returns.
json sendView(Call& c, GameStore& games, const Game& g) {
    return sendDataText(c, [&](std::string& out) { games.writeView(g, out); });
}

// A missing key gives the fallback as it is, without testing it against lo and hi. Text that is
// present must be a whole number within both bounds, which are inclusive: with limits 1 to 100,
// "100" passes, "0" gets the range error and "abc", "+5" or an empty value gets the type error.
int queryInt(const Call& c, const char* key, int fallback, int lo, int hi) {
    const auto text = c.query(key);
    if (!text) return fallback;
    static const std::regex re("^-?[0-9]{1,9}$");
    // The inner braces hold two plain strings and so become the array ["query", key], while the
    // outer name and value pairs become an object. The explicit json::array keeps the detail a
    // list even with one entry.
    if (!std::regex_match(*text, re)) throw ApiError{422, std::string(key) + " 应为整数", json::array({json{{"loc", {"query", key}}, {"msg", std::string(key) + " 应为整数"}, {"type", "type_error.integer"}}})};
    // The pattern allows at most nine digits, so the largest value is 999999999. That fits a
    // 32-bit int, and std::stoi cannot throw here.
    const int v = std::stoi(*text);
    if (v < lo || v > hi)
        throw ApiError{422, std::string(key) + " 超出范围", json::array({json{{"loc", {"query", key}}, {"msg", std::string(key) + " 超出范围"}, {"type", "value_error.range"}}})};
    return v;
}

// Exactly "true" or "1" switches the flag on. A missing key or other text, "True" and "yes"
// included, reads as off without an error.
bool queryFlag(const Call& c, const char* key) {
    const auto v = c.query(key);
    return v && (*v == "true" || *v == "1");
}

// Turns the request body into a CreateRequest. Mode is the one required field; absent flags become
// false and absent texts stay empty optionals, so later code can tell "not given" from a value.
// Whether the mode exists is not tested here.
CreateRequest createRequestOf(const json& body) {
    CreateRequest r;
    const auto mode = optString(body, "mode");
    // An empty string is refused in the same way as a missing key.
    if (!mode || mode->empty()) throw invalidField("mode", "缺少 mode", "value_error.missing");
    r.mode = *mode;
    r.initialCash = optNumber(body, "initial_cash").value_or(100000.0);
    r.resumeActive = optBool(body, "resume_active").value_or(false);
    r.parkActive = optBool(body, "park_active").value_or(false);
    r.daily = optBool(body, "daily").value_or(false);
    r.redraw = optBool(body, "redraw").value_or(false);
    r.strategyId = optString(body, "strategy_id");
    r.pattern = optString(body, "pattern");
    r.goal = optString(body, "goal");
    // Both years are optional and the bounds are inclusive. The range test comes before the cast
    // to int, so a huge number is refused rather than cut down to something plausible.
    if (const auto y = optInt(body, "year_from")) {
        if (*y < 1990 || *y > 2100) throw invalidField("year_from", "year_from 不在合理范围");
        r.yearFrom = int(*y);
    }
    if (const auto y = optInt(body, "year_to")) {
        if (*y < 1990 || *y > 2100) throw invalidField("year_to", "year_to 不在合理范围");
        r.yearTo = int(*y);
    }
    r.excludeSt = optBool(body, "exclude_st").value_or(false);
    r.setup = optString(body, "setup");
    r.hold = optBool(body, "hold").value_or(false);
    r.holdPnl = optString(body, "hold_pnl");
    return r;
}

// A key whose value may be a price or JSON null; absent counts as null.
std::optional<double> optPrice(const json& body, const char* key) { return optNumber(body, key); }

}  // namespace

// The handlers keep references to the store, its player records, its strategy book and the
// catalogue. So app.games and app.catalogue must be set before this call, and the objects must not
// be replaced while the routes are in use.
void registerTrainRoutes(App& app) {
    GameStore& games = *app.games;
    PlayerRecords& players = games.players();
    StrategyBook& book = games.strategies();
    const Catalogue& cat = *app.catalogue;
    Router& r = app.api;
    // The single group is what sessionId reads as param(0). It stops at a slash, so a suffix such
    // as "/step" cannot become part of the id. A second group added before it would shift that
    // index.
    const std::string S = "/api/train/sessions/([^/]+)";

    // Games.
    r.add("POST", "/api/train/sessions", [&games](Call& c) -> json {
        // Resolved in its own statement so that an unknown caller is refused before the body is
        // parsed. As two arguments of one call, the order would be unspecified.
        const std::string owner = ownerOf(c);
        return sendView(c, games, games.create(owner, createRequestOf(c.body), c.who.signedIn()));
    });
    r.add("GET", S, [&games](Call& c) -> json { return sendView(c, games, games.view(ownerOf(c), sessionId(c))); });
    r.add("DELETE", S, [&games](Call& c) -> json {
        games.remove(ownerOf(c), sessionId(c));
        return json{{"deleted", true}};
    });
    r.add("POST", S + "/step", [&games](Call& c) -> json {
        // A body without steps moves one bar. The number is passed on without a range test.
        const auto steps = optInt(c.body, "steps").value_or(1);
        return sendView(c, games, games.step(ownerOf(c), sessionId(c), steps));
    });
    r.add("POST", S + "/order", [&games](Call& c) -> json {
        const auto side = optString(c.body, "side");
        // Only the presence of side is tested here. Its value, and the choice between pct and qty,
        // go to the store unchanged, with whichever amount is absent left empty.
        if (!side) throw invalidField("side", "缺少 side", "value_error.missing");
        return sendView(c, games, games.order(ownerOf(c), sessionId(c), *side, optNumber(c.body, "pct"), optInt(c.body, "qty"),
                                           optString(c.body, "reason")));
    });
    r.add("POST", S + "/bracket", [&games](Call& c) -> json {
        // Both prices go along on each call, so a body that names just take_profit passes an empty
        // stop_loss as well.
        return sendView(c, games, games.bracket(ownerOf(c), sessionId(c), optPrice(c.body, "take_profit"), optPrice(c.body, "stop_loss")));
    });
    r.add("POST", S + "/finish", [&games](Call& c) -> json { return sendView(c, games, games.finish(ownerOf(c), sessionId(c), c.who.signedIn())); });
    r.add("POST", S + "/replay", [&games](Call& c) -> json { return sendView(c, games, games.replay(ownerOf(c), sessionId(c))); });
    r.add("GET", S + "/review", [&games](Call& c) -> json { return games.review(ownerOf(c), sessionId(c)); });
    r.add("GET", S + "/data-recipe", [&games](Call& c) -> json { return games.dataRecipe(ownerOf(c), sessionId(c)); });
    r.add("GET", S + "/intraday", [&games](Call& c) -> json {
        // Needed before queryInt, whose fallback would turn a missing row into 0, and 0 is a real
        // bar.
        if (!c.query("row")) throw invalidField("row", "缺少 row", "value_error.missing");
        // Negative rows are legitimate because warm-up bars count down from -1. These wide bounds
        // just keep the number sane; the limits that depend on the game are the ones in
        // GameViews::intraday.
        return games.intraday(ownerOf(c), sessionId(c), queryInt(c, "row", 0, -1'000'000, 1'000'000));
    });
    r.add("PUT", S + "/note", [&games](Call& c) -> json { return games.saveNote(ownerOf(c), sessionId(c), optString(c.body, "note")); });
    r.add("PUT", S + "/pin", [&games](Call& c) -> json { return games.pin(ownerOf(c), sessionId(c)); });
    // POST and DELETE on the same path set and clear one flag, and each reply states the new
    // value.
    r.add("POST", S + "/archive", [&games](Call& c) -> json {
        games.setArchived(ownerOf(c), sessionId(c), true);
        return json{{"archived", true}};
    });
    r.add("DELETE", S + "/archive", [&games](Call& c) -> json {
        games.setArchived(ownerOf(c), sessionId(c), false);
        return json{{"archived", false}};
    });
    r.add("GET", "/api/train/active-session", [&games](Call& c) -> json { return games.activePointer(ownerOf(c)); });
    r.add("POST", "/api/train/adopt", [&games](Call& c) -> json {
        const Identity& who = c.requireSignedIn();
        // With no guest identity there is nothing to take over, so the store is not called.
        if (who.guestId.empty()) return json{{"moved", 0}};
        // Guest games are filed under an owner key of "g:" plus the guest id. Changing that prefix
        // here alone would make the lookup miss them.
        return json{{"moved", games.adopt("g:" + who.guestId, who.owner())}};
    });

    // Catalogue and player data.
    r.add("GET", "/api/train/modes", [&games](Call& c) -> json { return games.modes(c.who.owner()); });
    r.add("GET", "/api/train/pool-facts", [&games](Call&) -> json { return games.poolFacts(); });
    r.add("GET", "/api/train/patterns", [&games](Call&) -> json { return games.patterns(); });
    r.add("GET", "/api/train/goals", [&cat](Call&) -> json { return json{{"items", Catalogue::publicView(cat.file("goals"))}}; });
    r.add("GET", "/api/train/reasons", [&cat](Call& c) -> json {
        const bool withShort = queryFlag(c, "short");
        json items = json::array();
        // The test reads the raw entry, before publicView makes the form that is sent. An entry
        // without the key counts as suitable for everyone.
        for (const auto& reason : cat.file("reasons"))
            if (withShort || !reason.value("_short_only", false)) items.push_back(Catalogue::publicView(reason));
        return json{{"items", items}};
    });
    r.add("GET", "/api/train/daily", [&players](Call& c) -> json { return players.daily(ownerOf(c)); });
    r.add("GET", "/api/train/suggestion", [&players](Call& c) -> json { return players.suggestion(ownerOf(c)); });
    r.add("GET", "/api/train/history", [&players](Call& c) -> json {
        const int limit = queryInt(c, "limit", 12, 1, 100);
        const int offset = queryInt(c, "offset", 0, 0, 100000);
        // An absent filter means "all". Other values are refused here, so history() receives one
        // of the three names, while mode is passed on untested.
        const std::string filter = c.query("filter").value_or("all");
        if (filter != "all" && filter != "scored" && filter != "held")
            throw ApiError{422, "filter 只能是 all、scored 或 held", json::array({json{{"loc", {"query", "filter"}}, {"msg", "filter 只能是 all、scored 或 held"}, {"type", "value_error"}}})};
        return players.history(ownerOf(c), limit, offset, c.query("mode"), filter, queryFlag(c, "include_archived"));
    });
    r.add("GET", "/api/train/week", [&players](Call& c) -> json { return players.week(ownerOf(c)); });
    r.add("GET", "/api/train/settings", [&players](Call& c) -> json { return players.settings(ownerOf(c)); });
    r.add("PUT", "/api/train/settings/standing-goal", [&players](Call& c) -> json {
        const std::string owner = ownerOf(c);
        players.setStandingGoal(owner, optString(c.body, "goal"));
        // Read again after the write, so the reply shows the settings as stored rather than
        // echoing the request.
        return players.settings(owner);
    });
    r.add("GET", "/api/train/focus", [&players](Call& c) -> json { return players.focus(ownerOf(c)); });
    r.add("DELETE", "/api/train/focus", [&players](Call& c) -> json {
        players.clearFocus(ownerOf(c));
        return json::object();
    });
    r.add("GET", "/api/train/profile", [&players](Call& c) -> json {
        c.requireKnown();
        return players.profile(ownerOf(c), c.query("family"));
    });
    r.add("GET", "/api/train/report", [&players](Call& c) -> json {
        c.requireKnown();
        return players.report(ownerOf(c));
    });
    r.add("GET", "/api/train/notes", [&players](Call& c) -> json { return players.notes(ownerOf(c), queryInt(c, "limit", 50, 1, 200)); });
    // Uses requireSignedIn instead of ownerOf, so being a known caller is not enough for the
    // wallet.
    r.add("GET", "/api/train/wallet", [&players](Call& c) -> json {
        return players.wallet(c.requireSignedIn().owner(), queryInt(c, "limit", 30, 1, 200));
    });
    r.add("GET", "/api/train/achievements", [&players](Call& c) -> json { return players.achievements(ownerOf(c)); });
    r.add("GET", "/api/train/leaderboard", [&players](Call& c) -> json { return players.leaderboard(ownerOf(c)); });
    r.add("GET", "/api/train/tier", [&players](Call& c) -> json { return players.tier(ownerOf(c)); });

    // Strategies (back-tests: backtest_api.cpp).
    r.add("GET", "/api/train/strategies", [&book](Call& c) -> json { return book.list(c.who.owner(), c.who.signedIn()); });
    // Changes to strategies require a signed-in account, while the list above takes the caller as
    // it is. The body goes to the book unparsed.
    r.add("POST", "/api/train/strategies", [&book](Call& c) -> json { return book.create(c.requireSignedIn().owner(), c.body); });
    // The id is passed as it came, without a shape test like the one in sessionId.
    r.add("PATCH", "/api/train/strategies/([^/]+)", [&book](Call& c) -> json {
        return book.update(c.requireSignedIn().owner(), c.param(0), c.body);
    });
    r.add("POST", "/api/train/strategies/([^/]+)/archive", [&book](Call& c) -> json {
        return book.archive(c.requireSignedIn().owner(), c.param(0));
    });
    r.add("GET", "/api/train/strategy-blocks", [&cat](Call&) -> json { return Catalogue::publicView(cat.file("strategy_blocks")); });

    r.add("GET", "/api/app/release", [&cat](Call&) -> json { return Catalogue::publicView(cat.file("release")); });
}

}  // namespace vtdev
