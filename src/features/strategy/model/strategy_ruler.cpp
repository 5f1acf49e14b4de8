/*
 * Places the entry and exit marks of a ruler in its figure box and builds their texts and keys.
 * Bar indices and closes are scaled to alignments from -1 to +1, so the marks don't depend on the
 * size of the box.
 */
#include "features/strategy/model/strategy_ruler.h"

#include "core/format/number_text.h"

#include <algorithm>
#include <cmath>

namespace vt {

QString StrategyRulerMark::key() const {
    return exit ? QStringLiteral("strategy-ruler-mark-exit") : QStringLiteral("strategy-ruler-mark-entry");
}

QString StrategyRulerMark::legend() const {
    // Bars are stored from 0 but shown from 1, so index 9 reads "第 10 根".
    return (exit ? QStringLiteral("出场") : QStringLiteral("进场")) + QStringLiteral(" 第 %1 根").arg(index + 1);
}

QString StrategyRulerMark::legendKey() const {
    return exit ? QStringLiteral("strategy-ruler-legend-exit") : QStringLiteral("strategy-ruler-legend-entry");
}

bool strategyRulerDrawable(const std::optional<StrategyRuler>& ruler) {
    return ruler && ruler->ok() && ruler->hasEveryClose();
}

std::vector<StrategyRulerMark> strategyRulerMarks(const StrategyRuler& ruler) {
    std::vector<StrategyRulerMark> out;
    // Has to come first: the code below dereferences the lowest and highest close and indexes
    // closes by the ruler's bars.
    if (!strategyRulerDrawable(ruler)) return out;
    const std::vector<double> closes = ruler.closes();
    const int n = static_cast<int>(closes.size());
    const auto [lo, hi] = std::minmax_element(closes.begin(), closes.end());
    // Equal closes would divide by zero; with a span of 1 their marks sit at y = 1, the bottom
    // edge.
    const double span = *hi - *lo < 1e-9 ? 1 : *hi - *lo;
    const auto mark = [&](int i, bool exit) {
        const double x = n < 2 ? 0 : 2.0 * i / (n - 1) - 1;
        // Higher closes get smaller y, as y grows downwards: between 10 and 20, a close of 20
        // gives -1 and 15 gives 0.
        const double y = 1 - 2 * (closes[static_cast<std::size_t>(i)] - *lo) / span;
        out.push_back({exit, i, x, y});
    };
    mark(ruler.entryI, false);
    if (ruler.exitI) mark(*ruler.exitI, true);
    return out;
}

QString strategySignedPct(double x) {
    if (std::isnan(x)) return fmt::dash();
    return (x >= 0 ? QStringLiteral("+") : QString()) + fmt::fixed(x, 1) + QLatin1Char('%');
}

}  // namespace vt
