#pragma once
// Which blocks the review body shows, in which order: a pure function of what has
// loaded, so the body is rebuilt from it and every condition can be tested alone.

#include <vector>

namespace vt {

struct SessionReview;
struct SessionView;

enum class ReviewBlock {
    heading,      // "复盘" over "这一局的过程"
    notCounted,   // the game was a replay or a custom game
    verdict,      // the result against holding
    noteRecall,   // what the player wrote, on the page
    goalVerdict,  // the game's goal: met, missed or not judged
    prevCompare,  // this game beside the previous one on the same data
    strategy,     // how the game kept to its strategy, and the rule's own trade
    curves,       // the three lines, and the page's chart
    vsUsual,      // this game beside the player's usual ones
    gaps,         // where the player and the rule stood differently
    gapsNone,     // no gap worth listing
    attribution,  // where the result against the market came from
    trips,        // every trip and open lot
    causes,       // the causes of the trips
    dataRecipe,   // the fingerprint of the game's data
    toProfile,    // on to the profile and the pattern's back-test
};

struct ReviewPlanInput {
    const SessionReview* review = nullptr;  // loaded
    const SessionView* record = nullptr;    // the game, when it has loaded
    bool showNote = false;
    bool hasChart = false;
    bool hasExecutionLines = false;  // the game's strategy could be judged
};

std::vector<ReviewBlock> reviewBlocks(const ReviewPlanInput& in);

}  // namespace vt
