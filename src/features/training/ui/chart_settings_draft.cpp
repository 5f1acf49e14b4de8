/*
 * Holds a working copy of the chart settings and changes it tap by tap; the caller reads the
 * result from value(). Indicator periods travel as text: the same optionText that fills a row's
 * options is used to find the option again when one is chosen. paramRows is derived afresh from
 * the overlays and sub-charts that are on, so it has to be called again after a tap that changes
 * them.
 */
#include "features/training/ui/chart_settings_draft.h"

#include "features/training/ui/indicator_catalog.h"

#include <QStringList>

#include <algorithm>

namespace vt {

namespace {

template <std::size_t N>
QString optionText(const std::array<int, N>& periods) {
    // {5, 10, 20} becomes "5/10/20". This text is also what pick compares, so a change of format
    // must reach both uses; two different arrays of the same size cannot give the same text.
    QStringList parts;
    for (int p : periods) parts << QString::number(p);
    return parts.join(QLatin1Char('/'));
}
QString optionText(int period) { return QString::number(period); }

template <class T>
std::vector<QString> optionTexts(const std::vector<T>& options) {
    std::vector<QString> out;
    for (const T& o : options) out.push_back(optionText(o));
    return out;
}

// Finds the option by its displayed text instead of parsing it, so the field can only receive a
// value from the list. Without a match it keeps what it had.
template <class T>
void pick(T& field, const std::vector<T>& options, const QString& text) {
    for (const T& o : options)
        if (optionText(o) == text) field = o;
}

}  // namespace

ChartSettingsDraft::ChartSettingsDraft(ChartSettings initial, VtIndicatorChoices choices)
    : value_(std::move(initial)), choices_(std::move(choices)) {
    // Uses the member choices_, since the parameter has been moved from by now. Clamping here
    // means the first rows already show periods from the permitted choices.
    value_.params = choices_.clamp(value_.params);
}

// Leaves axis and style as they are, so both are still there when the player returns to candles.
void ChartSettingsDraft::tapMode(VtChartMode mode) { value_.mode = mode; }

// Sets the candle mode even when the tapped axis is the current one, so a tap on the selected axis
// is also a way out of time-share.
void ChartSettingsDraft::tapAxis(VtPriceAxis axis) {
    value_.axis = axis;
    value_.mode = VtChartMode::candle;
}

void ChartSettingsDraft::tapStyle(VtCandleStyle style) {
    value_.style = style;
    value_.mode = VtChartMode::candle;
}

// toggledIn gives back the new list, which replaces the old one. For sub-charts the order of that
// list matters, because paramRows follows it.
void ChartSettingsDraft::tapOverlay(VtOverlay overlay) { value_.overlays = toggledIn(value_.overlays, overlay); }

void ChartSettingsDraft::tapSub(VtSubIndicator sub) { value_.subs = toggledIn(value_.subs, sub); }

void ChartSettingsDraft::setStratLevels(bool on) { value_.stratLevels = on; }

// Each case pairs a field with the choices of the same indicator. Several groups may share a type,
// so a mismatched pair could compile and store another indicator's periods. The result is not
// clamped again, as it comes from choices_ itself.
void ChartSettingsDraft::chooseParam(ParamGroup group, const QString& option) {
    VtIndicatorParams& p = value_.params;
    switch (group) {
    case ParamGroup::ma: pick(p.ma, choices_.ma, option); break;
    case ParamGroup::ema: pick(p.ema, choices_.ema, option); break;
    case ParamGroup::boll: pick(p.boll, choices_.boll, option); break;
    case ParamGroup::macd: pick(p.macd, choices_.macd, option); break;
    case ParamGroup::kdj: pick(p.kdj, choices_.kdj, option); break;
    case ParamGroup::rsi: pick(p.rsi, choices_.rsi, option); break;
    case ParamGroup::atr: pick(p.atr, choices_.atr, option); break;
    case ParamGroup::cci: pick(p.cci, choices_.cci, option); break;
    case ParamGroup::bias: pick(p.bias, choices_.bias, option); break;
    case ParamGroup::wr: pick(p.wr, choices_.wr, option); break;
    }
}

// Reads the options from choices_ and the current text from value_, through the same optionText,
// so the current choice can be matched to an option by comparing strings.
ParamRow ChartSettingsDraft::row(ParamGroup group) const {
    const VtIndicatorParams& p = value_.params;
    switch (group) {
    case ParamGroup::ma: return {group, QStringLiteral("均线 MA"), optionTexts(choices_.ma), optionText(p.ma)};
    case ParamGroup::ema: return {group, QStringLiteral("指数均线 EMA"), optionTexts(choices_.ema), optionText(p.ema)};
    case ParamGroup::boll: return {group, QStringLiteral("布林带 BOLL"), optionTexts(choices_.boll), optionText(p.boll)};
    case ParamGroup::macd: return {group, QStringLiteral("平滑异同 MACD"), optionTexts(choices_.macd), optionText(p.macd)};
    case ParamGroup::kdj: return {group, QStringLiteral("随机指标 KDJ"), optionTexts(choices_.kdj), optionText(p.kdj)};
    case ParamGroup::rsi: return {group, QStringLiteral("相对强弱 RSI"), optionTexts(choices_.rsi), optionText(p.rsi)};
    case ParamGroup::atr: return {group, QStringLiteral("真实波幅 ATR"), optionTexts(choices_.atr), optionText(p.atr)};
    case ParamGroup::cci: return {group, QStringLiteral("顺势指标 CCI"), optionTexts(choices_.cci), optionText(p.cci)};
    case ParamGroup::bias: return {group, QStringLiteral("乖离率 BIAS"), optionTexts(choices_.bias), optionText(p.bias)};
    case ParamGroup::wr: return {group, QStringLiteral("威廉指标 WR"), optionTexts(choices_.wr), optionText(p.wr)};
    }
    // Reached only for a value outside the enum; the empty row then carries the group ma, the
    // enumerator with value 0.
    return {};
}

std::vector<ParamRow> ChartSettingsDraft::paramRows() const {
    std::vector<ParamRow> rows;
    const auto on = [&](VtOverlay o) {
        return std::find(value_.overlays.begin(), value_.overlays.end(), o) != value_.overlays.end();
    };
    // Overlays are asked for one by one, so their rows keep a fixed order however they were
    // tapped. With overlays BOLL, MA and sub-charts RSI, MACD the rows are MA, BOLL, RSI, MACD.
    if (on(VtOverlay::ma)) rows.push_back(row(ParamGroup::ma));
    if (on(VtOverlay::ema)) rows.push_back(row(ParamGroup::ema));
    if (on(VtOverlay::boll)) rows.push_back(row(ParamGroup::boll));
    for (VtSubIndicator s : value_.subs) {
        switch (s) {
        case VtSubIndicator::macd: rows.push_back(row(ParamGroup::macd)); break;
        case VtSubIndicator::kdj: rows.push_back(row(ParamGroup::kdj)); break;
        case VtSubIndicator::rsi: rows.push_back(row(ParamGroup::rsi)); break;
        case VtSubIndicator::atr: rows.push_back(row(ParamGroup::atr)); break;
        case VtSubIndicator::cci: rows.push_back(row(ParamGroup::cci)); break;
        case VtSubIndicator::bias: rows.push_back(row(ParamGroup::bias)); break;
        case VtSubIndicator::wr: rows.push_back(row(ParamGroup::wr)); break;
        // Named instead of covered by a default, so a compiler that warns about unhandled
        // enumerators can point here when a new sub-chart is added.
        case VtSubIndicator::none:
        case VtSubIndicator::extra: break;
        }
    }
    return rows;
}

QString ChartSettingsDraft::modeNote() const {
    return value_.mode == VtChartMode::timeshare ? QStringLiteral("收盘折线 + 均价线，纵轴是本局第一根以来的涨跌幅")
                                                 : QStringLiteral("蜡烛图。切到分时是另一种画法：折线 + 均价线");
}

QString ChartSettingsDraft::axisNote() const {
    return value_.axis == VtPriceAxis::percent
               ? QStringLiteral("相对本局第一根的涨跌幅 —— 与大盘叠加同一个锚，跑赢多少一眼可读")
               : QStringLiteral("纵轴就是股价 —— 整数关口、前高前低都还在原来的位置上");
}

QString ChartSettingsDraft::styleNote() const {
    switch (value_.style) {
    case VtCandleStyle::line: return QStringLiteral("只画收盘价，去掉影线的噪声看趋势");
    case VtCandleStyle::hollow: return QStringLiteral("阳线只描边、阴线填实 —— 上涨段更容易看出实体长度");
    // Leaves the switch for the shared return below, which also gives the function a result for a
    // value outside the enum.
    case VtCandleStyle::solid: break;
    }
    return QStringLiteral("涨跌都填色");
}

QString ChartSettingsDraft::stratLevelsNote() const {
    return value_.stratLevels ? QStringLiteral("图上画出这条战法在等的价（突破线、止损线等，开局那刻算定）")
                              : QStringLiteral("图上不画战法的规则线 —— 想看时回这里再打开");
}

}  // namespace vt
