#pragma once
// Marks handed to the chart. Bar positions are game bar indices, never chart rows.

#include <QString>

#include <optional>
#include <vector>

namespace vt {

struct VtFillMark {
    int barIndex = 0;
    double price = 0;
    bool isBuy = false;  // a buy or a cover
    bool forced = false;
    QString label;

    bool operator==(const VtFillMark&) const = default;
};

struct VtWaveMark {
    int fromBar = 0;
    int toBar = 0;
    double pct = 0;
    double labelPrice = 0;

    bool operator==(const VtWaveMark&) const = default;
};

struct VtPositionMarks {
    std::optional<double> cost;
    std::optional<double> takeProfit;
    std::optional<double> stopLoss;
    std::vector<VtFillMark> fills;
    std::vector<VtWaveMark> waves;

    bool operator==(const VtPositionMarks&) const = default;
};

// One strategy price level line.
struct VtStrategyMark {
    double price = 0;
    QString label;

    bool operator==(const VtStrategyMark&) const = default;
};

}  // namespace vt
