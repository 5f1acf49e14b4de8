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
    if (in.showNote && record && record->note && !record->note->trimmed().isEmpty()) out.push_back(ReviewBlock::noteRecall);
    if (review.goal) out.push_back(ReviewBlock::goalVerdict);
    if (record && record->prev) out.push_back(ReviewBlock::prevCompare);
    if (record && record->strategy && (in.hasExecutionLines || review.byRule)) out.push_back(ReviewBlock::strategy);
    if (review.hasCurves() || in.hasChart) out.push_back(ReviewBlock::curves);
    if (review.vsUsual) out.push_back(ReviewBlock::vsUsual);
    if (!review.gaps.empty())
        out.push_back(ReviewBlock::gaps);
    else if (review.gapComparable())
        out.push_back(ReviewBlock::gapsNone);
    if (review.inBars > 0 || review.outBars > 0 || review.afterQuitPct || review.bestWave || review.worstWave)
        out.push_back(ReviewBlock::attribution);
    out.push_back(ReviewBlock::trips);
    if (!review.trips.empty() || !review.openLots.empty()) out.push_back(ReviewBlock::causes);
    if (record && record->isFinished()) out.push_back(ReviewBlock::dataRecipe);
    out.push_back(ReviewBlock::toProfile);
    return out;
}

}  // namespace vt
