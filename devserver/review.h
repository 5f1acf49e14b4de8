#pragma once
// Looking back at a finished game: its round trips and the lots still open judged, time in
// and out of the market, the best and worst waves, what came after the settlement, the
// curves against holding and the game's rule, the stretches that differed from the rule
// (and the same missteps in recent games), the player's usual games, the lesson and the goal.

#include "game.h"

#include <string>
#include <vector>

namespace vtdev {

class Scorer;

class Reviewer {
public:
    Reviewer(const Market& market, const Catalogue& catalogue, const Scorer& scorer)
        : market_(market), catalogue_(catalogue), scorer_(scorer) {}

    // The review reply of a finished game; `ownerGames` are all of its owner's, newest
    // first, for the missteps repeated and the usual games.
    json review(const Game& g, const std::vector<const Game*>& ownerGames) const;

private:
    struct Span;       // the played bars and the tail after the settlement
    struct Gap;        // a stretch where the player and the rule stood differently
    struct InOut;      // time in and out of the market
    struct AfterQuit;  // what the price did after the settlement
    json tripsJson(const Span& s, int& judged, int& early) const;
    json openLotsJson(const Span& s) const;
    json reasonLabel(const std::string& reasonId) const;
    static InOut inAndOut(const Span& s);
    static json waveJson(const Span& s, bool best);
    static AfterQuit afterQuit(const Span& s);
    static std::vector<Gap> findGaps(const Game& g, const std::vector<double>& rule, const json& ruleActions);
    json gapsJson(const Game& g, const std::vector<const Game*>& ownerGames, const std::vector<Gap>& ranked, double& hidden) const;
    static json lessonJson(const std::vector<Gap>& ranked);
    static json vsUsual(const Game& g, const std::vector<const Game*>& ownerGames);
    json goalJson(const Game& g) const;

    const Market& market_;
    const Catalogue& catalogue_;
    const Scorer& scorer_;
};

}  // namespace vtdev
