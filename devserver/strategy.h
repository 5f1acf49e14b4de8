#pragma once
// Strategies run on the synthetic market: entry signals and exits of a spec (patterns
// and the catalogue's indicator and rule blocks), historical examples with a ruler, the
// practice hint of a mode, a summary back-test of the built-ins, the texts of a rule,
// and a player's record with a strategy from the games played under it.

#include "catalogue.h"
#include "market.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vtdev {

using json = nlohmann::ordered_json;

struct Game;

struct RuleTrade {
    int instrument = 0;
    int entryDay = 0;  // index into the instrument's bars
    int exitDay = 0;
    bool exited = false;  // false: the bars ran out first
    std::string why;
};

class StrategyRules {
public:
    StrategyRules(const json& spec, const Catalogue& catalogue);

    // Day indices whose close gives the entry signal.
    std::vector<int> entries(const Instrument& in, const std::vector<DayBar>& bars) const;
    // The trade from a signal on `day`, closed by the exit rule, the stop or take, or the
    // longest hold.
    RuleTrade trade(const Instrument& in, const std::vector<DayBar>& bars, int day) const;
    // Trades one at a time: no new entry while one is open.
    std::vector<RuleTrade> trades(const Instrument& in, const std::vector<DayBar>& bars) const;

    std::string entryName() const { return entryName_; }

private:
    std::set<int> exitSignals(const Instrument& in, const std::vector<DayBar>& bars) const;
    RuleTrade trade(const Instrument& in, const std::vector<DayBar>& bars, int day, const std::set<int>& exitSignals) const;

    std::string entryKind_, entryId_;
    json entryParams_ = json::object();
    std::string exitKind_ = "rule", exitRule_ = "hold";
    json exitParams_ = json::object();
    const PatternConfig* entryPattern_ = nullptr;
    const PatternConfig* exitPattern_ = nullptr;
    std::string entryName_;
    int holdBars_ = 10;
    int maxHold_ = 60;
    std::optional<double> stopPct_, takePct_;
};

// The stock pool a strategy's examples and back-test are drawn from.
std::vector<int> strategyPool(const Market& market, const Catalogue& catalogue, const json& spec);

json strategyExamples(Market& market, const Catalogue& catalogue, const json& strategy);
json strategyPractice(Market& market, const Catalogue& catalogue, const json& strategy, const std::string& mode,
                      const std::optional<std::string>& pattern);
// The summary back-test of a built-in strategy; computed once per strategy and kept.
json strategyBacktest(Market& market, const Catalogue& catalogue, const json& strategy);
// {"entry_text", "exit_text"} of a spec, from the catalogue's texts.
json strategyRuleTexts(const Catalogue& catalogue, const json& spec);
// The record of the finished games played under a strategy, oldest first.
json strategyStats(const std::vector<const Game*>& finished, int minN);

}  // namespace vtdev
