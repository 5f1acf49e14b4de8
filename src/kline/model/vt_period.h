#pragma once
// The chart's enumerations. A value's name is its stored and link form.

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <type_traits>
#include <vector>

namespace vt {

enum class VtPeriod { day, week, month, min1, min5, min15, min30 };
enum class VtBarTrend { up, down, flat };
enum class VtDrawTool { hLine, trend, fib };
enum class VtSubIndicator { none, macd, kdj, rsi, atr, cci, bias, wr, extra };
enum class VtChartMode { candle, timeshare };
enum class VtCandleStyle { solid, hollow, line };
enum class VtPriceAxis { normal, percent };
enum class VtOverlay { ma, ema, boll, benchmark, sar };

// Every value of an enumeration, in declaration order.
template <class E>
constexpr auto vtEnumValues() {
    if constexpr (std::is_same_v<E, VtPeriod>) {
        return std::array{VtPeriod::day,  VtPeriod::week, VtPeriod::month, VtPeriod::min1,
                          VtPeriod::min5, VtPeriod::min15, VtPeriod::min30};
    } else if constexpr (std::is_same_v<E, VtBarTrend>) {
        return std::array{VtBarTrend::up, VtBarTrend::down, VtBarTrend::flat};
    } else if constexpr (std::is_same_v<E, VtDrawTool>) {
        return std::array{VtDrawTool::hLine, VtDrawTool::trend, VtDrawTool::fib};
    } else if constexpr (std::is_same_v<E, VtSubIndicator>) {
        return std::array{VtSubIndicator::none, VtSubIndicator::macd, VtSubIndicator::kdj,
                          VtSubIndicator::rsi,  VtSubIndicator::atr,  VtSubIndicator::cci,
                          VtSubIndicator::bias, VtSubIndicator::wr,   VtSubIndicator::extra};
    } else if constexpr (std::is_same_v<E, VtChartMode>) {
        return std::array{VtChartMode::candle, VtChartMode::timeshare};
    } else if constexpr (std::is_same_v<E, VtCandleStyle>) {
        return std::array{VtCandleStyle::solid, VtCandleStyle::hollow, VtCandleStyle::line};
    } else if constexpr (std::is_same_v<E, VtPriceAxis>) {
        return std::array{VtPriceAxis::normal, VtPriceAxis::percent};
    } else {
        static_assert(std::is_same_v<E, VtOverlay>, "not a chart enumeration");
        return std::array{VtOverlay::ma, VtOverlay::ema, VtOverlay::boll, VtOverlay::benchmark,
                          VtOverlay::sar};
    }
}

QString vtName(VtPeriod value);
QString vtName(VtBarTrend value);
QString vtName(VtDrawTool value);
QString vtName(VtSubIndicator value);
QString vtName(VtChartMode value);
QString vtName(VtCandleStyle value);
QString vtName(VtPriceAxis value);
QString vtName(VtOverlay value);

// The value whose name is exactly `name`; none for anything else.
template <class E>
std::optional<E> vtFromName(QStringView name) {
    for (E value : vtEnumValues<E>()) {
        if (vtName(value) == name) return value;
    }
    return std::nullopt;
}

QString vtLabel(VtPeriod value);
QString vtLabel(VtDrawTool value);
QString vtLabel(VtChartMode value);
QString vtLabel(VtCandleStyle value);
QString vtLabel(VtPriceAxis value);

// Bars that make one group when the bars carry no group flags; day and min1 never group.
int barsPerGroup(VtPeriod period);
// day, week and month group daily bars; the others group one-minute bars.
bool isDayPeriod(VtPeriod period);
// The period itself when allowed, else the first allowed one. An empty list is a program error.
VtPeriod within(VtPeriod period, const std::vector<VtPeriod>& allowed);

int drawToolPoints(VtDrawTool tool);
QString drawToolHint(VtDrawTool tool);

}  // namespace vt
