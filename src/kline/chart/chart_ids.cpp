/*
 * Turns series and pane enum values into the string keys and ids the chart uses, and pane ids back
 * into panes. One table holds each pane's id, name and sub indicator. Key and id strings are built
 * once, on first use, and handed out by reference.
 */
#include "kline/chart/chart_ids.h"

namespace vt {
namespace {

struct PaneRow {
    VtPane pane;
    const char* id;
    const char* name;
    std::optional<VtSubIndicator> sub;
};

// Rows must stand in VtPane order, since rowOf and vtPaneId index by enum value: VtPane::kdj is 2,
// so it takes the third row, "p-kdj". Only vtPaneOf reads the pane field.
const PaneRow kPanes[] = {
    {VtPane::price, "p-price", "price", std::nullopt},
    {VtPane::macd, "p-macd", "macd", VtSubIndicator::macd},
    {VtPane::kdj, "p-kdj", "kdj", VtSubIndicator::kdj},
    {VtPane::rsi, "p-rsi", "rsi", VtSubIndicator::rsi},
    {VtPane::atr, "p-atr", "atr", VtSubIndicator::atr},
    {VtPane::cci, "p-cci", "cci", VtSubIndicator::cci},
    {VtPane::bias, "p-bias", "bias", VtSubIndicator::bias},
    {VtPane::wr, "p-wr", "wr", VtSubIndicator::wr},
    {VtPane::extra, "p-extra", "extra", VtSubIndicator::extra},
    {VtPane::volume, "p-vol", "volume", std::nullopt},
};

const PaneRow& rowOf(VtPane pane) { return kPanes[static_cast<int>(pane)]; }

}  // namespace

const QString& vtSeriesKey(VtSeries series) {
    static const auto keys = [] {
        std::array<QString, kSeriesCount> out;
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = QLatin1String(kVtSeriesKeys[i]);
        return out;
    }();
    return keys[static_cast<std::size_t>(series)];
}

// The caller's order is kept, so {kSeriesHigh, kSeriesLow} gives "h", "l".
std::shared_ptr<std::vector<QString>> vtSeriesKeys(std::initializer_list<VtSeries> series) {
    auto out = std::make_shared<std::vector<QString>>();
    out->reserve(series.size());
    for (VtSeries s : series) out->push_back(vtSeriesKey(s));
    return out;
}

const QString& vtPaneId(VtPane pane) {
    static const auto ids = [] {
        std::array<QString, std::size(kPanes)> out;
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = QLatin1String(kPanes[i].id);
        return out;
    }();
    return ids[static_cast<std::size_t>(pane)];
}

QString vtPaneName(VtPane pane) { return QLatin1String(rowOf(pane).name); }

// An id that matches no row, the empty one included, gives nullopt.
std::optional<VtPane> vtPaneOf(const QString& id) {
    for (const PaneRow& row : kPanes)
        if (id == QLatin1String(row.id)) return row.pane;
    return std::nullopt;
}

std::optional<VtSubIndicator> vtSubOfPane(VtPane pane) { return rowOf(pane).sub; }

}  // namespace vt
