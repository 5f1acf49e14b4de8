#pragma once
// How faithfully a game under a strategy kept to that strategy's written rules (entry
// level, stop line, holding time), and the strategy's price levels for the chart.
// Computed here from the game's bars and fills; nothing goes to the server.

#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace vt {

struct KlineBar;
struct SessionView;
struct StrategyBook;
struct StrategyLevel;
struct StrategySpec;
struct TrainFill;

struct ExecutionLine {
    QString title;  // "进场位", "规则止损" or "拿根数"
    QString detail;
    std::optional<QString> verdict;
    std::optional<bool> ok;  // none: neither kept nor broken

    QString toString() const;
    bool operator==(const ExecutionLine&) const = default;
};

// The levels of the game's strategy over its warm-up bars; empty without a strategy,
// with an empty strategy id, or when the book holds no such strategy.
std::vector<StrategyLevel> sessionStrategyLevels(const SessionView& session, const StrategyBook* book);

std::vector<ExecutionLine> sessionExecutionLines(const SessionView& session, const StrategyBook* book);

// At most three lines: entry, stop, hold. Only long strategies with a buy are judged.
std::vector<ExecutionLine> strategyExecutionFor(std::span<const KlineBar> bars, std::span<const TrainFill> fills,
                                                const std::optional<StrategySpec>& spec,
                                                std::span<const KlineBar> warmup);

}  // namespace vt
