/*
 * Compares ChartTable's padding, key lookup, value ranges and notifications with hand-written or
 * brute-force answers. OddHidingSource makes the visible values differ from the stored ones and
 * exposes notifyListeners, so it serves both the range test and the listener test. Range queries
 * alternate with appends and a clear, because that is where cached block summaries could go stale.
 */
#include "kline/view/data_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace vt {
namespace {

const double kNaN = std::nan("");

std::vector<ChartSeriesProperty> props() {
    return {{"a", "A", 2}, {"b", "B", 0}, {"hide", "H", 2}};
}

// Hides column "hide" on odd rows, the way a source hides a candle group.
class OddHidingSource : public ChartTable {
public:
    OddHidingSource() : ChartTable(props()) {}
    double seriesValue(int column, int row) const override {
        // valueRange has to go through this override; summaries built from the stored cells would
        // count hidden values and disagree with the scan.
        if (column == 2 && row % 2 == 1) return kNaN;
        return ChartTable::seriesValue(column, row);
    }
    void changed() { notifyListeners(); }
};

TEST(ChartDataSource, KeysRowsAndShortRowsPadWithNaN) {
    ChartTable s(props());
    EXPECT_EQ(s.indexOfKey("b"), 1);
    EXPECT_EQ(s.indexOfKey("zz"), -1);
    const double one[] = {1.5};
    // One value for three columns: "a" becomes 1.5 and "b" reads back as NaN.
    s.appendRow(7, one);
    s.appendRow(std::nullopt, {});
    EXPECT_EQ(s.rowCount(), 2);
    EXPECT_EQ(s.pointValue(0), 7);
    EXPECT_EQ(s.pointValue(1), std::nullopt);
    EXPECT_EQ(s.seriesValue("a", 0), 1.5);
    EXPECT_TRUE(std::isnan(s.seriesValue("b", 0)));
    EXPECT_TRUE(std::isnan(s.seriesValue("a", 5)));
    EXPECT_TRUE(std::isnan(s.seriesValue("zz", 0)));
    s.replaceSeriesProperty(1, {"ignored", "Vol", 3});
    EXPECT_EQ(s.seriesProperties()[1].key, "b");
    EXPECT_EQ(s.seriesProperties()[1].label, "Vol");
    EXPECT_EQ(s.indexOfKey("b"), 1);
}

// The block cache must agree with a plain scan for any window, before and after appends.
TEST(ChartDataSource, ValueRangeMatchesPlainScan) {
    OddHidingSource s;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(-100, 100);
    auto fill = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const double v[] = {i % 17 == 0 ? kNaN : d(rng), d(rng), d(rng)};
            s.appendRow(s.rowCount(), v);
        }
    };
    auto check = [&] {
        // Bounds reach five rows past either end, and a may exceed b. For a reversed window the
        // scan loop never runs, so want stays empty.
        std::uniform_int_distribution<int> r(-5, s.rowCount() + 5);
        for (int k = 0; k < 200; ++k) {
            int a = r(rng), b = r(rng);
            const int cols[] = {0, 2};
            ChartValueRange got = s.valueRange(cols, a, b);
            ChartValueRange want;
            for (int row = std::max(a, 0); row <= std::min(b, s.rowCount() - 1); ++row) {
                want.include(s.seriesValue(0, row));
                want.include(s.seriesValue(2, row));
            }
            ASSERT_EQ(got.empty, want.empty) << a << ".." << b;
            if (!want.empty) {
                ASSERT_EQ(got.min, want.min) << a << ".." << b;
                ASSERT_EQ(got.max, want.max) << a << ".." << b;
            }
        }
    };
    fill(1000);
    check();
    fill(37);  // appends into a partly cached block
    check();
    // The refill puts new values under row numbers already queried, so a block summary surviving
    // the clear would show up.
    s.clearRows();
    fill(130);
    check();
}

TEST(ChartDataSource, AllNaNRangeIsEmpty) {
    ChartTable s(props());
    const double v[] = {kNaN, kNaN};
    for (int i = 0; i < 100; ++i) s.appendRow(i, v);
    const int cols[] = {0, 1};
    EXPECT_TRUE(s.valueRange(cols, 0, 99).empty);
    EXPECT_TRUE(s.valueRange(cols, 50, 10).empty);
}

TEST(ChartDataSource, ListenerRemovedWhileNotifyingIsSkippedAndDropped) {
    OddHidingSource s;
    int first = 0, second = 0;
    Listenable::ListenerId secondId = 0;
    s.addListener([&] {
        ++first;
        // secondId is captured by reference because it is assigned only after this listener is
        // added. The second changed() removes the same id again, which must do no harm.
        s.removeListener(secondId);
    });
    secondId = s.addListener([&] { ++second; });
    s.changed();
    s.changed();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0);
}

}  // namespace
}  // namespace vt
