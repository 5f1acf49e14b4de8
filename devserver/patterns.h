#pragma once
// Chart-pattern signals on daily bars: which days of an instrument carry each signal.

#include "market.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vtdev {

// Day indices (into Market::days()) whose close completes the pattern.
std::vector<int> detectSignals(const std::string& detector, const Instrument& in, const std::vector<DayBar>& bars);

// Numbers behind one signal, for the pattern facts shown with the game.
nlohmann::ordered_json signalFacts(const std::vector<DayBar>& bars, int day);

double movingAverage(const std::vector<DayBar>& bars, int day, int n);

}  // namespace vtdev
