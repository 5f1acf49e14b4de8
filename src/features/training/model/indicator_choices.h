#pragma once
// Which indicator periods a game may use: an option is offered only when the game's
// warm-up history is long enough to seed it.

#include "kline/model/indicator_params.h"

#include <vector>

namespace vt {

struct VtIndicatorChoices {
    using Triple = VtIndicatorParams::Triple;
    using Pair = VtIndicatorParams::Pair;

    int warmupBars = 0;
    std::vector<Triple> ma;
    std::vector<Triple> ema;
    std::vector<int> boll;
    std::vector<Pair> rsi;
    std::vector<int> kdj;
    std::vector<int> atr;
    std::vector<int> cci;
    std::vector<int> wr;
    std::vector<Triple> bias;
    std::vector<Triple> macd;

    // Every list keeps its options in table order and holds at least one: the table's
    // first option when none fits.
    static VtIndicatorChoices forWarmup(int warmupBars);
    // Each field kept when it is one of its list's options, else that list's first option.
    VtIndicatorParams clamp(const VtIndicatorParams& params) const;

    // Bars an option needs; never below 0.
    static int neededForTriple(const Triple& periods);  // the longest (third) period
    static int neededForMaxPeriod(int period);
    static int neededForRsi(int period);               // 3.5 x the period, rounded up
    static int neededForMacd(const Triple& periods);   // 2.2 x (slow + signal), rounded up

    bool operator==(const VtIndicatorChoices&) const = default;
};

}  // namespace vt
