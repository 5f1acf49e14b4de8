/*
 * Lists the blocks of the review body by appending them in display order, so moving a check moves
 * its block on screen. Without a loaded review the list is the heading alone, and blocks drawn
 * from the game record wait until that is there too.
 */
#include "features/training/ui/review_plan.h"

#include "features/training/model/session_review.h"
#include "features/training/model/session_view.h"

namespace vt {

std::vector<ReviewBlock> reviewBlocks(const ReviewPlanInput& in) {
    std::vector<ReviewBlock> out{ReviewBlock::heading};
    if (!in.review) return out;
    const SessionReview& review = *in.review;
    const SessionView* record = in.record;
    if (record && (record->replayOf || record->custom)) out.push_back(ReviewBlock::notCounted);
    if (record && record->score) out.push_back(ReviewBlock::verdict);
    // A note of nothing but whitespace gets no block.
    if (in.showNote && record && record->note && !record->note->trimmed().isEmpty()) out.push_back(ReviewBlock::noteRecall);
    if (review.goal) out.push_back(ReviewBlock::goalVerdict);
    if (record && record->prev) out.push_back(ReviewBlock::prevCompare);
    if (review.hasCurves() || in.hasChart) out.push_back(ReviewBlock::curves);
    return out;
}

}  // namespace vt
