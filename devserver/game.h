#pragma once
// Games and the per-player records around them: drawing a stretch, stepping, orders,
// brackets, liquidation, scoring against holding, review, history and the player's
// tier, wallet, achievements, strategies, note focus and standing goal.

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

struct Player {
    int gamesCreated = 0;
    int wallet = 0;
    std::vector<json> walletLog;
    std::vector<std::string> achievements;
    std::optional<std::string> standingGoal;
    std::optional<std::string> focusSession;
    std::vector<json> strategies;  // the player's own, as stored
    int tierLevel = 0;
};

class GameStore {
public:
    GameStore(Market& market, const Catalogue& catalogue, unsigned seed);
    void clear();
    void setShape(GameShape shape) { shape_ = shape; }

    // Game endpoints; every id lookup checks the owner (another owner gets 404). Those that
    // answer with the whole game return it, for writeView.
    const Game& create(const std::string& owner, const CreateRequest& req, bool signedIn);
    const Game& view(const std::string& owner, const std::string& id);
    const Game& step(const std::string& owner, const std::string& id, long long steps);
    const Game& order(const std::string& owner, const std::string& id, const std::string& side, std::optional<double> pct,
                      std::optional<long long> qty, std::optional<std::string> reason);
    const Game& bracket(const std::string& owner, const std::string& id, std::optional<double> takeProfit,
                        std::optional<double> stopLoss);
    const Game& finish(const std::string& owner, const std::string& id, bool signedIn);
    const Game& replay(const std::string& owner, const std::string& id);
    // Appends the game as JSON text; its bars are written by a fast path.
    void writeView(const Game& g, std::string& out);
    json review(const std::string& owner, const std::string& id);
    json dataRecipe(const std::string& owner, const std::string& id);
    json intraday(const std::string& owner, const std::string& id, long long row);
    json saveNote(const std::string& owner, const std::string& id, std::optional<std::string> note);
    json pin(const std::string& owner, const std::string& id);
    void setArchived(const std::string& owner, const std::string& id, bool archived);
    void remove(const std::string& owner, const std::string& id);
    json activePointer(const std::string& owner);
    int adopt(const std::string& fromOwner, const std::string& toOwner);

    // Player data.
    json history(const std::string& owner, int limit, int offset, const std::optional<std::string>& mode,
                 const std::string& filter, bool includeArchived);
    json modes(const std::string& owner);
    json poolFacts();
    json patterns();
    json daily(const std::string& owner);
    json suggestion(const std::string& owner);
    json week(const std::string& owner);
    json settings(const std::string& owner);
    void setStandingGoal(const std::string& owner, const std::optional<std::string>& goal);
    json focus(const std::string& owner);
    void clearFocus(const std::string& owner);
    json tier(const std::string& owner);
    json wallet(const std::string& owner, int limit);
    json achievements(const std::string& owner);
    json leaderboard(const std::string& owner);
    json notes(const std::string& owner, int limit);
    // Computed from the owner's scored games (report.cpp).
    json report(const std::string& owner);
    json strategies(const std::string& owner, bool signedIn);
    // A player keeps at most this many strategies of their own.
    static constexpr std::size_t kMaxStrategies = 100;
    json createStrategy(const std::string& owner, const json& body);
    json updateStrategy(const std::string& owner, const std::string& id, const json& body);
    json archiveStrategy(const std::string& owner, const std::string& id);
    const json* strategyFor(const std::string& owner, const std::string& id) const;

private:
    Game& own(const std::string& owner, const std::string& id);
    Game& activeGame(const std::string& owner, const std::string& id);
    Player& player(const std::string& owner) { return players_[owner]; }

    std::string newId(const std::string& owner);
    void drawStretch(Game& g, const CreateRequest& req, std::uint64_t drawSeed);
    void buildSeries(Game& g, int firstDay, int days);
    void seedPosition(Game& g, const std::string& pnlSide);
    void initAccount(Game& g, double initialCash);

    // Trading.
    double lastClose(const Game& g) const { return g.bar(g.cursor - 1).c; }
    double equityAt(const Game& g, double price) const;
    double exposureAt(const Game& g, double price) const;
    bool usesMargin(const Game& g) const;
    int sellable(const Game& g) const;
    int maxOpenQty(const Game& g, bool shortSide) const;
    double feeFor(const Game& g, bool buySide, double notional) const;
    std::optional<double> liquidationPrice(const Game& g) const;
    void execute(Game& g, const std::string& side, int q, double price, const std::string& kind, bool forced,
                 const std::string& reason);
    void revealNext(Game& g);
    void recordClose(Game& g, int gameBar);

    // Scoring and replies.
    void score(Game& g, bool signedIn);
    json holdCurve(const Game& g) const;
    double holdReturnPct(const Game& g) const;
    std::vector<double> ruleCurve(const Game& g, json* actions, std::string* exitKind) const;
    json goalProgress(const Game& g, bool final) const;
    json barJson(const Game& g, int gameIndex, bool revealed) const;
    json viewJson(const Game& g);
    void appendBars(const Game& g, int from, int to, bool revealed, std::string& out) const;
    void writeBars(const Game& g, Game::BarsText& kept, int from, int to, bool revealed, std::string& out) const;
    json recordJson(const Game& g) const;
    json prevOf(const Game& g) const;
    std::string todayKey() const;

    Market& market_;
    const Catalogue& catalogue_;
    unsigned seed_;
    GameShape shape_;
    std::map<std::string, Game> games_;
    std::vector<std::string> order_;  // creation order, oldest first
    std::map<std::string, Player> players_;
    std::map<std::string, std::vector<std::pair<int, int>>> events_;  // pattern id -> (instrument, day)
    const std::vector<std::pair<int, int>>& eventsOf(const PatternConfig& p);
    std::shared_ptr<const std::vector<Bar>> dailySeries(int instrument, bool withBenchmark);
    std::map<std::pair<int, bool>, std::shared_ptr<const std::vector<Bar>>> daily_;
    std::vector<const Game*> gamesOf(const std::string& owner) const;  // newest first
    const ModeConfig& dailyMode() const;
    std::map<std::string, int> metricsOf(const std::string& owner) const;
    long long clockOffset_ = 0;
};

}  // namespace vtdev
