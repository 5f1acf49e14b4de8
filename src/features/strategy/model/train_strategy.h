#pragma once
// Strategies as the server lists them: the rules, the player's record with each, their
// texts, and the book of all strategies with the games a record needs to count.

#include "core/json/reader.h"
#include "features/profile/model/improvement.h"
#include "features/strategy/model/strategy_spec.h"
#include "features/strategy/model/strategy_texts.h"

#include <QString>

#include <optional>
#include <vector>

namespace vt {

struct StrategyStats {
    int n = 0;
    std::optional<double> winRate;
    std::optional<double> winRateLo;
    std::optional<double> winRateHi;
    std::optional<double> profitFactor;
    std::optional<double> excessPp;
    std::optional<double> holdBars;
    std::optional<Improvement> recentTrend;
    bool reliable = false;
    QString hint;
    std::optional<int> wins;
    std::optional<int> nScored;

    static StrategyStats fromJson(const json::Obj& r);
};

// The built-in strategy whose rules equal a player's strategy.
struct StrategySameAs {
    QString id;
    QString name;  // trimmed, never empty

    // Anything but an object, or a blank name, gives none.
    static std::optional<StrategySameAs> fromJson(const std::optional<json::Value>& value);
};

struct TrainStrategy;

// Whether a record may be shown yet, and the short text shown instead.
struct StrategyStanding {
    bool reliable = false;
    QString text;

    static const StrategyStanding& reliableStanding();
    static StrategyStanding of(const TrainStrategy& strategy, std::optional<int> minN);
};

struct TrainStrategy {
    QString id;
    QString name;
    QString memo;
    QString source = QStringLiteral("user");
    std::optional<StrategySpec> spec;
    std::optional<StrategyStats> stats;
    std::optional<QString> entryText;
    std::optional<QString> exitText;
    std::vector<StrategyDetailSection> detail;
    std::vector<StrategyPlaybookSection> playbook;
    std::optional<StrategyBacktest> backtest;
    std::optional<StrategySameAs> sameAs;

    static TrainStrategy fromJson(const json::Obj& r);
    bool isBuiltin() const { return source == QLatin1String("builtin"); }
    StrategyStanding standing(std::optional<int> minN) const { return StrategyStanding::of(*this, minN); }
};

struct StrategyBook {
    std::vector<TrainStrategy> items;  // server order
    std::optional<int> strategyMinN;

    static StrategyBook fromJson(const json::Obj& r);
    // The book of a player who is not signed in.
    static const StrategyBook& empty();

    std::vector<TrainStrategy> builtin() const;
    std::vector<TrainStrategy> mine() const;
    // The first strategy with this id.
    const TrainStrategy* find(const QString& id) const;
};

struct StrategyDraft {
    QString name;
    QString memo;
    StrategySpec spec;

    // {"name", "memo", "spec"} in this order.
    json::Json toJson() const;
};

}  // namespace vt
