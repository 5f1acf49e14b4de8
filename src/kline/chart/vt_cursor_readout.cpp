#include "kline/chart/vt_cursor_readout.h"

#include "core/format/number_text.h"
#include "kline/chart/chart_controller.h"
#include "kline/chart/reveal_source.h"

#include <algorithm>

namespace vt {
namespace {

// Every read of the data source goes through these, so the readouts see one rule:
// a value the row lacks is NaN.
double valueOf(const RevealDataSource& s, const QString& key, int row) { return s.storedValue(s.indexOfKey(key), row); }

QString labelOf(const RevealDataSource& s, const QString& key) {
    const int i = s.indexOfKey(key);
    return i < 0 ? key : s.seriesProperties()[static_cast<size_t>(i)].label;
}

bool isNum(double v) { return std::isfinite(v); }

QColor rgb(quint32 v) { return QColor::fromRgb(v); }

// The hovered row, else the last; -1 without rows.
int readoutRow(const VtChartController& c) {
    const int last = c.revealedRows() - 1;
    if (last < 0) return -1;
    return std::clamp(c.hoverRow.value_or(last), 0, last);
}

struct SeriesEntry {
    const char* key;
    quint32 color;
    std::optional<int> digits;
    const char* label = nullptr;  // none: the series' own label, which follows the periods
};

VtLegendEntry entryOf(const RevealDataSource& s, int row, const SeriesEntry& e) {
    const QString key = QString::fromLatin1(e.key);
    return {e.label ? QString::fromLatin1(e.label) : labelOf(s, key), valueOf(s, key, row), rgb(e.color), QString(),
            e.digits};
}

std::vector<VtLegendEntry> subEntries(const VtChartController& c, VtSubIndicator sub) {
    const int row = readoutRow(c);
    if (row < 0) return {};
    const RevealDataSource& s = c.source();
    std::vector<SeriesEntry> series;
    switch (sub) {
    case VtSubIndicator::macd: series = {{"mdif", 0x4A9EFF, 3, "DIF"}, {"mdea", 0xE0A33D, 3, "DEA"}}; break;
    case VtSubIndicator::kdj:
        series = {{"k", 0x4A9EFF, 1, "K"}, {"d", 0xE0A33D, 1, "D"}, {"j", 0xB07AE8, 1, "J"}};
        break;
    case VtSubIndicator::rsi: series = {{"r6", 0x4A9EFF, 1}, {"r12", 0xE0A33D, 1}}; break;
    case VtSubIndicator::atr: series = {{"atr", 0x7FB0E0, 3}}; break;
    case VtSubIndicator::cci: series = {{"cci", 0xC9A227, 1}}; break;
    case VtSubIndicator::bias:
        series = {{"b6", 0x4A9EFF, std::nullopt}, {"b12", 0xE0A33D, std::nullopt}, {"b24", 0xB07AE8, std::nullopt}};
        break;
    case VtSubIndicator::wr: series = {{"wr", 0xB07AE8, 1}}; break;
    case VtSubIndicator::extra:
    case VtSubIndicator::none: break;
    }
    std::vector<VtLegendEntry> out;
    out.reserve(series.size());
    for (const auto& e : series) out.push_back(entryOf(s, row, e));
    return out;
}

}  // namespace

QString VtLegendEntry::text() const {
    if (std::isnan(value)) return fmt::dash();
    return fmt::fixed(value, digits ? *digits : vtPriceDigits(value)) + suffix;
}

QString vtVolumeText(double x) {
    if (!std::isfinite(x)) return fmt::dash();
    if (x >= 100000000) return fmt::fixed(x / 100000000, 2) + QStringLiteral("亿");
    if (x >= 10000) return fmt::fixed(x / 10000, 1) + QStringLiteral("万");
    return fmt::fixed(x, 0);
}

QString vtChangePctText(double pct) {
    return (pct >= 0 ? QStringLiteral("+") : QString()) + fmt::fixed(pct, 2) + QStringLiteral("%");
}

QPointF vtCursorReadoutRect(QPointF p, QSizeF size, double h) {
    const double w = kVtReadoutWidth;
    double x = p.x() + 12;
    if (x > 0.62 * size.width()) x = p.x() - 8 - w;
    x = std::clamp(x, 0.0, std::max(size.width() - w, 0.0));
    double y = p.y() + 12;
    if (y > 0.62 * size.height()) y = p.y() - 8 - h;
    y = std::clamp(y, 0.0, std::max(size.height() - h, 0.0));
    return {x, y};
}

std::optional<VtSubIndicator> vtSubOfPanel(const QString& paneId) {
    static const std::pair<const char*, VtSubIndicator> kPanes[] = {
        {"p-macd", VtSubIndicator::macd}, {"p-kdj", VtSubIndicator::kdj}, {"p-rsi", VtSubIndicator::rsi},
        {"p-atr", VtSubIndicator::atr},   {"p-cci", VtSubIndicator::cci}, {"p-bias", VtSubIndicator::bias},
        {"p-wr", VtSubIndicator::wr},
    };
    for (const auto& [id, sub] : kPanes)
        if (paneId == QLatin1String(id)) return sub;
    return std::nullopt;
}

// ---- controller getters ------------------------------------------------------------

std::optional<VtBarReadout> VtChartController::readout() const {
    const int r = readoutRow(*this);
    if (r < 0) return std::nullopt;
    const RevealDataSource& s = source();
    VtBarReadout out;
    out.row = r;
    out.open = valueOf(s, QStringLiteral("o"), r);
    out.high = valueOf(s, QStringLiteral("h"), r);
    out.low = valueOf(s, QStringLiteral("l"), r);
    out.close = valueOf(s, QStringLiteral("c"), r);
    out.volume = valueOf(s, QStringLiteral("v"), r);
    if (r >= 1) {
        const double prev = valueOf(s, QStringLiteral("c"), r - 1);
        if (isNum(prev) && prev > 0 && isNum(out.close)) out.changePct = (out.close / prev - 1) * 100;
    }
    if (r >= 5 && isNum(out.volume)) {
        double sum = 0;
        bool all = true;
        for (int i = r - 5; i < r && all; ++i) {
            const double v = valueOf(s, QStringLiteral("v"), i);
            all = isNum(v);
            sum += v;
        }
        if (all && sum > 0) out.volumeRatio = out.volume / (sum / 5);
    }
    out.isWarmup = r < s.warmupCount();
    if (const auto bar = s.barAtRow(r)) out.extra = bar->extra;
    const auto minuteRows = s.minuteDayRows();
    out.hasIntraday = std::binary_search(minuteRows.begin(), minuteRows.end(), r);
    if (const auto point = s.pointValue(r); point && *point >= 0) out.barNumber = *point + 1;
    return out;
}

std::vector<VtLegendEntry> VtChartController::legendEntries(const VtPalette& t) const {
    const int r = readoutRow(*this);
    if (r < 0) return {};
    const RevealDataSource& s = source();
    std::vector<VtLegendEntry> out;
    auto add = [&](std::initializer_list<SeriesEntry> series) {
        for (const auto& e : series) out.push_back(entryOf(s, r, e));
    };
    if (overlays.count(VtOverlay::ma)) add({{"ma5", 0x4A9EFF, {}}, {"ma10", 0xE0A33D, {}}, {"ma20", 0xB07AE8, {}}});
    if (overlays.count(VtOverlay::ema)) add({{"e5", 0x58C9B9, {}}, {"e10", 0xF2A65A, {}}, {"e20", 0xD96BA0, {}}});
    if (overlays.count(VtOverlay::boll)) {
        const std::pair<const char*, const char*> bands[] = {{"上轨", "bu"}, {"中轨", "bm"}, {"下轨", "bl"}};
        for (const auto& [label, key] : bands)
            out.push_back({QString::fromUtf8(label), valueOf(s, QString::fromLatin1(key), r), rgb(0x6FA8A0), {}, {}});
    }
    if (overlays.count(VtOverlay::benchmark)) {
        const double bench = valueOf(s, QStringLiteral("bench"), r);
        const double close = valueOf(s, QStringLiteral("c"), r);
        const double v = isNum(bench) && bench > 0 ? (close / bench - 1) * 100 : NAN;
        out.push_back({QStringLiteral("对大盘"), v, rgb(0x8A93A6), QStringLiteral("%"), 2});
    }
    if (overlays.count(VtOverlay::sar)) {
        const double up = valueOf(s, QStringLiteral("sru"), r);
        const bool rising = isNum(up);
        out.push_back({QStringLiteral("SAR"), rising ? up : valueOf(s, QStringLiteral("srd"), r),
                       rising ? t.up : t.down, {}, {}});
    }
    for (VtSubIndicator sub : effectiveSubs()) {
        auto more = subEntries(*this, sub);
        out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return out;
}

std::optional<std::vector<VtPaneReadoutLine>> VtChartController::paneReadoutRows(const QString& paneId,
                                                                                 const VtPalette& t) const {
    const auto r = readout();
    if (!r) return std::nullopt;
    if (paneId == QLatin1String("p-vol")) {
        std::vector<VtPaneReadoutLine> lines{{t.text, QStringLiteral("量"), vtVolumeText(r->volume)}};
        if (r->volumeRatio)
            lines.push_back({*r->volumeRatio >= 1 ? t.up : t.text, QStringLiteral("量比"), fmt::fixed(*r->volumeRatio, 2)});
        return lines;
    }
    if (paneId == QLatin1String("p-extra")) {
        if (!extraMetric || !r->extra) return std::nullopt;
        return std::vector<VtPaneReadoutLine>{
            {t.text, extraMetric->label, fmt::fixed(*r->extra, extraMetric->precision) + extraMetric->unit}};
    }
    const auto sub = vtSubOfPanel(paneId);
    if (!sub) return std::nullopt;
    std::vector<VtPaneReadoutLine> lines;
    for (const VtLegendEntry& e : subEntries(*this, *sub)) lines.push_back({e.color, e.label, e.text()});
    return lines;
}

}  // namespace vt
