#include "features/training/ui/training_measures.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(TrainingMeasures, BodySizes) {
    EXPECT_TRUE(trainingBodyIsWide(1101));
    EXPECT_FALSE(trainingBodyIsWide(1100));
    EXPECT_DOUBLE_EQ(orderColumnWidth(1.0), 328);
    EXPECT_DOUBLE_EQ(orderColumnWidth(1.25), 410);
    const struct {
        double height;
        bool sub;
        double chart;
    } cases[] = {
        {400, false, 240},   // 180 clamped up
        {800, false, 360},
        {1200, false, 420},  // clamped down
        {400, true, 250},    // 330 would leave the order area 70: capped
        {800, true, 464},
        {1200, true, 520},   // 696 clamped down
        {390, false, 240},   // the lowest play area: both at their least
        {300, false, 150},   // lower than that still leaves the order area its share
        {100, true, 0},      // never a negative height
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(stackedChartHeight(c.height, c.sub), c.chart) << c.height << c.sub;
}

}  // namespace
}  // namespace vt
