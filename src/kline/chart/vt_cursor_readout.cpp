/*
 * Turns one row of a chart's data source into what the user reads: bar values, coloured legend
 * entries, pane lines and their texts. readoutRow() picks the row for the controller getters,
 * directly or through a helper, so they agree on it. Values are then read by series, with NaN for
 * a missing one, and become text in VtLegendEntry::text() or the formatting functions.
 * paneReadoutRows() builds on readout() and subEntries(), the latter shared with the legend. The
 * getters keep no result, so a later call follows the controller's current state.
 */
#include "kline/chart/vt_cursor_readout.h"

#include "core/format/number_text.h"
#include "kline/chart/chart_controller.h"
#include "kline/chart/reveal_source.h"

#include <algorithm>

namespace vt {
namespace {

// Every read of the data source goes through these, so the readouts see one rule:
// a value the row lacks is NaN.
double valueOf(const RevealDataSource& s, VtSeries series, int row) { return s.storedValue(series, row); }

// The series value is the index into the properties, so these must be stored in VtSeries order.
QString labelOf(const RevealDataSource& s, VtSeries series) {
    return s.seriesProperties()[static_cast<size_t>(series)].label;
}

// Rejects infinities along with NaN, so that no ratio is built on either.
bool isNum(double v) { return std::isfinite(v); }

// The hovered row, else the last; -1 without rows.
int readoutRow(const VtChartController& c) {
    const int last = c.revealedRows() - 1;
    // The empty case must leave first, since clamp needs an upper bound of at least 0. With 20
    // rows, a hover row of 25 reads row 19.
    if (last < 0) return -1;
    return std::clamp(c.hoverRow().value_or(last), 0, last);
}

struct SeriesEntry {
    VtSeries series;
    std::optional<int> digits;
    const char* label = nullptr;  // none: the series' own label, which follows the periods
};

// An overriding label is decoded as Latin-1, so it has to be plain ASCII; Chinese labels must be
// built without this function.
VtLegendEntry entryOf(const RevealDataSource& s, const VtPalette& t, int row, const SeriesEntry& e) {
    return {e.label ? QString::fromLatin1(e.label) : labelOf(s, e.series), valueOf(s, e.series, row),
            vtSeriesColor(t, e.series), QString(), e.digits};
}

// Gives an empty list without rows. The legend and the pane lines both come through here, so their
// labels and decimals match.
std::vector<VtLegendEntry> subEntries(const VtChartController& c, const VtPalette& t, VtSubIndicator sub) {
    const int row = readoutRow(c);
    if (row < 0) return {};
    const RevealDataSource& s = c.source();
    std::vector<SeriesEntry> series;
    switch (sub) {
    case VtSubIndicator::macd: series = {{kSeriesMacdDif, 3, "DIF"}, {kSeriesMacdDea, 3, "DEA"}}; break;
    case VtSubIndicator::kdj: series = {{kSeriesK, 1, "K"}, {kSeriesD, 1, "D"}, {kSeriesJ, 1, "J"}}; break;
    case VtSubIndicator::rsi: series = {{kSeriesRsi6, 1}, {kSeriesRsi12, 1}}; break;
    case VtSubIndicator::atr: series = {{kSeriesAtr, 3}}; break;
    case VtSubIndicator::cci: series = {{kSeriesCci, 1}}; break;
    case VtSubIndicator::bias:
        // Without digits the decimals follow each value by the price rule, unlike the fixed 1 or 3
        // of the other indicators.
        series = {{kSeriesBias6, std::nullopt}, {kSeriesBias12, std::nullopt}, {kSeriesBias24, std::nullopt}};
        break;
    case VtSubIndicator::wr: series = {{kSeriesWr, 1}}; break;
    case VtSubIndicator::extra:
    case VtSubIndicator::none: break;
    }
    std::vector<VtLegendEntry> out;
    out.reserve(series.size());
    for (const auto& e : series) out.push_back(entryOf(s, t, row, e));
    return out;
}

}  // namespace

// The suffix is dropped for a missing value, so a percentage entry shows a bare dash.
QString VtLegendEntry::text() const {
    if (std::isnan(value)) return fmt::dash();
    return fmt::fixed(value, digits ? *digits : vtPriceDigits(value)) + suffix;
}

// Thresholds are tested from the largest down: 250,000,000 gives 2.50亿 and 25,000 gives 2.5万.
// Infinities give the dash too.
QString vtVolumeText(double x) {
    if (!std::isfinite(x)) return fmt::dash();
    if (x >= 100000000) return fmt::fixed(x / 100000000, 2) + QStringLiteral("亿");
    if (x >= 10000) return fmt::fixed(x / 10000, 1) + QStringLiteral("万");
    return fmt::fixed(x, 0);
}

// Negative numbers bring their own sign, so just the plus is added; zero takes it as well and
// reads +0.00%.
QString vtChangePctText(double pct) {
    return (pct >= 0 ? QStringLiteral("+") : QString()) + fmt::fixed(pct, 2) + QStringLiteral("%");
}

// In a 600 x 200 pane with the pointer at (400, 50) and a box 100 high, x = 412 passes 372 and
// flips to 400 - 8 - 148 = 244, while y = 62 stays below 124 and is kept.
QPointF vtCursorReadoutRect(QPointF p, QSizeF size, double h) {
    const double w = kVtReadoutWidth;
    double x = p.x() + 12;
    if (x > 0.62 * size.width()) x = p.x() - 8 - w;
    // The inner max keeps clamp's bounds in order when the pane is narrower than the box; the box
    // then starts at 0 and runs over the right edge.
    x = std::clamp(x, 0.0, std::max(size.width() - w, 0.0));
    double y = p.y() + 12;
    if (y > 0.62 * size.height()) y = p.y() - 8 - h;
    y = std::clamp(y, 0.0, std::max(size.height() - h, 0.0));
    return {x, y};
}

std::optional<VtSubIndicator> vtSubOfPanel(const QString& paneId) {
    const auto pane = vtPaneOf(paneId);
    // The extra pane reads its bar's metric, not indicator lines.
    if (!pane || *pane == VtPane::extra) return std::nullopt;
    return vtSubOfPane(*pane);
}

// ---- controller getters ------------------------------------------------------------

std::optional<VtBarReadout> VtChartController::readout() const {
    const int r = readoutRow(*this);
    if (r < 0) return std::nullopt;
    const RevealDataSource& s = source();
    VtBarReadout out;
    out.row = r;
    out.open = valueOf(s, kSeriesOpen, r);
    out.high = valueOf(s, kSeriesHigh, r);
    out.low = valueOf(s, kSeriesLow, r);
    out.close = valueOf(s, kSeriesClose, r);
    out.volume = valueOf(s, kSeriesVolume, r);
    // Row 0 has nothing to compare with, and a previous close of 0 or below leaves the change
    // empty. From 10 to 10.25 the result is 2.5.
    if (r >= 1) {
        const double prev = valueOf(s, kSeriesClose, r - 1);
        if (isNum(prev) && prev > 0 && isNum(out.close)) out.changePct = (out.close / prev - 1) * 100;
    }
    if (r >= 5 && isNum(out.volume)) {
        double sum = 0;
        bool all = true;
        // Takes rows r - 5 to r - 1, without the current one. A missing volume ends the loop and
        // drops the ratio. Five rows of 100 before a volume of 150 give 1.5.
        for (int i = r - 5; i < r && all; ++i) {
            const double v = valueOf(s, kSeriesVolume, i);
            all = isNum(v);
            sum += v;
        }
        if (all && sum > 0) out.volumeRatio = out.volume / (sum / 5);
    }
    out.isWarmup = r < s.warmupCount();
    if (const auto bar = s.barAtRow(r)) out.extra = bar->extra;
    const auto minuteRows = s.minuteDayRows();
    // binary_search relies on the rows being in ascending order.
    out.hasIntraday = std::binary_search(minuteRows.begin(), minuteRows.end(), r);
    // A negative index gets no number; index 0 becomes bar 1.
    if (const auto point = s.pointValue(r); point && *point >= 0) out.barNumber = *point + 1;
    return out;
}

std::vector<VtLegendEntry> VtChartController::legendEntries(const VtPalette& t) const {
    const int r = readoutRow(*this);
    if (r < 0) return {};
    const RevealDataSource& s = source();
    std::vector<VtLegendEntry> out;
    const std::set<VtOverlay>& overlays = settings_.overlays;
    auto add = [&](std::initializer_list<SeriesEntry> series) {
        for (const auto& e : series) out.push_back(entryOf(s, t, r, e));
    };
    if (overlays.count(VtOverlay::ma)) add({{kSeriesMa5, {}}, {kSeriesMa10, {}}, {kSeriesMa20, {}}});
    if (overlays.count(VtOverlay::ema)) add({{kSeriesEma5, {}}, {kSeriesEma10, {}}, {kSeriesEma20, {}}});
    if (overlays.count(VtOverlay::boll)) {
        // These labels are UTF-8, which entryOf() would misread, so the entries are built
        // directly.
        const std::pair<const char*, VtSeries> bands[] = {
            {"上轨", kSeriesBollUpper}, {"中轨", kSeriesBollMiddle}, {"下轨", kSeriesBollLower}};
        for (const auto& [label, series] : bands)
            out.push_back({QString::fromUtf8(label), valueOf(s, series, r), vtSeriesColor(t, series), {}, {}});
    }
    if (overlays.count(VtOverlay::benchmark)) {
        const double bench = valueOf(s, kSeriesBench, r);
        const double close = valueOf(s, kSeriesClose, r);
        // The close against the benchmark in percent: 12 against 10 gives 20. Just the divisor is
        // checked, because a missing close carries through as NaN and shows as a dash.
        const double v = isNum(bench) && bench > 0 ? (close / bench - 1) * 100 : NAN;
        out.push_back({QStringLiteral("对大盘"), v, vtSeriesColor(t, kSeriesBench), QStringLiteral("%"), 2});
    }
    if (overlays.count(VtOverlay::sar)) {
        const double up = valueOf(s, kSeriesSarUp, r);
        // SAR is spread over two series; the up series wins when it has a value in this row and
        // decides the colour too. With neither present, the entry is a dash in the down colour.
        const bool rising = isNum(up);
        out.push_back({QStringLiteral("SAR"), rising ? up : valueOf(s, kSeriesSarDown, r),
                       vtSeriesColor(t, rising ? kSeriesSarUp : kSeriesSarDown), {}, {}});
    }
    for (VtSubIndicator sub : effectiveSubs()) {
        auto more = subEntries(*this, t, sub);
        out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return out;
}

std::optional<std::vector<VtPaneReadoutLine>> VtChartController::paneReadoutRows(const QString& paneId,
                                                                                 const VtPalette& t) const {
    const auto r = readout();
    if (!r) return std::nullopt;
    const auto pane = vtPaneOf(paneId);
    // An unknown id leaves pane empty, and an empty optional compares unequal to a pane, so such
    // ids fall through to the last nullopt.
    if (pane == VtPane::volume) {
        std::vector<VtPaneReadoutLine> lines{{t.text, QStringLiteral("量"), vtVolumeText(r->volume)}};
        if (r->volumeRatio)
            lines.push_back({*r->volumeRatio >= 1 ? t.up : t.text, QStringLiteral("量比"), fmt::fixed(*r->volumeRatio, 2)});
        return lines;
    }
    if (pane == VtPane::extra) {
        const std::optional<VtExtraMetric>& metric = settings_.extraMetric;
        if (!metric || !r->extra) return std::nullopt;
        return std::vector<VtPaneReadoutLine>{
            {t.text, metric->label, fmt::fixed(*r->extra, metric->precision) + metric->unit}};
    }
    const auto sub = pane ? vtSubOfPane(*pane) : std::nullopt;
    if (!sub) return std::nullopt;
    std::vector<VtPaneReadoutLine> lines;
    for (const VtLegendEntry& e : subEntries(*this, t, *sub)) lines.push_back({e.color, e.label, e.text()});
    return lines;
}

}  // namespace vt
