// The catalogue and player readers of the training core: modes, patterns, goals, reasons,
// the daily question, the intraday view, the week and the standing goal.

#include "features/training/model/catalog.h"
#include "features/training/model/train_mode.h"
#include "features/training/model/train_week.h"
#include "harness.h"

using namespace vt;
using fuzz::readTwice;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::readEverywhere(fuzz::bytesOf(data, size),
                         {readTwice<TrainMode::fromJson>, readTwice<ActivePointer::fromJson>,
                          readTwice<TrainPattern::fromJson>, readTwice<DailyBoardRow::fromJson>,
                          readTwice<DailyStreak::fromJson>, readTwice<DailyQuestion::fromJson>,
                          readTwice<IntradayBar::fromJson>, readTwice<IntradayTick::fromJson>,
                          readTwice<IntradayView::fromJson>, readTwice<TrainReason::fromJson>,
                          readTwice<TrainGoal::fromJson>, readTwice<TrainFocus::fromJson>,
                          readTwice<TrainWeek::fromJson>, readTwice<StandingGoalSettings::fromJson>});
    return 0;
}
