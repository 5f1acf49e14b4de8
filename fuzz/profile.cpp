// The player's profile and its parts.

#include "features/profile/model/train_profile.h"
#include "harness.h"

using namespace vt;
using fuzz::readTwice;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The readers of the parts meet nested objects directly, even where TrainProfile refuses the
    // whole. In {"data":{"items":[{}]}} the root is at depth 0 and the record at 3, within the
    // limit of 4; objects deeper than that are not read.
    fuzz::readEverywhere(fuzz::bytesOf(data, size),
                         {readTwice<TrainProfile::fromJson>, readTwice<Habit::fromJson>, readTwice<ModeStat::fromJson>,
                          readTwice<ReasonStat::fromJson>, readTwice<ExitReasonStat::fromJson>,
                          readTwice<PatternStat::fromJson>, readTwice<GoalStat::fromJson>, readTwice<SkillRow::fromJson>,
                          readTwice<ProfileImprovement::fromJson>, readTwice<NextStep::fromJson>,
                          readTwice<TrainRedraws::fromJson>, readTwice<QuestionSplit::fromJson>});
    return 0;
}
