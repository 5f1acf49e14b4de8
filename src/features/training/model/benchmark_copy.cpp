/*
 * Builds the win-or-lose wording from the caller's beat flag; the two returns supply only the size
 * of the gap.
 */
#include "features/training/model/benchmark_copy.h"

#include "core/format/number_text.h"

#include <cmath>

namespace vt {

namespace {

// The absolute value drops the sign: 3.50 and 2.25 give 1.25pp in either order.
QString gapText(double a, double b) { return fmt::fixed(std::abs(a - b), 2) + QStringLiteral("pp"); }

}  // namespace

QString beatBenchmarkHeadline(bool beat, double returnPct, double benchmarkReturnPct) {
    return (beat ? QStringLiteral("跑赢 ") : QStringLiteral("跑输 ")) + gapText(returnPct, benchmarkReturnPct);
}

QString beatBenchmarkLine(bool beat, double returnPct, double benchmarkReturnPct) {
    return (beat ? QStringLiteral("跑赢一直拿着 ") : QStringLiteral("跑输一直拿着 ")) +
           gapText(returnPct, benchmarkReturnPct);
}

}  // namespace vt
