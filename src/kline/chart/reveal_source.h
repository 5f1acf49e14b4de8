#pragma once
// The data behind one candlestick chart: warm-up and revealed bars merged into rows for the
// current period, every indicator over those rows, and each row laid out under fixed series
// keys for the graphs, legends and readouts.

#include "kline/engine/indicators.h"
#include "kline/engine/period_agg.h"
#include "kline/model/extra_metric.h"
#include "kline/model/indicator_params.h"
#include "kline/model/kline_bar.h"
#include "kline/model/vt_period.h"

#include <QString>
#include <QStringView>

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace vt {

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

struct VtSeriesProperty {
    QString key;
    QString label;  // shown in legends; follows the parameters
    int decimals = 2;
};

struct VtExtent {
    double firstClose = 0;
    double hi = 0;
    int hiRow = 0;
    double lastClose = 0;
    double lo = 0;
    int loRow = 0;
};

class RevealDataSource {
public:
    using Listener = std::function<void()>;

    RevealDataSource();
    RevealDataSource(const RevealDataSource&) = delete;
    RevealDataSource& operator=(const RevealDataSource&) = delete;

    // ---- state -------------------------------------------------------------------------
    const VtIndicatorParams& params() const { return indicators_.params(); }
    const std::vector<KlineBar>& warmup() const { return warmup_; }
    const std::vector<KlineBar>& bars() const { return bars_; }
    VtPeriod period() const { return period_; }
    const std::optional<VtExtraMetric>& extraMetric() const { return extraMetric_; }
    // One bar per row: the warm-up followed by the revealed bars, merged for the period.
    const std::vector<KlineBar>& view() const { return agg_.rows(); }
    const std::vector<RowSpan>& spans() const { return agg_.spans(); }
    const std::vector<int>& rawToRow() const { return agg_.rawToRow(); }
    // Leading rows that lie wholly in the warm-up.
    int warmupCount() const { return warmupCount_; }
    const std::vector<VtBarTrend>& trends() const { return trends_; }
    const std::optional<std::vector<bool>>& minuteDays() const { return minuteDays_; }
    // Close of the first revealed bar; 0 without revealed bars.
    double axisBase() const { return axisBase_; }

    // ---- operations (each notifies when it changed anything) -----------------------------
    // Replaces the revealed bars, in the given order.
    void reset(std::vector<KlineBar> bars);
    // Adds the bars beyond the last revealed index, sorted; returns how many.
    int appendBars(std::span<const KlineBar> bars);
    void setPeriod(VtPeriod period);
    void setParams(const VtIndicatorParams& params);
    void setWarmup(std::vector<KlineBar> warmup);
    void setExtraMetric(const std::optional<VtExtraMetric>& metric);
    void setMinuteDays(std::vector<bool> days);

    // ---- rows ----------------------------------------------------------------------------
    int rowCount() const { return static_cast<int>(view().size()); }
    // The row's point value: its bar's game index (the last source bar's, for a merged row).
    int pointValue(int row) const { return view()[static_cast<std::size_t>(row)].index; }
    // The value of a series at a row as the chart draws it: none outside the rows, and none
    // for a candle-group series at a row of another trend.
    std::optional<double> valueAt(int series, int row) const;
    std::optional<double> valueAt(QStringView key, int row) const;
    // The row's stored value of a series (NaN outside).
    double storedValue(int series, int row) const;
    std::array<double, kSeriesCount> rowValues(int row) const;

    const std::vector<VtSeriesProperty>& seriesProperties() const { return properties_; }
    // Position of a series key; -1 for an unknown key.
    static int seriesIndex(QStringView key);

    // ---- queries -------------------------------------------------------------------------
    const KlineBar* barAtRow(int row) const;
    VtBarTrend trendAt(int row) const;
    std::optional<RowSpan> spanOfRow(int row) const;
    int viewRowOfBarIndex(int barIndex) const;
    std::optional<VtExtent> extentOf(int from, int to) const;
    std::vector<int> minuteDayRows() const;
    bool minuteDotsVisible() const;
    QString dailyLabelOfRow(int row) const;
    QString pointLabelAt(int point) const;
    // "#" and the bar number (index + 1) of `value` when given, else of `point`; empty for
    // negative numbers (warm-up rows are never labelled).
    static QString formatPoint(int point, std::optional<int> value = std::nullopt);
    bool hasVolume() const { return hasVolume_; }
    int barCount() const { return rowCount() - warmupCount_; }

    // ---- change notification (synchronous, once per change) ------------------------------
    int addListener(Listener listener);
    void removeListener(int id);

private:
    void rebuildAll();
    void rebuildLabels();
    // Brings trends, the warm-up count and the indicators up to the rows from `row` on.
    void refreshFrom(std::size_t row);
    void notify();

    std::vector<KlineBar> warmup_;
    std::vector<KlineBar> bars_;
    VtPeriod period_ = VtPeriod::day;
    std::optional<VtExtraMetric> extraMetric_;
    std::optional<std::vector<bool>> minuteDays_;
    double axisBase_ = 0;
    bool hasVolume_ = false;
    int warmupCount_ = 0;
    std::vector<VtBarTrend> trends_;
    PeriodAggregator agg_;
    IndicatorSet indicators_;
    std::vector<VtSeriesProperty> properties_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListener_ = 1;
    int notifying_ = 0;
};

}  // namespace vt
