/*
 * Checks that the manual clock runs timers and wakes sleeping coroutines only as a test advances
 * it, with no real waiting.
 */
#include "support/async.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QCoro::Task<int> sleeper(vt::Clock& clock, int* stage) {
    *stage = 1;
    co_await clock.sleep(300ms);
    *stage = 2;
    co_return 7;
}

TEST(ManualClock, FiresTimersInOrderAndCancelsOnHandleLoss) {
    vt::test::ManualClock clock;
    std::vector<int> fired;
    auto a = clock.schedule(200ms, [&] { fired.push_back(2); });
    auto b = clock.schedule(100ms, [&] { fired.push_back(1); });
    auto c = clock.schedule(150ms, [&] { fired.push_back(99); });
    // The handle owns its timer: dropping it cancels the callback due at 150 ms, so 99 is missing
    // though the clock passes that time.
    c.reset();
    clock.advance(250ms);
    EXPECT_EQ(fired, (std::vector<int>{1, 2}));
    EXPECT_EQ(clock.pending(), 0);
}

TEST(ManualClock, ResumesSleepingCoroutine) {
    vt::test::ManualClock clock;
    int stage = 0;
    auto task = sleeper(clock, &stage);
    EXPECT_EQ(stage, 1);
    // 299 ms is one short of the sleep, so the next single millisecond must wake it.
    clock.advance(299ms);
    EXPECT_EQ(stage, 1);
    clock.advance(1ms);
    EXPECT_EQ(stage, 2);
    EXPECT_EQ(vt::test::await(std::move(task)), 7);
}

}  // namespace
