#pragma once
// Scoring a game: its return against holding and against the game's rule, the numbers of
// its score, and the progress of the goal it was played for.

#include "game.h"

#include <string>
#include <vector>

namespace vtdev {

class StrategyBook;
class Trader;

class Scorer {
public:
    // A game's strategy is looked up whenever its rule is worked out: once archived, the
    // strategy no longer gives the game its rule.
    Scorer(const Market& market, const Catalogue& catalogue, const Trader& trader, const StrategyBook& strategies)
        : market_(market), catalogue_(catalogue), trader_(trader), strategies_(strategies) {}

    // Percent the instrument moved from the last context bar to the cursor.
    double holdReturnPct(const Game& g) const;
    // Equity bar by bar, from the last context bar to the cursor, of the game's rule: a
    // pattern or strategy game holds from the signal for its bars with its stop and target;
    // any other game follows the close against its 20-bar average. `actions` gets the
    // rule's buys and sells, `exitKind` how it last left.
    std::vector<double> ruleCurve(const Game& g, json* actions, std::string* exitKind) const;
    // {progress, on_track, done, detail} of the game's goal; null without one.
    json goalProgress(const Game& g, bool final) const;
    // Finishes the game with its score; decides whether it counts for the player.
    void score(Game& g) const;

private:
    json scoreOf(const Game& g) const;

    const Market& market_;
    const Catalogue& catalogue_;
    const Trader& trader_;
    const StrategyBook& strategies_;
};

}  // namespace vtdev
