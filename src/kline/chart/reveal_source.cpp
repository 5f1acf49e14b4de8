/*
 * Holds the revealed bars and the warm-up before them, merges them into the rows of the current
 * period, and serves prices, trends, indicators and labels by series and row. Changes to the
 * period, the parameters, the warm-up or the whole bar list go through rebuildAll, while appended
 * bars are fed to the aggregator and only the rows from the first changed one are refreshed. Rows
 * must be aggregated before refreshFrom runs, and listeners are told last, when everything derived
 * is in place. Where cached ranges remain valid, the base class's notifyListeners is called
 * directly so that they are kept.
 */
#include "kline/chart/reveal_source.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace vt {

namespace {

bool isCandleSeries(int series) {
    // Relies on the candle series being numbered consecutively, right before kSeriesVolumeFlat.
    return series >= kSeriesCandleUpOpen && series < kSeriesVolumeFlat;
}

// Expects a candle series; the groups must stay in the order up, down, flat.
VtBarTrend candleTrend(int series) {
    if (series < kSeriesCandleDownOpen) return VtBarTrend::up;
    return series < kSeriesCandleFlatOpen ? VtBarTrend::down : VtBarTrend::flat;
}

// Two bars hold the same numbers and text; NaN matches NaN, so an unchanged warm-up with
// gaps is still recognised as unchanged.
bool sameNumber(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool sameNumber(const std::optional<double>& a, const std::optional<double>& b) {
    // Two empty values are equal, and an empty one never equals a present one.
    return a.has_value() == b.has_value() && (!a || sameNumber(*a, *b));
}

// reset and setWarmup skip their work when this reports no difference, so a field added to
// KlineBar has to be compared here or a change in it alone goes unnoticed.
bool sameBar(const KlineBar& a, const KlineBar& b) {
    return a.index == b.index && sameNumber(a.open, b.open) && sameNumber(a.high, b.high) &&
           sameNumber(a.low, b.low) && sameNumber(a.close, b.close) && sameNumber(a.volume, b.volume) &&
           sameNumber(a.amount, b.amount) && a.date == b.date && sameNumber(a.benchmark, b.benchmark) &&
           a.groups == b.groups && sameNumber(a.extra, b.extra);
}

bool sameBars(const std::vector<KlineBar>& a, const std::vector<KlineBar>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameBar);
}

// The close of the first revealed bar, as far as it can serve as a base.
double baseOf(const std::vector<KlineBar>& bars) {
    // Zero stands for "no base": storedValue gives the benchmark line NaN unless the base is above
    // zero.
    if (bars.empty() || !std::isfinite(bars.front().close)) return 0;
    return bars.front().close;
}

bool anyVolume(std::span<const KlineBar> bars) {
    return std::any_of(bars.begin(), bars.end(), [](const KlineBar& b) { return b.volume > 0; });
}

}  // namespace

RevealDataSource::RevealDataSource() {
    // The properties need their full size first, because rebuildLabels writes into them by series
    // number.
    properties_.resize(kSeriesCount);
    for (int i = 0; i < kSeriesCount; ++i) properties_[static_cast<std::size_t>(i)].key = QString::fromLatin1(kVtSeriesKeys[i]);
    rebuildLabels();
}

// ---- operations ---------------------------------------------------------------------------

void RevealDataSource::reset(std::vector<KlineBar> bars) {
    // The same bars again (a chart loaded anew for other marks): everything computed from
    // them stands, their cached ranges too; appending ends where a reset starts, so this
    // holds after a game's steps as well. Listeners still hear of the reset.
    if (!bars.empty() && sameBars(bars, bars_)) {
        Listenable::notifyListeners();
        return;
    }
    // An empty list also comes this way, even when nothing was held before.
    bars_ = std::move(bars);
    // Room for the bars a game goes on to reveal, so that the next steps do not copy them all.
    bars_.reserve(bars_.size() + std::max<std::size_t>(bars_.size() / 4, 256));
    hasVolume_ = anyVolume(bars_);
    rebuildAll();
    notifyListeners();
}

// Takes only bars with an index above the last one held and returns how many were taken. With 9 as
// the last index, the bars 9, 10 and 11 add two.
int RevealDataSource::appendBars(std::span<const KlineBar> given) {
    if (given.empty()) return 0;
    const long long last = bars_.empty() ? -1 : bars_.back().index;
    // `last` is captured by value, so the test stays the same while the loop below adds bars and
    // moves the end of bars_.
    const auto isNew = [last](const KlineBar& b) { return b.index > last; };

    // The usual step brings one or a few bars already in order: take them as they are.
    bool inOrder = true;
    std::size_t count = 0;
    long long previous = last;
    for (const KlineBar& b : given) {
        if (!isNew(b)) continue;
        ++count;
        // Order is judged among the new bars only; a skipped old bar in between does not force the
        // sort.
        inOrder = inOrder && b.index > previous;
        previous = b.index;
    }
    if (count == 0) return 0;

    const bool wasEmpty = bars_.empty();
    const std::size_t before = bars_.size();
    if (inOrder) {
        for (const KlineBar& b : given) {
            if (isNew(b)) bars_.push_back(b);
        }
    } else {
        std::vector<KlineBar> fresh;
        fresh.reserve(count);
        std::copy_if(given.begin(), given.end(), std::back_inserter(fresh), isNew);
        std::stable_sort(fresh.begin(), fresh.end(),
                         [](const KlineBar& a, const KlineBar& b) { return a.index < b.index; });
        bars_.insert(bars_.end(), fresh.begin(), fresh.end());
    }
    hasVolume_ = hasVolume_ || anyVolume(std::span(bars_).subspan(before));
    // feed reports the first row that changed, which may be an existing merged row that grew, not
    // just a newly added one.
    const std::size_t changed = agg_.feed(warmup_, bars_);
    refreshFrom(changed);
    if (wasEmpty) {
        // The first revealed bars set the base of the benchmark line and of the percent
        // axis, however they arrive; that moves the benchmark of every row.
        axisBase_ = baseOf(bars_);
        notifyListeners();
    } else {
        // Earlier rows keep their values, and their cached ranges with them.
        dropRangesFrom(static_cast<int>(changed));
        Listenable::notifyListeners();
    }
    return static_cast<int>(count);
}

void RevealDataSource::setPeriod(VtPeriod period) {
    if (period == period_) return;
    period_ = period;
    rebuildAll();
    notifyListeners();
}

void RevealDataSource::setParams(const VtIndicatorParams& params) {
    if (params == indicators_.params()) return;
    // The new parameters have to be in indicators_ first, as rebuildLabels reads them back from
    // there.
    indicators_.clear(params);
    rebuildLabels();
    rebuildAll();
    notifyListeners();
}

// Any difference counts (volume, date, flags …): each of them shows somewhere.
void RevealDataSource::setWarmup(std::vector<KlineBar> warmup) {
    if (sameBars(warmup, warmup_)) return;
    warmup_ = std::move(warmup);
    rebuildAll();
    notifyListeners();
}

void RevealDataSource::setExtraMetric(const std::optional<VtExtraMetric>& metric) {
    if (metric == extraMetric_) return;
    // No metric counts as additive, the same default rebuildAll hands to the aggregator, so going
    // from none to an additive metric changes labels only.
    const bool wasAdditive = !extraMetric_ || extraMetric_->additive();
    const bool additive = !metric || metric->additive();
    extraMetric_ = metric;
    rebuildLabels();
    // Additivity matters where bars are merged into one row; in the day view the values stand
    // whatever it is.
    if (wasAdditive != additive && period_ != VtPeriod::day) {
        rebuildAll();
        notifyListeners();
    } else {
        Listenable::notifyListeners();  // labels only: the values and their ranges stand
    }
}

void RevealDataSource::setMinuteDays(std::vector<bool> days) {
    // Never having been told is different from an empty list: a first call with an empty list is
    // still stored and announced.
    if (minuteDays_ && *minuteDays_ == days) return;
    minuteDays_ = std::move(days);
    Listenable::notifyListeners();  // marks only: the values and their ranges stand
}

// ---- rebuilding ---------------------------------------------------------------------------

void RevealDataSource::rebuildAll() {
    axisBase_ = baseOf(bars_);
    // The aggregator must know the period and the merging rule before it is fed, and the resets
    // below make refreshFrom(0) count and compute every row afresh. Callers notify the listeners
    // themselves.
    agg_.reset(period_, !extraMetric_ || extraMetric_->additive());
    agg_.feed(warmup_, bars_);
    warmupCount_ = 0;
    trends_.clear();
    indicators_.clear();
    refreshFrom(0);
}

void RevealDataSource::refreshFrom(std::size_t row) {
    const auto& rows = view();
    const auto& spans = agg_.spans();
    const std::size_t n = rows.size();
    // This counts raw bars, whereas warmupCount_ counts rows of the current period.
    const int w = static_cast<int>(warmup_.size());

    // Only rows from `row` on are new or changed; a row that straddles the border counts
    // as revealed, and counting stops at the first one that reaches past the warm-up.
    if (static_cast<std::size_t>(warmupCount_) >= row) {
        // All rows before `row` are known to be warm-up here, so counting can resume at `row`.
        // With 7 warm-up bars and rows spanning 0 to 4 and 5 to 9, only the first ends before bar
        // 7, and the count is 1.
        std::size_t count = row;
        while (count < n && spans[count].last < w) ++count;
        warmupCount_ = static_cast<int>(count);
    }

    // Trends from the changed row on are dropped, since a merged row that grew may have a new
    // close.
    trends_.resize(std::min(trends_.size(), row));
    for (std::size_t r = trends_.size(); r < n; ++r) {
        const KlineBar& b = rows[r];
        VtBarTrend t = VtBarTrend::flat;
        if (b.close > b.open) {
            t = VtBarTrend::up;
        } else if (b.close < b.open) {
            t = VtBarTrend::down;
        } else if (r > 0) {
            // A bar that closes where it opened takes its direction from the previous close: 10 to
            // 10 after a close of 9.8 is up. The first row has nothing to compare with and stays
            // flat.
            const double previous = rows[r - 1].close;
            t = b.close > previous ? VtBarTrend::up : b.close < previous ? VtBarTrend::down : VtBarTrend::flat;
        }
        trends_.push_back(t);
    }

    // A merged last row may still grow, so the indicators keep a checkpoint just before
    // it; replacing it goes back there instead of starting over.
    std::size_t from = row;
    if (indicators_.size() > from) {
        // With 30 merged rows the checkpoint holds 29; when the last row grows, `row` is 29 as
        // well, so one rollback and one push are enough. Any other change inside the computed rows
        // restarts from zero.
        if (indicators_.hasCheckpoint() && indicators_.checkpointSize() == from) {
            indicators_.rollback();
        } else {
            indicators_.clear();
            from = 0;
        }
    }
    // If the indicators are behind `row`, the missing rows are pushed as well, so their output
    // stays aligned with the rows.
    from = std::min(from, indicators_.size());
    // This also covers an empty view, where n - 1 below would wrap around.
    if (from >= n) return;
    const bool keepCheckpoint = agg_.merges();
    // When rows merge, the last one is left out of the bulk pass so that the loop can set a
    // checkpoint before pushing it.
    const std::size_t bulkEnd = keepCheckpoint ? n - 1 : n;
    if (from == 0 && bulkEnd > 0) {
        Series h(bulkEnd), l(bulkEnd), c(bulkEnd), v(bulkEnd);
        for (std::size_t r = 0; r < bulkEnd; ++r) {
            h[r] = rows[r].high;
            l[r] = rows[r].low;
            c[r] = rows[r].close;
            v[r] = rows[r].volume;
        }
        indicators_.compute(h, l, c, v, warmupCount_);
        from = bulkEnd;
    }
    for (std::size_t r = from; r < n; ++r) {
        if (keepCheckpoint && r == n - 1) indicators_.checkpoint();
        const KlineBar& b = rows[r];
        // The last argument is true for rows past the warm-up, so warmupCount_ has to be settled
        // before this point.
        indicators_.push(b.high, b.low, b.close, b.volume, static_cast<int>(r) >= warmupCount_);
    }
}

void RevealDataSource::rebuildLabels() {
    const VtIndicatorParams& p = indicators_.params();
    const auto label = [this](int series, const QString& text) { properties_[static_cast<std::size_t>(series)].label = text; };
    // These texts do not depend on the parameters; the labels with a period in them are set
    // further down.
    static const std::array<std::pair<int, const char*>, 15> fixed{{
        {kSeriesVolume, "量"},
        {kSeriesVolumeUp, "量涨"},
        {kSeriesVolumeDown, "量跌"},
        {kSeriesBollUpper, "上轨"},
        {kSeriesBollMiddle, "中轨"},
        {kSeriesBollLower, "下轨"},
        {kSeriesMacdDif, "DIF"},
        {kSeriesMacdDea, "DEA"},
        {kSeriesMacdHistUp, "柱"},
        {kSeriesMacdHistDown, "柱"},
        {kSeriesSarUp, "SAR"},
        {kSeriesSarDown, "SAR"},
        {kSeriesBench, "大盘"},
        {kSeriesAverage, "均价"},
        {kSeriesVolumeFlat, "量平"},
    }};
    for (const auto& [series, text] : fixed) label(series, QString::fromUtf8(text));
    label(kSeriesK, QStringLiteral("K"));
    label(kSeriesD, QStringLiteral("D"));
    label(kSeriesJ, QStringLiteral("J"));
    static const std::array<const char*, 4> ohlc{"开", "高", "低", "收"};
    // Needs open, high, low and close to be consecutive series in this order.
    for (int i = 0; i < 4; ++i) label(kSeriesOpen + i, QString::fromUtf8(ohlc[i]));
    // Candle groups: the key's last letter says which price.
    for (int s = kSeriesCandleUpOpen; s < kSeriesVolumeFlat; ++s) {
        const char last = kVtSeriesKeys[s][2];
        label(s, QString::fromUtf8(ohlc[last == 'o' ? 0 : last == 'h' ? 1 : last == 'l' ? 2 : 3]));
    }
    const auto named = [](const char* name, int period) { return QLatin1String(name) + QString::number(period); };
    for (int k = 0; k < 3; ++k) {
        // The series names carry fixed numbers but the label shows the actual period: with ma[0] =
        // 7, kSeriesMa5 is labelled "MA7".
        label(kSeriesMa5 + k, named("MA", p.ma[k]));
        label(kSeriesEma5 + k, named("EMA", p.ema[k]));
        label(kSeriesBias6 + k, named("BIAS", p.bias[k]));
    }
    label(kSeriesRsi6, named("RSI", p.rsi[0]));
    label(kSeriesRsi12, named("RSI", p.rsi[1]));
    label(kSeriesAtr, named("ATR", p.atr));
    label(kSeriesCci, named("CCI", p.cci));
    label(kSeriesWr, named("WR", p.wr));
    label(kSeriesExtra, extraMetric_ ? extraMetric_->label : QStringLiteral("第三个数"));

    for (int s = 0; s < kSeriesCount; ++s) {
        // Two decimals unless listed below; the extra metric brings its own precision.
        int dp = 2;
        switch (s) {
        case kSeriesVolume:
        case kSeriesVolumeUp:
        case kSeriesVolumeDown:
        case kSeriesVolumeFlat: dp = 0; break;
        case kSeriesMacdDif:
        case kSeriesMacdDea:
        case kSeriesMacdHistUp:
        case kSeriesMacdHistDown:
        case kSeriesAtr: dp = 3; break;
        case kSeriesK:
        case kSeriesD:
        case kSeriesJ:
        case kSeriesRsi6:
        case kSeriesRsi12:
        case kSeriesCci:
        case kSeriesWr: dp = 1; break;
        case kSeriesExtra: dp = extraMetric_ ? extraMetric_->precision : 2; break;
        default: break;
        }
        properties_[static_cast<std::size_t>(s)].decimals = dp;
    }
}

// ---- rows ---------------------------------------------------------------------------------

double RevealDataSource::storedValue(int series, int row) const {
    // Everything that cannot be looked up gives NaN, and this check also protects the indexing
    // below.
    if (row < 0 || row >= rowCount() || series < 0 || series >= kSeriesCount) return kNaN;
    const auto r = static_cast<std::size_t>(row);
    const KlineBar& b = view()[r];
    const auto& o = indicators_.out();
    const VtBarTrend trend = trends_[r];
    switch (series) {
    case kSeriesOpen: return b.open;
    case kSeriesHigh: return b.high;
    case kSeriesLow: return b.low;
    case kSeriesClose: return b.close;
    case kSeriesVolume: return b.volume;
    // Rows of another trend give 0 rather than NaN, so the three volume series add up to the full
    // volume.
    case kSeriesVolumeUp: return trend == VtBarTrend::up ? b.volume : 0;
    case kSeriesVolumeDown: return trend == VtBarTrend::down ? b.volume : 0;
    case kSeriesVolumeFlat: return trend == VtBarTrend::flat ? b.volume : 0;
    case kSeriesMa5:
    case kSeriesMa10:
    case kSeriesMa20: return o.ma[series - kSeriesMa5][r];
    case kSeriesBollUpper: return o.bollUpper[r];
    case kSeriesBollMiddle: return o.bollMiddle[r];
    case kSeriesBollLower: return o.bollLower[r];
    case kSeriesMacdDif: return o.dif[r];
    case kSeriesMacdDea: return o.dea[r];
    case kSeriesMacdHistUp: {
        const double h = o.hist[r];
        // NaN is passed on, so a gap in the histogram stays a gap and does not turn into a zero
        // bar.
        return std::isnan(h) || h > 0 ? h : 0;
    }
    case kSeriesMacdHistDown: {
        const double h = o.hist[r];
        return std::isnan(h) || h < 0 ? h : 0;
    }
    case kSeriesK: return o.k[r];
    case kSeriesD: return o.d[r];
    case kSeriesJ: return o.j[r];
    case kSeriesRsi6:
    case kSeriesRsi12: return o.rsi[series - kSeriesRsi6][r];
    case kSeriesEma5:
    case kSeriesEma10:
    case kSeriesEma20: return o.ema[series - kSeriesEma5][r];
    // One line is split into two series by direction; on each row the one that does not apply is
    // NaN.
    case kSeriesSarUp: return o.sarRising[r] ? o.sar[r] : kNaN;
    case kSeriesSarDown: return o.sarRising[r] ? kNaN : o.sar[r];
    case kSeriesAtr: return o.atr[r];
    case kSeriesCci: return o.cci[r];
    case kSeriesBias6:
    case kSeriesBias12:
    case kSeriesBias24: return o.bias[series - kSeriesBias6][r];
    case kSeriesWr: return o.wr[r];
    // The benchmark is scaled to the price axis by the first revealed close: 1.02 with a base of
    // 50 is drawn at 51.
    case kSeriesBench: return b.benchmark && axisBase_ > 0 ? *b.benchmark * axisBase_ : kNaN;
    case kSeriesExtra: return b.extra ? *b.extra : kNaN;
    case kSeriesAverage: return o.avg[r];
    default: break;
    }
    // The candle groups end up here; each group of four is ordered open, high, low, close, so the
    // remainder picks the price.
    switch ((series - kSeriesCandleUpOpen) % 4) {
    case 0: return b.open;
    case 1: return b.high;
    case 2: return b.low;
    default: return b.close;
    }
}

double RevealDataSource::seriesValue(int column, int row) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= kSeriesCount) return kNaN;
    // One candle graph per trend: each row is drawn by exactly one of them.
    if (isCandleSeries(column) && trends_[static_cast<std::size_t>(row)] != candleTrend(column)) return kNaN;
    return storedValue(column, row);
}

std::optional<int> RevealDataSource::pointValue(int row) const {
    if (row < 0 || row >= rowCount()) return std::nullopt;
    return view()[static_cast<std::size_t>(row)].index;
}

std::array<double, kSeriesCount> RevealDataSource::rowValues(int row) const {
    std::array<double, kSeriesCount> values;
    // Reads storedValue, not seriesValue, so the candle columns of all three trends are filled
    // whatever the row's own trend is.
    for (int s = 0; s < kSeriesCount; ++s) values[s] = storedValue(s, row);
    return values;
}

int RevealDataSource::indexOfKey(const QString& key) const {
    return seriesIndex(key);
}

int RevealDataSource::seriesIndex(const QString& key) {
    // Built on the first call and shared by all sources, as the keys are the same for each of
    // them.
    static const std::unordered_map<QString, int> index = [] {
        std::unordered_map<QString, int> m;
        for (int s = 0; s < kSeriesCount; ++s) m.emplace(QString::fromLatin1(kVtSeriesKeys[s]), s);
        return m;
    }();
    const auto it = index.find(key);
    return it == index.end() ? -1 : it->second;
}

// ---- queries ------------------------------------------------------------------------------

const KlineBar* RevealDataSource::barAtRow(int row) const {
    // The pointer leads into the current rows, so it must not be kept across a change of the bars,
    // the period or the warm-up.
    return row >= 0 && row < rowCount() ? &view()[static_cast<std::size_t>(row)] : nullptr;
}

VtBarTrend RevealDataSource::trendAt(int row) const {
    return row >= 0 && row < rowCount() ? trends_[static_cast<std::size_t>(row)] : VtBarTrend::flat;
}

std::optional<RowSpan> RevealDataSource::spanOfRow(int row) const {
    if (row < 0 || row >= rowCount()) return std::nullopt;
    return spans()[static_cast<std::size_t>(row)];
}

int RevealDataSource::viewRowOfBarIndex(int barIndex) const {
    const auto& map = rawToRow();
    if (map.empty()) return 0;
    // `barIndex` counts from the first revealed bar and warm-up bars have negative numbers. With
    // 20 warm-up bars, 3 becomes raw bar 23 and -5 becomes 15; anything outside is clamped to the
    // first or last bar. The sum is taken in long long so that it cannot overflow.
    const long long raw = std::clamp<long long>(static_cast<long long>(barIndex) + static_cast<long long>(warmup_.size()),
                                                0, static_cast<long long>(map.size()) - 1);
    return map[static_cast<std::size_t>(raw)];
}

std::optional<VtExtent> RevealDataSource::extentOf(int from, int to) const {
    // The range is cut to the existing rows, and the first and last close below belong to the cut
    // range.
    from = std::max(from, 0);
    to = std::min(to, rowCount() - 1);
    if (rowCount() == 0 || to < from) return std::nullopt;
    VtExtent e;
    e.hi = -std::numeric_limits<double>::infinity();
    e.lo = std::numeric_limits<double>::infinity();
    const auto& rows = view();
    for (int r = from; r <= to; ++r) {
        const KlineBar& b = rows[static_cast<std::size_t>(r)];
        // The strict comparison keeps the earliest row when a high repeats, and skips NaN.
        if (b.high > e.hi) {
            e.hi = b.high;
            e.hiRow = r;
        }
        if (b.low < e.lo) {
            e.lo = b.low;
            e.loRow = r;
        }
    }
    // Holds only when the highs or the lows gave no usable number, so the starting infinities do
    // not get out.
    if (e.hi < e.lo) return std::nullopt;
    e.firstClose = rows[static_cast<std::size_t>(from)].close;
    e.lastClose = rows[static_cast<std::size_t>(to)].close;
    return e;
}

std::vector<int> RevealDataSource::minuteDayRows() const {
    std::vector<int> out;
    if (!minuteDays_ || minuteDays_->empty() || period_ != VtPeriod::day || rawToRow().empty()) return out;
    const auto& map = rawToRow();
    const long long w = static_cast<long long>(warmup_.size());
    for (std::size_t i = 0; i < minuteDays_->size(); ++i) {
        if (!(*minuteDays_)[i]) continue;
        // Days past the last bar are clamped onto it, so several days can share a row; the
        // duplicates are removed below.
        const long long raw = std::clamp<long long>(static_cast<long long>(i) + w, 0, static_cast<long long>(map.size()) - 1);
        const int row = map[static_cast<std::size_t>(raw)];
        if (row >= 0 && row < rowCount()) out.push_back(row);
    }
    // Sorting puts duplicates side by side for unique, and addMinuteDayDots relies on ascending
    // rows to stop early.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Dots mark which days have minute data, so they only help when some do and some do not.
bool RevealDataSource::minuteDotsVisible() const {
    if (period_ != VtPeriod::day || !minuteDays_) return false;
    const auto& d = *minuteDays_;
    // An empty list contains neither value, so it shows no dots.
    return std::find(d.begin(), d.end(), true) != d.end() && std::find(d.begin(), d.end(), false) != d.end();
}

QString RevealDataSource::dailyLabelOfRow(int row) const {
    // Counts rows from the end of the warm-up: with 20 warm-up bars, row 20 is "#1" and earlier
    // rows have an empty label.
    return formatPoint(row - static_cast<int>(warmup_.size()));
}

QString RevealDataSource::pointLabelAt(int row) const {
    return formatPoint(row, pointValue(row));
}

QString RevealDataSource::formatPoint(int point, std::optional<int> value) {
    // A given value takes precedence over the point. Numbers are shown from one, so index 0 reads
    // "#1", and long long keeps n + 1 from overflowing at the largest int.
    const long long n = value ? *value : point;
    if (n < 0) return {};
    return QLatin1Char('#') + QString::number(n + 1);
}

}  // namespace vt
