#pragma once
// The prices a strategy waits for, computed over a run of bars (the game's warm-up):
// where its entry would trigger and where its exit would take the position off.

#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace vt {

struct KlineBar;
struct StrategySpec;

struct StrategyLevel {
    double price = 0;
    QString label;

    // Prices compare as numbers, so a NaN price equals nothing.
    bool operator==(const StrategyLevel& o) const { return price == o.price && label == o.label; }
    QString toString() const;
};

// At most two levels, the entry line first; empty without a spec or bars. Never fails.
std::vector<StrategyLevel> strategyLevelsFor(const std::optional<StrategySpec>& spec, std::span<const KlineBar> bars);

// The last n bars; empty when n is missing, not positive or above the bar count.
std::span<const KlineBar> warmupTail(std::span<const KlineBar> bars, std::optional<int> n);
std::optional<double> highestHighOf(std::span<const KlineBar> bars, std::optional<int> n);
std::optional<double> lowestLowOf(std::span<const KlineBar> bars, std::optional<int> n);
// The mean of the last n closes.
std::optional<double> movingAvgOf(std::span<const KlineBar> bars, int n);
// The upper Bollinger band over the last n closes, k population deviations wide.
std::optional<double> bollUpperOf(std::span<const KlineBar> bars, int n, double k);

}  // namespace vt
