/*
 * Turns a spec's entry and exit into price lines drawn from the newest bars of the run.
 * strategyLevelsFor picks a calculation by the entry id, then by the exit rule, and passes each
 * result through addLevel, which drops unusable and near-equal prices. The calculations answer
 * none when the bars are too few, so a short run gives fewer lines instead of an error. Ids
 * without a branch add no line.
 */
#include "features/strategy/model/strategy_levels.h"

#include "features/strategy/model/strategy_spec.h"
#include "kline/engine/indicators.h"
#include "kline/model/kline_bar.h"

#include <cmath>

namespace vt {

namespace {

Series closesOf(std::span<const KlineBar> bars) {
    Series out;
    out.reserve(bars.size());
    for (const auto& b : bars) out.push_back(b.close);
    return out;
}

std::optional<double> lastFinite(const Series& s) {
    // NaN in the last place means the indicator has no value there; earlier values are not used in
    // its stead, since the line must belong to the newest bar.
    if (s.empty() || std::isnan(s.back())) return std::nullopt;
    return s.back();
}

// Refuses a missing, infinite, NaN or non-positive price, and one within 0.01 % of a level already
// there. With a level at 100, a new price of 100.005 is dropped, as the gap of 0.005 is below
// about 0.01. The earlier level keeps its label, so the entry line wins over the exit line.
void addLevel(std::vector<StrategyLevel>& levels, std::optional<double> price, QString label) {
    if (!price || !std::isfinite(*price) || *price <= 0) return;
    for (const auto& l : levels)
        if (std::abs(l.price - *price) <= 1e-4 * *price) return;
    levels.push_back({*price, std::move(label)});
}

}  // namespace

QString StrategyLevel::toString() const {
    return QStringLiteral("StrategyLevel(%1, %2)").arg(QString::number(price), label);
}

std::span<const KlineBar> warmupTail(std::span<const KlineBar> bars, std::optional<int> n) {
    // The size test comes before last(), whose behaviour is undefined for a count above the span's
    // size. A window longer than the run gives nothing, not a shorter window.
    if (!n || *n <= 0 || static_cast<std::size_t>(*n) > bars.size()) return {};
    return bars.last(static_cast<std::size_t>(*n));
}

std::optional<double> highestHighOf(std::span<const KlineBar> bars, std::optional<int> n) {
    // The tail includes the newest bar. Highs of 15, 12 and 11 with n = 2 give 12; with n = 4
    // there is no result.
    const auto tail = warmupTail(bars, n);
    if (tail.empty()) return std::nullopt;
    double hi = tail.front().high;
    for (const auto& b : tail) hi = std::max(hi, b.high);
    return hi;
}

std::optional<double> lowestLowOf(std::span<const KlineBar> bars, std::optional<int> n) {
    const auto tail = warmupTail(bars, n);
    if (tail.empty()) return std::nullopt;
    double lo = tail.front().low;
    for (const auto& b : tail) lo = std::min(lo, b.low);
    return lo;
}

std::optional<double> movingAvgOf(std::span<const KlineBar> bars, int n) {
    if (n <= 0 || static_cast<std::size_t>(n) > bars.size()) return std::nullopt;
    // Just the n newest closes are passed on, so the last value of the average covers the whole
    // window and older bars cost nothing. Closes of 10, 11 and 15 with n = 3 give 12.
    return lastFinite(movingAverage(closesOf(bars.last(static_cast<std::size_t>(n))), n));
}

std::optional<double> bollUpperOf(std::span<const KlineBar> bars, int n, double k) {
    if (n <= 0 || static_cast<std::size_t>(n) > bars.size()) return std::nullopt;
    return lastFinite(boll(closesOf(bars.last(static_cast<std::size_t>(n))), n, k).upper);
}

std::vector<StrategyLevel> strategyLevelsFor(const std::optional<StrategySpec>& spec, std::span<const KlineBar> bars) {
    std::vector<StrategyLevel> levels;
    if (!spec || bars.empty()) return levels;

    const auto& in = spec->entryParams;
    // A missing id matches no branch below, so the spec can still get its exit line.
    const QString entry = spec->entryId.value_or(QString());
    if (entry == QLatin1String("donchian_high_break") || entry == QLatin1String("high60_vol")) {
        // intParamOf cuts off fractions, so the bars searched and the number in the label come
        // from the same whole n.
        if (const auto n = intParamOf(in, QStringLiteral("n"))) {
            const QString what =
                entry == QLatin1String("high60_vol") ? QStringLiteral("放量突破") : QStringLiteral("突破进场");
            addLevel(levels, highestHighOf(bars, n), QStringLiteral("前%1根高 · ").arg(*n) + what);
        }
    } else if (entry == QLatin1String("sperandeo_123_reversal")) {
        if (const auto swing = intParamOf(in, QStringLiteral("swing")))
            addLevel(levels, highestHighOf(bars, swing), QStringLiteral("前高 · 反抽不过"));
    } else if (entry == QLatin1String("boll_break_upper")) {
        const auto n = intParamOf(in, QStringLiteral("n"));
        const auto k = paramOf(in, QStringLiteral("k"));
        // Both the length and the width are needed; no default stands in for either, and without
        // one of them the line is left out.
        if (n && k) addLevel(levels, bollUpperOf(bars, *n, *k), QStringLiteral("上轨 · 突破进场"));
    }

    // The exit is handled after the entry on purpose of order: addLevel keeps whichever came
    // first, and the result lists the entry line first.
    const auto& out = spec->exitParams;
    const QString exit = spec->exitRule.value_or(QString());
    if (exit == QLatin1String("donchian_low_break")) {
        if (const auto n = intParamOf(out, QStringLiteral("n")))
            addLevel(levels, lowestLowOf(bars, n), QStringLiteral("前%1根低 · 止损").arg(*n));
    } else if (exit == QLatin1String("swing_low_break")) {
        if (const auto swing = intParamOf(out, QStringLiteral("swing")))
            addLevel(levels, lowestLowOf(bars, swing), QStringLiteral("前低 · 跌破离场"));
    } else if (exit == QLatin1String("boll_mid_break")) {
        // Short middle bands sit too close to the price to be worth a line.
        if (const auto n = intParamOf(out, QStringLiteral("n")); n && *n >= 60)
            addLevel(levels, movingAvgOf(bars, *n), QStringLiteral("中轨 · 跌破离场"));
    } else if (exit == QLatin1String("ma_break")) {
        // The floor of 60 holds here too: 20 adds no line, 120 is labelled "MA120 · 跌破离场", and 250
        // is named as the year line instead.
        if (const auto ma = intParamOf(out, QStringLiteral("ma")); ma && *ma >= 60) {
            const QString label =
                *ma == 250 ? QStringLiteral("年线 · 跌破离场") : QStringLiteral("MA%1 · 跌破离场").arg(*ma);
            addLevel(levels, movingAvgOf(bars, *ma), label);
        }
    }
    return levels;
}

}  // namespace vt
