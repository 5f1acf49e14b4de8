/*
 * Turns one day's minute bars into the styled readout, the chart's baseline and the places of the
 * axis labels, and decides whether a reply has enough bars to open at all. The readout is built as
 * segments of runs, then flattened with separators; its plain-text form joins those same runs, so
 * the two cannot differ. A day without bars yields no runs and no label boxes.
 */
#include "features/training/ui/intraday_texts.h"

#include "features/training/ui/chart_legend_items.h"
#include "kline/chart/chart_theme.h"
#include "kline/chart/vt_cursor_readout.h"

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

VtTextStyle labelStyle() { return VtTextStyle(12, 400, VtColor::textSubtle); }
VtTextStyle valueStyle(VtColor role = VtColor::text) { return VtTextStyle(12, 600, role).withTabular(); }

QString price(const std::optional<double>& v) { return v ? vtPrice(*v) : QStringLiteral("—"); }

// The change against the previous close, when there is one to compare with.
std::optional<double> changeOf(const IntradayView& view, double close) {
    // A previous close of 0 would divide by zero, so it counts as absent. From 10 to 10.25 gives
    // 2.5, already in percent.
    if (!view.prevClose || *view.prevClose == 0) return std::nullopt;
    return (close - *view.prevClose) / *view.prevClose * 100;
}

IntradayRun changeRun(double pct, const QString& prefix = {}) {
    // An unchanged price takes the rise colour here, not a muted one.
    return {prefix + legendPctText(pct), valueStyle(pct >= 0 ? VtColor::up : VtColor::down)};
}

}  // namespace

std::vector<IntradayRun> intradayReadout(const IntradayView& view, std::optional<int> hover) {
    std::vector<std::vector<IntradayRun>> segments;
    const auto labelled = [&](const QString& label, const QString& value) {
        segments.push_back({{label + QLatin1Char(' '), labelStyle()}, {value, valueStyle()}});
    };
    // A hover outside the bars falls through to the day summary.
    if (hover && *hover >= 0 && static_cast<std::size_t>(*hover) < view.bars.size()) {
        const IntradayBar& b = view.bars[static_cast<std::size_t>(*hover)];
        if (!b.t.isEmpty()) segments.push_back({{b.t, valueStyle()}});
        labelled(QStringLiteral("开"), price(b.o));
        labelled(QStringLiteral("高"), price(b.h));
        labelled(QStringLiteral("低"), price(b.l));
        labelled(QStringLiteral("收"), vtPrice(b.c));
        // The minute's change is measured from the view's previous close, not from the minute
        // before.
        if (const auto pct = changeOf(view, b.c)) segments.push_back({changeRun(*pct)});
        labelled(QStringLiteral("量"), vtVolumeText(b.v));
    } else if (!view.bars.empty()) {
        std::optional<double> high;
        std::optional<double> low;
        for (const IntradayBar& b : view.bars) {
            // Bars without a high are skipped; if none has one, the summary shows the dash. The
            // low works the same way.
            if (b.h) high = high ? std::max(*high, *b.h) : *b.h;
            if (b.l) low = low ? std::min(*low, *b.l) : *b.l;
        }
        const double close = view.bars.back().c;
        labelled(QStringLiteral("收"), vtPrice(close));
        if (const auto pct = changeOf(view, close)) segments.push_back({changeRun(*pct, QStringLiteral("全天 "))});
        labelled(QStringLiteral("高"), price(high));
        labelled(QStringLiteral("低"), price(low));
    }
    std::vector<IntradayRun> out;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) out.push_back({QStringLiteral(" · "), labelStyle()});
        out.insert(out.end(), segments[i].begin(), segments[i].end());
    }
    return out;
}

QString intradayReadoutText(const IntradayView& view, std::optional<int> hover) {
    QString s;
    for (const IntradayRun& r : intradayReadout(view, hover)) s += r.text;
    return s;
}

double intradayBaseline(const IntradayView& view) {
    if (view.prevClose && *view.prevClose != 0 && std::isfinite(*view.prevClose)) return *view.prevClose;
    return view.bars.empty() ? 0 : view.bars.front().c;
}

std::vector<IntradayTickBox> intradayTickBoxes(const IntradayView& view, double width) {
    std::vector<IntradayTickBox> out;
    const int n = static_cast<int>(view.bars.size());
    // A single bar would make n - 1 zero in the division below.
    if (n < 2) return out;
    for (const IntradayTick& t : view.ticks) {
        if (t.at < 0 || t.at >= n) continue;
        // The first minute lies at 0 and the last at width, each box centred on its minute, then
        // pushed inside the strip. In 400 px with 241 bars, minute 120 gives 164, while minute 240
        // gives 364 and is held at 328. The inner max keeps the upper bound from falling below 0,
        // which std::clamp does not allow.
        const double left = std::clamp(t.at * width / (n - 1) - 36, 0.0, std::max(width - 72, 0.0));
        out.push_back({left, t.label});
    }
    return out;
}

IntradayVerdict classifyIntraday(const IntradayView& view) {
    if (!view.available)
        return {false, view.reason && !view.reason->isEmpty() ? *view.reason : QStringLiteral("这一天的分钟线看不了")};
    // One bar is refused like none, since a line needs two points.
    if (view.bars.size() < 2) return {false, QStringLiteral("这一天的分钟线取回来是空的")};
    return {true, {}};
}

}  // namespace vt
