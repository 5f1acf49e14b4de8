#pragma once
// Where the ruler figure of a strategy puts its marks: the entry bar and, when the rule
// could tell, the exit bar, on the line of closes.

#include "features/strategy/model/strategy_texts.h"

#include <QString>

#include <vector>

namespace vt {

struct StrategyRulerMark {
    bool exit = false;
    int index = 0;  // bar index
    // Alignments in the figure box: -1 at the left and top edges, +1 at the right and bottom.
    double x = 0;
    double y = 0;

    QString key() const;          // "strategy-ruler-mark-entry" or "…-exit"
    QString legend() const;       // "进场 第 10 根"
    QString legendKey() const;    // "strategy-ruler-legend-entry" or "…-exit"
};

// A ruler can be drawn: its bars and indices are sound and every bar has a close.
bool strategyRulerDrawable(const std::optional<StrategyRuler>& ruler);

// The marks, entry first; empty unless the ruler can be drawn.
std::vector<StrategyRulerMark> strategyRulerMarks(const StrategyRuler& ruler);

// "+12.3%", "+0.0%", "-5.0%": one decimal with its sign; "—" for NaN.
QString strategySignedPct(double x);

}  // namespace vt
