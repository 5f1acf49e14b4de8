#pragma once
// Pattern back-tests on the synthetic market: a request read and checked, a universe of
// instruments sampled by code hash, the pattern's trades under the exit rules, random
// entry baselines, a slotted equity curve, and the report with its run manifest.

#include "catalogue.h"
#include "market.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace vtdev {

using json = nlohmann::ordered_json;

struct BacktestRequest {
    std::string entryPattern;
    std::string mode;
    std::string direction = "long";
    int holdBars = 10;
    std::optional<double> stopLossPct;
    std::optional<double> takeProfitPct;
    std::optional<std::string> exitPattern;
    int universeN = 400;
    int maxConcurrent = 5;
    std::optional<int> yearFrom;
};

// How many instruments a back-test samples its universe from.
int backtestCandidates(const Market& market);

// Throws ApiError 422 naming the first field that is wrong.
BacktestRequest readBacktestRequest(const json& body, const Catalogue& catalogue);

struct BacktestRun {
    std::string jobId;
    std::string submittedAt, startedAt;  // ISO-8601 UTC
    json request;
};

// The market's own bars a run reads, fetched beforehand under the server's lock so that
// the run itself needs no lock: the stocks by instrument id, and their benchmark.
struct BacktestBars {
    std::map<int, const std::vector<DayBar>*> stocks;
    const std::vector<DayBar>* index = nullptr;
};
// Call with the server's lock held.
BacktestBars fetchBacktestBars(Market& market);

// phase, progress 0..1. `cancelled` stops the run (it then throws).
using BacktestProgress = std::function<void(const std::string& phase, double progress)>;

json runBacktest(const BacktestRequest& request, const BacktestRun& run, const Market& market, const BacktestBars& bars,
                 const Catalogue& catalogue, const BacktestProgress& progress, const std::atomic<bool>& cancelled);

std::string isoNowUtc();

}  // namespace vtdev
