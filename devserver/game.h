#pragma once
// A game as the server keeps it: its bars, account, fills and round trips, and the book
// of every game by id. What is done with games lives beside it: stretch.h draws them,
// trading.h plays them, scoring.h scores them, review.h looks back at them, player.h
// keeps the records around them and game_store.h answers the endpoints.

#include "catalogue.h"
#include "market.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vtdev {

using json = nlohmann::ordered_json;

std::string isoTime(long long epochSeconds);
// Today's date in the server's local time, as yyyy-mm-dd.
std::string todayKey();

// One bar of a game's series (daily or minute).
struct Bar {
    double o = 0, h = 0, l = 0, c = 0, v = 0, a = 0;
    double extra = 0;   // open interest when the game has that metric
    double bench = 0;   // benchmark close, 0 without one
    int date = 0;       // yyyymmdd
    int minute = -1;    // minute of day for minute bars
    int day = 0;        // index of the trading day in the market calendar
    std::uint8_t flags = 0;
};

struct Fill {
    int bar = 0;
    std::string side;
    int qty = 0;
    double price = 0;
    double fee = 0;
    bool forced = false;
    std::string kind;    // manual, stop, take, liq, seeded
    std::string reason;  // reason id given with the order
};

struct OpenLot {
    int bar = 0;
    int qty = 0;  // always positive; the direction is the position's
    double price = 0;
    std::string reason;
    bool seeded = false;
};

struct Trip {
    std::string side;  // long, short
    int openBar = 0, closeBar = 0, qty = 0;
    double openPrice = 0, closePrice = 0;
    std::string exit;
    std::string openReason, closeReason;
    bool seeded = false;
};

struct CreateRequest {
    std::string mode;
    bool resumeActive = false;
    bool parkActive = false;
    bool daily = false;
    bool redraw = false;
    std::optional<std::string> strategyId, pattern, goal;
    std::optional<int> yearFrom, yearTo;
    bool excludeSt = false;
    std::optional<std::string> setup;
    bool hold = false;
    std::optional<std::string> holdPnl;
    double initialCash = 100000.0;
};

// Game length override for tests and benchmarks (set through the control API).
struct GameShape {
    int total = 0, warmup = 0, context = 0;  // 0 keeps the mode's own
};

struct Game {
    std::string id;
    std::string owner;
    const ModeConfig* mode = nullptr;
    int instrument = 0;
    std::shared_ptr<const std::vector<Bar>> series;
    int offset = 0;  // series index of game bar 0
    int warmup = 0, total = 0, context = 0, tail = 0;
    int cursor = 0;
    std::string status = "active";  // active, finished, abandoned
    long long createdAt = 0, finishedAt = 0, lastActionAt = 0;

    bool daily = false, custom = false, archived = false, counted = true;
    std::string dailyDay;
    std::optional<std::string> replayOf, pattern, goal, strategyId, strategyName, note, novelty;
    std::optional<std::string> setup, holdPnl;
    int redraws = 0;

    // Account.
    double initialCash = 0, cash = 0, margin = 0, avgCost = 0, startEquity = 0;
    int qty = 0;
    int lockedQty = 0, lockedDay = -1;  // T+1: shares bought on `lockedDay`
    std::optional<double> takeProfit, stopLoss;
    std::vector<Fill> fills;
    std::vector<OpenLot> lots;
    std::vector<Trip> trips;
    int openCount = 0, liquidationCount = 0;
    bool stopOnEveryOpen = true;  // for the "always stop" goal
    bool stopSetThisPosition = false;
    std::optional<Fill> seeded;

    // Per game bar from context-1 on: position and equity at that bar's close.
    std::vector<int> posAtClose;
    std::vector<double> equityAtClose, exposureAtClose;

    std::optional<json> prev;          // the earlier game on the same stretch, fixed at creation
    std::optional<json> patternFacts;  // numbers behind the signal of a pattern game
    std::optional<json> score, tierChange, walletChange;
    json newAchievements = json::array();
    std::string digest;

    // Reply text of a run of bars, kept between replies: a step writes only the bars it revealed.
    struct BarsText {
        const std::vector<Bar>* series = nullptr;
        int offset = 0, from = 0, to = 0;
        bool revealed = false;
        std::string text;  // the bars from `from` to `to`, comma-separated, without brackets
    };
    mutable BarsText barsText, warmupText;

    const Bar& bar(int gameIndex) const { return (*series)[std::size_t(offset + gameIndex)]; }
    int seriesSize() const { return int(series->size()); }
};

// Every game on this server, by id and in the order they were made.
class GameBook {
public:
    void clear();
    Game& add(Game g);
    void remove(const std::string& id);
    bool contains(const std::string& id) const { return byId_.count(id) > 0; }
    const Game* find(const std::string& id) const;
    // The owner's game; another owner's is as good as missing (404).
    Game& own(const std::string& owner, const std::string& id);
    // The owner's games, newest first.
    std::vector<const Game*> of(const std::string& owner) const;
    // Every game in id order, and the ids in the order the games were made.
    std::map<std::string, Game>& byId() { return byId_; }
    const std::map<std::string, Game>& byId() const { return byId_; }
    const std::vector<std::string>& creationOrder() const { return order_; }

private:
    std::map<std::string, Game> byId_;
    std::vector<std::string> order_;  // oldest first
};

}  // namespace vtdev
