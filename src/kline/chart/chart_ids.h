#pragma once
// Every name the candlestick chart gives its data and its parts, in one place: the
// series keys of a row, the panes, value viewports and graphs, and the ids of the
// markers by which marks, chrome and drawings tell their own apart.

#include "kline/model/vt_period.h"

#include <QString>

#include <array>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace vt {

// ---- series ---------------------------------------------------------------------

// Positions of the series in a row; the keys never change with the parameters.
enum VtSeries : int {
    kSeriesOpen = 0,
    kSeriesHigh,
    kSeriesLow,
    kSeriesClose,
    kSeriesVolume,
    kSeriesVolumeUp,
    kSeriesVolumeDown,
    kSeriesMa5,
    kSeriesMa10,
    kSeriesMa20,
    kSeriesBollUpper,
    kSeriesBollMiddle,
    kSeriesBollLower,
    kSeriesMacdDif,
    kSeriesMacdDea,
    kSeriesMacdHistUp,
    kSeriesMacdHistDown,
    kSeriesK,
    kSeriesD,
    kSeriesJ,
    kSeriesRsi6,
    kSeriesRsi12,
    kSeriesEma5,
    kSeriesEma10,
    kSeriesEma20,
    kSeriesSarUp,
    kSeriesSarDown,
    kSeriesAtr,
    kSeriesCci,
    kSeriesBias6,
    kSeriesBias12,
    kSeriesBias24,
    kSeriesWr,
    kSeriesBench,
    kSeriesExtra,
    kSeriesAverage,
    kSeriesCandleUpOpen,  // 36–39 up candles, 40–43 down, 44–47 flat
    kSeriesCandleDownOpen = kSeriesCandleUpOpen + 4,
    kSeriesCandleFlatOpen = kSeriesCandleDownOpen + 4,
    kSeriesVolumeFlat = kSeriesCandleFlatOpen + 4,
    kSeriesCount
};
static_assert(kSeriesCount == 49);

// The key of each series, by position: what graphs, viewports and readouts ask the
// data source for.
inline constexpr std::array<const char*, kSeriesCount> kVtSeriesKeys{
    "o",    "h",    "l",   "c",   "v",  "vu",  "vd",  "ma5", "ma10", "ma20", "bu",    "bm",  "bl",
    "mdif", "mdea", "mhu", "mhd", "k",  "d",   "j",   "r6",  "r12",  "e5",   "e10",   "e20", "sru",
    "srd",  "atr",  "cci", "b6",  "b12", "b24", "wr",  "bench", "ex", "avg", "cuo",  "cuh", "cul",
    "cuc",  "cdo",  "cdh", "cdl", "cdc", "cfo", "cfh", "cfl", "cfc", "vf"};

// A series' key ("ma5"), and a list of keys as a value viewport holds them.
const QString& vtSeriesKey(VtSeries series);
std::shared_ptr<std::vector<QString>> vtSeriesKeys(std::initializer_list<VtSeries> series);

// ---- panes -----------------------------------------------------------------------

// The panes, top to bottom.
enum class VtPane { price, macd, kdj, rsi, atr, cci, bias, wr, extra, volume };

// "p-price", "p-macd", …, "p-extra", "p-vol".
const QString& vtPaneId(VtPane pane);
// "price", "macd", "kdj", …: what a line pane names its viewport and graphs after.
QString vtPaneName(VtPane pane);
std::optional<VtPane> vtPaneOf(const QString& id);
// The indicator a sub pane shows; none for the price and volume panes.
std::optional<VtSubIndicator> vtSubOfPane(VtPane pane);

// ---- value viewports, graphs and markers --------------------------------------------

namespace vtid {

// Value viewports.
inline const QString kPriceViewport = QStringLiteral("price");
inline const QString kMacdViewport = QStringLiteral("macd");
inline const QString kVolumeViewport = QStringLiteral("volume");

// Graphs of the price pane. The overlay lines are their family's prefix and the
// series key ("ma-ma5", "sar-sru").
inline const QString kCandle = QStringLiteral("candle");
inline const QString kCandleDown = QStringLiteral("candle-down");
inline const QString kCandleFlat = QStringLiteral("candle-flat");
inline const QString kCloseLine = QStringLiteral("close-line");
inline const QString kAverageLine = QStringLiteral("avg-line");
inline const QString kBenchmarkLine = QStringLiteral("bm-line");
inline const QString kMaPrefix = QStringLiteral("ma-");
inline const QString kEmaPrefix = QStringLiteral("ema-");
inline const QString kBollPrefix = QStringLiteral("boll-");
inline const QString kSarPrefix = QStringLiteral("sar-");
inline const QString kBenchmarkPrefix = QStringLiteral("bm-");
// Holds the player's drawings.
inline const QString kDraw = QStringLiteral("draw");

// A line pane's viewport ("osc-kdj"), its level grid ("kdj-ref") and its lines
// ("kdj-k"), from the pane's name.
inline QString lineViewport(const QString& pane) { return QStringLiteral("osc-") + pane; }
inline QString levelGrid(const QString& pane) { return pane + QStringLiteral("-ref"); }
inline QString lineGraph(const QString& pane, const QString& key) { return pane + QLatin1Char('-') + key; }

// Graphs of the MACD and volume panes.
inline const QString kMacdZero = QStringLiteral("macd-zero");
inline const QString kMacdHistUp = QStringLiteral("macd-hist-up");
inline const QString kMacdHistDown = QStringLiteral("macd-hist-down");
inline const QString kMacdDif = QStringLiteral("macd-dif");
inline const QString kMacdDea = QStringLiteral("macd-dea");
inline const QString kVolumeUp = QStringLiteral("vol-up");
inline const QString kVolumeDown = QStringLiteral("vol-down");
inline const QString kVolumeFlat = QStringLiteral("vol-flat");

// Markers the marks own: the position's cost and brackets, and every id that starts
// with one of the prefixes after them.
inline const QString kPositionCost = QStringLiteral("pos-cost");
inline const QString kTakeProfit = QStringLiteral("pos-tp");
inline const QString kStopLoss = QStringLiteral("pos-sl");
inline const QString kFillPrefix = QStringLiteral("pos-fill-");
inline const QString kWavePrefix = QStringLiteral("pos-wave-");
inline const QString kStrategyPrefix = QStringLiteral("strat-");
inline const QString kDrillPrefix = QStringLiteral("drill-");
inline const QString kMinuteDayPrefix = QStringLiteral("mday-");
inline QString fillMark(std::size_t fill) { return kFillPrefix + QString::number(fill); }
// A wave's line at its start (end 0) or its end (1), and its label.
inline QString waveLine(std::size_t wave, int end) {
    return kWavePrefix + QString::number(wave) + QLatin1Char('-') + QString::number(end);
}
inline QString waveLabel(std::size_t wave) { return kWavePrefix + QString::number(wave) + QStringLiteral("-t"); }
inline QString strategyLevel(std::size_t level) { return kStrategyPrefix + QString::number(level); }
inline QString strategyLabel(std::size_t level) { return strategyLevel(level) + QStringLiteral("-t"); }
inline QString drillLine(int end) { return kDrillPrefix + QString::number(end); }
inline QString minuteDay(int row) { return kMinuteDayPrefix + QString::number(row); }

// Markers the chrome owns: every id that starts with "chrome-".
inline const QString kChromePrefix = QStringLiteral("chrome-");
inline const QString kHighLabel = QStringLiteral("chrome-hi");
inline const QString kLowLabel = QStringLiteral("chrome-lo");
inline const QString kStartLine = QStringLiteral("chrome-start");
inline QString paneTitle(const QString& paneId) { return QStringLiteral("chrome-title-") + paneId; }

// The player's drawings, numbered in the order they were made, and the preview of
// one in progress.
inline const QString kDrawingPrefix = QStringLiteral("ref-");
inline const QString kPreviewPrefix = QStringLiteral("draw-preview-");
inline const QString kPreviewDot = QStringLiteral("draw-preview-dot");
inline const QString kPreviewLine = QStringLiteral("draw-preview-line");
inline QString drawing(int seq) { return kDrawingPrefix + QString::number(seq); }

}  // namespace vtid
}  // namespace vt
