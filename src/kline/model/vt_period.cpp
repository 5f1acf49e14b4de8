/*
 * Maps the chart's enumerations to names, labels, hints and small facts about periods and tools.
 * Names are the form that gets read back: vtFromName in the header calls vtName on each value
 * until one matches, so a changed name no longer matches text written under the old one. Labels
 * and hints are display texts with no such lookup. The switches have no default branch, which lets
 * a compiler warn when a new enumerator is left out.
 */
#include "kline/model/vt_period.h"

#include "core/errors.h"

#include <algorithm>

namespace vt {

QString vtName(VtPeriod value) {
    switch (value) {
    case VtPeriod::day: return QStringLiteral("day");
    case VtPeriod::week: return QStringLiteral("week");
    case VtPeriod::month: return QStringLiteral("month");
    case VtPeriod::min1: return QStringLiteral("min1");
    case VtPeriod::min5: return QStringLiteral("min5");
    case VtPeriod::min15: return QStringLiteral("min15");
    case VtPeriod::min30: return QStringLiteral("min30");
    }
    // Reached only by a number cast to the enumeration that matches no enumerator; the result is a
    // null string.
    return {};
}

QString vtName(VtBarTrend value) {
    switch (value) {
    case VtBarTrend::up: return QStringLiteral("up");
    case VtBarTrend::down: return QStringLiteral("down");
    case VtBarTrend::flat: return QStringLiteral("flat");
    }
    return {};
}

QString vtName(VtDrawTool value) {
    switch (value) {
    case VtDrawTool::hLine: return QStringLiteral("hLine");
    case VtDrawTool::trend: return QStringLiteral("trend");
    case VtDrawTool::fib: return QStringLiteral("fib");
    }
    return {};
}

QString vtName(VtSubIndicator value) {
    switch (value) {
    // A name like the others, so looking up "none" finds this value, while an unknown name finds
    // no value at all.
    case VtSubIndicator::none: return QStringLiteral("none");
    case VtSubIndicator::macd: return QStringLiteral("macd");
    case VtSubIndicator::kdj: return QStringLiteral("kdj");
    case VtSubIndicator::rsi: return QStringLiteral("rsi");
    case VtSubIndicator::atr: return QStringLiteral("atr");
    case VtSubIndicator::cci: return QStringLiteral("cci");
    case VtSubIndicator::bias: return QStringLiteral("bias");
    case VtSubIndicator::wr: return QStringLiteral("wr");
    case VtSubIndicator::extra: return QStringLiteral("extra");
    }
    return {};
}

QString vtName(VtChartMode value) {
    switch (value) {
    case VtChartMode::candle: return QStringLiteral("candle");
    case VtChartMode::timeshare: return QStringLiteral("timeshare");
    }
    return {};
}

QString vtName(VtCandleStyle value) {
    switch (value) {
    case VtCandleStyle::solid: return QStringLiteral("solid");
    case VtCandleStyle::hollow: return QStringLiteral("hollow");
    case VtCandleStyle::line: return QStringLiteral("line");
    }
    return {};
}

QString vtName(VtPriceAxis value) {
    switch (value) {
    case VtPriceAxis::normal: return QStringLiteral("normal");
    case VtPriceAxis::percent: return QStringLiteral("percent");
    }
    return {};
}

QString vtName(VtOverlay value) {
    switch (value) {
    case VtOverlay::ma: return QStringLiteral("ma");
    case VtOverlay::ema: return QStringLiteral("ema");
    case VtOverlay::boll: return QStringLiteral("boll");
    case VtOverlay::benchmark: return QStringLiteral("benchmark");
    case VtOverlay::sar: return QStringLiteral("sar");
    }
    return {};
}

// Labels may be reworded freely as far as vtFromName goes, since it compares names only: "week"
// finds the period, "周" does not.
QString vtLabel(VtPeriod value) {
    switch (value) {
    case VtPeriod::day: return QStringLiteral("日");
    case VtPeriod::week: return QStringLiteral("周");
    case VtPeriod::month: return QStringLiteral("月");
    case VtPeriod::min1: return QStringLiteral("1分");
    case VtPeriod::min5: return QStringLiteral("5分");
    case VtPeriod::min15: return QStringLiteral("15分");
    case VtPeriod::min30: return QStringLiteral("30分");
    }
    return {};
}

QString vtLabel(VtDrawTool value) {
    switch (value) {
    case VtDrawTool::hLine: return QStringLiteral("横线");
    case VtDrawTool::trend: return QStringLiteral("趋势线");
    case VtDrawTool::fib: return QStringLiteral("黄金分割");
    }
    return {};
}

QString vtLabel(VtChartMode value) {
    switch (value) {
    case VtChartMode::candle: return QStringLiteral("K线");
    case VtChartMode::timeshare: return QStringLiteral("分时");
    }
    return {};
}

QString vtLabel(VtCandleStyle value) {
    switch (value) {
    case VtCandleStyle::solid: return QStringLiteral("实心");
    case VtCandleStyle::hollow: return QStringLiteral("空心");
    case VtCandleStyle::line: return QStringLiteral("折线");
    }
    return {};
}

QString vtLabel(VtPriceAxis value) {
    switch (value) {
    case VtPriceAxis::normal: return QStringLiteral("价格");
    case VtPriceAxis::percent: return QStringLiteral("百分比");
    }
    return {};
}

// Counts are in the period's own base bars, daily or one-minute: 5 means five days for week but
// five minutes for min5. Use isDayPeriod to tell which base applies.
int barsPerGroup(VtPeriod period) {
    switch (period) {
    case VtPeriod::day: return 1;
    case VtPeriod::week: return 5;
    case VtPeriod::month: return 20;
    case VtPeriod::min1: return 1;
    case VtPeriod::min5: return 5;
    case VtPeriod::min15: return 15;
    case VtPeriod::min30: return 30;
    }
    // The fallback is 1, meaning no grouping, so the result is never zero.
    return 1;
}

// Relies on declaration order: day, week and month are 0, 1 and 2, and min1 follows at 3. A new
// period built from daily bars must be declared before month, or this test takes it for a minute
// period.
bool isDayPeriod(VtPeriod period) {
    return static_cast<int>(period) <= static_cast<int>(VtPeriod::month);
}

VtPeriod within(VtPeriod period, const std::vector<VtPeriod>& allowed) {
    // Must come before the search, because front() on an empty vector is undefined.
    if (allowed.empty()) throw ArgumentError("within: no allowed period");
    // The fallback is the first entry, not the nearest period, so the order of the list matters:
    // min5 against {day, min1} gives day.
    return std::find(allowed.begin(), allowed.end(), period) != allowed.end() ? period : allowed.front();
}

// Tools other than hLine count as two points, so a new tool gets 2 without a compiler warning.
// Keep this in step with drawToolHint, whose texts tell the user to click once for hLine and twice
// for trend and fib.
int drawToolPoints(VtDrawTool tool) {
    return tool == VtDrawTool::hLine ? 1 : 2;
}

QString drawToolHint(VtDrawTool tool) {
    switch (tool) {
    case VtDrawTool::hLine: return QStringLiteral("点一下定这条线的价位");
    case VtDrawTool::trend: return QStringLiteral("点两下：先起点，再终点");
    case VtDrawTool::fib: return QStringLiteral("点两下：这一波的起点和终点");
    }
    return {};
}

}  // namespace vt
