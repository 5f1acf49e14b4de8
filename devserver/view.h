#pragma once
// A game as the app reads it: the session view, its data recipe, a day's minute bars,
// and what other replies share (one bar, the game's line in the history).

#include "game.h"

#include <string>

namespace vtdev {

class Scorer;
class Trader;

// Bar `gameIndex` of the game; its date only when `revealed`.
json barJson(const Game& g, int gameIndex, bool revealed);
// The game's row in the history list; the instrument is named once the game is over.
json recordJson(const Game& g, const Market& market, const Catalogue& catalogue);

class GameViews {
public:
    GameViews(Market& market, const Catalogue& catalogue, const GameBook& games, const Trader& trader, const Scorer& scorer)
        : market_(market), catalogue_(catalogue), games_(games), trader_(trader), scorer_(scorer) {}

    // Appends the session view as JSON text; its bars are written by a fast path that
    // keeps the text of the bars already sent (Game::barsText).
    void write(const Game& g, std::string& out) const;
    // Where a finished game's bars came from.
    json dataRecipe(const Game& g) const;
    // The minute bars of the day at game row `row`, once it is revealed.
    json intraday(const Game& g, long long row) const;

private:
    json viewJson(const Game& g) const;

    Market& market_;
    const Catalogue& catalogue_;
    const GameBook& games_;  // the earlier game a replay is compared with
    const Trader& trader_;
    const Scorer& scorer_;
};

}  // namespace vtdev
