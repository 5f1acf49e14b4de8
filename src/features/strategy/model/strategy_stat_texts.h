#pragma once
// What the record line of a strategy says: games, wins, the win-rate bar, the edge over
// holding and, in the detailed form, the interval, profit factor, hold and recent trend.

#include "features/strategy/model/train_strategy.h"

#include <QString>

#include <optional>
#include <vector>

namespace vt {

// A share 0..1 as a whole percent, halves away from zero: 0.625 -> "63%".
QString strategyPercent(double share);
// The edge over holding per game, in points, rounded to one decimal first.
QString strategyVsHoldText(double excessPp);
// The recent games against the early ones, in points, rounded the same way.
QString strategyRecentText(double delta);

struct StrategyStatCell {
    QString text;
    bool muted = false;
};

struct StrategyWinRate {
    double rate = 0;
    double lo = 0;
    double hi = 0;
};

struct StrategyStatPlan {
    bool reliable = false;
    std::vector<StrategyStatCell> cells;  // the wrapping first line
    std::optional<StrategyWinRate> bar;   // drawn after the cells
    std::optional<QString> vsHold;        // muted, under the first line
    std::vector<QString> details;         // detailed form only, one muted line each
    bool scopeNote = false;               // detailed form: the note on what the record compares
};

StrategyStatPlan strategyStatPlan(const TrainStrategy& strategy, std::optional<int> minN, bool detailed);

inline constexpr const char* kStrategyScopeNote =
    "这些成绩只跟你自己比：每一局的题是你自己挑的，跟「今日一题」那张全网同一道的榜不可比。";

}  // namespace vt
