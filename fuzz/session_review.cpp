// The review of a finished game and its data recipe.

#include "features/training/model/session_review.h"
#include "harness.h"

using namespace vt;
using fuzz::readTwice;

namespace {

// DataRecipeView is read from o.raw() rather than from the Obj itself, so it has its own function
// instead of a readTwice entry.
void recipe(const json::Obj& o) {
    const auto first = DataRecipeView::fromJson(o.raw());
    // Equal results show that the reader depends on its input alone, not on state left by the
    // first read. They do not show that the values are right.
    fuzz::require(first == DataRecipeView::fromJson(o.raw()), "a second read differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // recipe goes in as a plain function beside the readTwice entries.
    fuzz::readEverywhere(fuzz::bytesOf(data, size),
                         {readTwice<SessionReview::fromJson>, readTwice<ReviewTrip::fromJson>,
                          readTwice<ReviewOpenLot::fromJson>, readTwice<ReviewWave::fromJson>,
                          readTwice<MissedSplit::fromJson>, readTwice<ReviewRepeatGame::fromJson>,
                          readTwice<ReviewRepeat::fromJson>, readTwice<ReviewGap::fromJson>,
                          readTwice<ReviewRuleAction::fromJson>, readTwice<ReviewGoal::fromJson>,
                          readTwice<SessionLesson::fromJson>, readTwice<VsUsualItem::fromJson>,
                          readTwice<ReviewDrill::fromJson>, readTwice<ReviewVsUsual::fromJson>,
                          readTwice<ReviewByRule::fromJson>, recipe});
    return 0;
}
