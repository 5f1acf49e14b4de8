#pragma once
// Sentences comparing a game's return with simply holding the stock.

#include <QString>

namespace vt {

// "跑赢 1.25pp" / "跑输 4.25pp": the gap to simply holding.
QString beatBenchmarkHeadline(bool beat, double returnPct, double benchmarkReturnPct);
// "跑赢一直拿着 1.25pp" / "跑输一直拿着 4.25pp".
QString beatBenchmarkLine(bool beat, double returnPct, double benchmarkReturnPct);

}  // namespace vt
