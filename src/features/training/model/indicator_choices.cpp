/*
 * Decides which indicator periods a game may offer, given how many warm-up bars come before it.
 * Fixed tables list the options per indicator, and forWarmup filters each table through fitting
 * with a rule that says how many bars an option needs. The result is then used by clamp, which
 * checks a player's chosen parameters against those lists. Both steps fall back to the first
 * entry, so table order matters: the front row is the default.
 */
#include "features/training/model/indicator_choices.h"

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

using Triple = VtIndicatorChoices::Triple;
using Pair = VtIndicatorChoices::Pair;

const std::vector<Triple> kMaOptions{{5, 10, 20}, {5, 10, 30}, {10, 20, 60}, {5, 13, 34}, {20, 60, 250}};
const std::vector<int> kBollOptions{20, 26, 40};
const std::vector<Pair> kRsiOptions{{6, 12}, {6, 14}, {12, 21}};
const std::vector<int> kKdjOptions{9, 14, 19};
const std::vector<int> kAtrOptions{14, 20};
const std::vector<int> kCciOptions{14, 20, 30};
const std::vector<int> kWrOptions{6, 10, 14};
const std::vector<Triple> kBiasOptions{{6, 12, 24}, {5, 10, 20}, {12, 24, 36}};
const std::vector<Triple> kMacdOptions{{12, 26, 9}, {5, 34, 5}, {19, 39, 9}};

// A fraction of a bar counts as a whole one: MACD 5/34/5 gives 2.2 x 39 = 85.8, so 86 bars.
int roundedUp(double bars) { return std::max(0, static_cast<int>(std::ceil(bars))); }

template <class T, class Need>
std::vector<T> fitting(const std::vector<T>& table, int warmupBars, Need need) {
    std::vector<T> out;
    for (const T& option : table)
        if (need(option) <= warmupBars) out.push_back(option);
    // The fallback is added even though it needs more bars than there are, so the list is never
    // empty and kept can call front().
    if (out.empty()) out.push_back(table.front());
    return out;
}

// Pairs and triples must match as a whole; one differing period replaces the entire set. The
// options must not be empty.
template <class T>
T kept(const T& value, const std::vector<T>& options) {
    return std::find(options.begin(), options.end(), value) != options.end() ? value : options.front();
}

}  // namespace

int VtIndicatorChoices::neededForTriple(const Triple& periods) { return std::max(0, periods[2]); }

int VtIndicatorChoices::neededForMaxPeriod(int period) { return std::max(0, period); }

int VtIndicatorChoices::neededForRsi(int period) { return roundedUp(3.5 * period); }

int VtIndicatorChoices::neededForMacd(const Triple& periods) {
    return roundedUp(2.2 * (static_cast<double>(periods[1]) + periods[2]));
}

VtIndicatorChoices VtIndicatorChoices::forWarmup(int warmupBars) {
    VtIndicatorChoices c;
    c.warmupBars = warmupBars;
    c.ma = fitting(kMaOptions, warmupBars, neededForTriple);
    c.ema = fitting(kMaOptions, warmupBars, neededForTriple);
    c.boll = fitting(kBollOptions, warmupBars, neededForMaxPeriod);
    // Judged by the second period, the longer one in each row: with 45 warm-up bars 6/12 fits
    // (42), while 6/14 needs 49.
    c.rsi = fitting(kRsiOptions, warmupBars, [](const Pair& p) { return neededForRsi(p[1]); });
    c.kdj = fitting(kKdjOptions, warmupBars, neededForMaxPeriod);
    // ATR shares the 3.5 x rule of RSI, so period 14 needs 49 bars and 20 needs 70.
    c.atr = fitting(kAtrOptions, warmupBars, neededForRsi);
    c.cci = fitting(kCciOptions, warmupBars, neededForMaxPeriod);
    c.wr = fitting(kWrOptions, warmupBars, neededForMaxPeriod);
    c.bias = fitting(kBiasOptions, warmupBars, neededForTriple);
    c.macd = fitting(kMacdOptions, warmupBars, neededForMacd);
    return c;
}

VtIndicatorParams VtIndicatorChoices::clamp(const VtIndicatorParams& p) const {
    VtIndicatorParams out = p;
    out.ma = kept(p.ma, ma);
    out.ema = kept(p.ema, ema);
    out.boll = kept(p.boll, boll);
    out.rsi = kept(p.rsi, rsi);
    out.kdj = kept(p.kdj, kdj);
    out.atr = kept(p.atr, atr);
    out.cci = kept(p.cci, cci);
    out.wr = kept(p.wr, wr);
    out.bias = kept(p.bias, bias);
    out.macd = kept(p.macd, macd);
    return out;
}

}  // namespace vt
