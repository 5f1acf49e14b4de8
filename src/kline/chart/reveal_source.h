#pragma once
// The data behind one candlestick chart: warm-up and revealed bars merged into rows for the
// current period, every indicator over those rows, and each row laid out under fixed series
// keys for the graphs, legends and readouts.

// Qt's std::hash<QString> must be seen before the view's key map uses it.
#include <QHashFunctions>

#include "kline/chart/chart_ids.h"
#include "kline/engine/indicators.h"
#include "kline/engine/period_agg.h"
#include "kline/model/extra_metric.h"
#include "kline/model/indicator_params.h"
#include "kline/model/kline_bar.h"
#include "kline/model/vt_period.h"
#include "kline/view/data_source.h"

#include <QString>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace vt {

struct VtExtent {
    double firstClose = 0;
    double hi = 0;
    int hiRow = 0;
    double lastClose = 0;
    double lo = 0;
    int loRow = 0;
};

class RevealDataSource : public ChartDataSource {
public:
    RevealDataSource();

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

    // ---- operations (each notifies its listeners once when it changed anything) ----------
    // Replaces the revealed bars, in the given order.
    void reset(std::vector<KlineBar> bars);
    // Adds the bars beyond the last revealed index, sorted; returns how many.
    int appendBars(std::span<const KlineBar> bars);
    void setPeriod(VtPeriod period);
    void setParams(const VtIndicatorParams& params);
    void setWarmup(std::vector<KlineBar> warmup);
    void setExtraMetric(const std::optional<VtExtraMetric>& metric);
    void setMinuteDays(std::vector<bool> days);

    // ---- rows, as the chart view reads them ------------------------------------------------
    int rowCount() const override { return static_cast<int>(view().size()); }
    int seriesCount() const override { return kSeriesCount; }
    int indexOfKey(const QString& key) const override;
    // The row's bar index (the last source bar's, for a merged row).
    std::optional<int> pointValue(int row) const override;
    // As the chart draws it: NaN outside the rows, and for a candle-group series at a row of
    // another trend (so each row is drawn by exactly one candle graph).
    double seriesValue(int column, int row) const override;
    using ChartDataSource::seriesValue;
    // "#" and the bar number; empty for warm-up rows.
    QString pointLabelAt(int row) const override;

    // The row's stored value of a series (NaN outside).
    double storedValue(int series, int row) const;
    std::array<double, kSeriesCount> rowValues(int row) const;

    // Keys, labels (following the parameters) and decimals of the 49 series.
    const std::vector<ChartSeriesProperty>& seriesProperties() const { return properties_; }

    // ---- queries -------------------------------------------------------------------------
    const KlineBar* barAtRow(int row) const;
    VtBarTrend trendAt(int row) const;
    std::optional<RowSpan> spanOfRow(int row) const;
    int viewRowOfBarIndex(int barIndex) const;
    std::optional<VtExtent> extentOf(int from, int to) const;
    std::vector<int> minuteDayRows() const;
    bool minuteDotsVisible() const;
    QString dailyLabelOfRow(int row) const;
    // "#" and the bar number (index + 1) of `value` when given, else of `point`; empty for
    // negative numbers (warm-up rows are never labelled).
    static QString formatPoint(int point, std::optional<int> value = std::nullopt);
    // Position of a series key; -1 for an unknown key.
    static int seriesIndex(const QString& key);
    bool hasVolume() const { return hasVolume_; }
    int barCount() const { return rowCount() - warmupCount_; }

private:
    void rebuildAll();
    void rebuildLabels();
    // Brings trends, the warm-up count and the indicators up to the rows from `row` on.
    void refreshFrom(std::size_t row);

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
    std::vector<ChartSeriesProperty> properties_;
};

}  // namespace vt
