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
    curves,       // the three lines, and the page's chart
};

struct ReviewPlanInput {
    const SessionReview* review = nullptr;  // loaded
    const SessionView* record = nullptr;    // the game, when it has loaded
    bool showNote = false;
    bool hasChart = false;
};

std::vector<ReviewBlock> reviewBlocks(const ReviewPlanInput& in);

}  // namespace vt
