#pragma once
// The games as the endpoints see them. Every call names its owner; another owner's game is
// as good as missing. The store owns the games, the players' records and the strategy
// book, and hands each call to the unit that does the work: drawing (stretch.h), trading
// (trading.h), scoring (scoring.h), the review (review.h), the records (player.h) and
// the views (view.h).

#include "game.h"
#include "player.h"
#include "review.h"
#include "scoring.h"
#include "strategy_book.h"
#include "stretch.h"
#include "trading.h"
#include "view.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vtdev {

class GameStore {
public:
    GameStore(Market& market, const Catalogue& catalogue, unsigned seed);
    void clear();
    void setShape(GameShape shape) { stretches_.setShape(shape); }

    // Game endpoints. Those that answer with the whole game return it, for writeView.
    const Game& create(const std::string& owner, const CreateRequest& req, bool signedIn);
    const Game& view(const std::string& owner, const std::string& id);
    const Game& step(const std::string& owner, const std::string& id, long long steps);
    const Game& order(const std::string& owner, const std::string& id, const std::string& side, std::optional<double> pct,
                      std::optional<long long> qty, std::optional<std::string> reason);
    const Game& bracket(const std::string& owner, const std::string& id, std::optional<double> takeProfit,
                        std::optional<double> stopLoss);
    const Game& finish(const std::string& owner, const std::string& id, bool signedIn);
    const Game& replay(const std::string& owner, const std::string& id);
    // Appends the game as JSON text (view.h).
    void writeView(const Game& g, std::string& out) { views_.write(g, out); }
    json review(const std::string& owner, const std::string& id);
    json dataRecipe(const std::string& owner, const std::string& id);
    json intraday(const std::string& owner, const std::string& id, long long row);
    json saveNote(const std::string& owner, const std::string& id, std::optional<std::string> note);
    json pin(const std::string& owner, const std::string& id);
    void setArchived(const std::string& owner, const std::string& id, bool archived);
    void remove(const std::string& owner, const std::string& id);
    json activePointer(const std::string& owner);
    int adopt(const std::string& fromOwner, const std::string& toOwner);

    // The catalogue with live numbers: pool sizes and signal counts.
    json modes(const std::string& owner);
    json poolFacts();
    json patterns();

    PlayerRecords& players() { return players_; }
    StrategyBook& strategies() { return strategies_; }

    // Other players: each plays `games` games (and today's daily question when `daily`)
    // with a simple seeded style, so the board and the daily question have company.
    void playCrowd(const std::vector<std::string>& names, int games, bool daily);

private:
    Game& activeGame(const std::string& owner, const std::string& id);
    std::string newId(const std::string& owner);
    const Game* reusedGame(const std::string& owner, const CreateRequest& req, const ModeConfig& mode, const std::string& today) const;
    void seedPosition(Game& g, const std::string& pnlSide);
    std::optional<json> sameStretchBefore(const Game& g) const;
    json prevOf(const Game& earlier) const;

    Market& market_;
    const Catalogue& catalogue_;
    unsigned seed_;
    GameBook games_;
    SignalEvents events_;
    StretchPicker stretches_;
    Trader trader_;
    StrategyBook strategies_;
    Scorer scorer_;
    PlayerRecords players_;
    Reviewer reviewer_;
    GameViews views_;
};

}  // namespace vtdev
