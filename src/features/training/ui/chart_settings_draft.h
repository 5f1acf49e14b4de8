#pragma once
// What the chart settings dialog holds while it is open: the choices made so far, what
// each tap changes, the notes under each row and the rows of indicator periods.

#include "features/training/model/indicator_choices.h"
#include "features/training/state/indicator_prefs.h"

#include <QString>

#include <vector>

namespace vt {

enum class ParamGroup { ma, ema, boll, macd, kdj, rsi, atr, cci, bias, wr };

struct ParamRow {
    ParamGroup group;
    QString label;
    std::vector<QString> options;  // "5/10/20", "20", …
    QString current;
    bool operator==(const ParamRow&) const = default;
};

class ChartSettingsDraft {
public:
    // Parameters the warm-up does not allow start at the first allowed option.
    ChartSettingsDraft(ChartSettings initial, VtIndicatorChoices choices);

    const ChartSettings& value() const { return value_; }

    void tapMode(VtChartMode mode);
    // Axis and style are the player's own: changing either leaves the time-share mode.
    void tapAxis(VtPriceAxis axis);
    void tapStyle(VtCandleStyle style);
    void tapOverlay(VtOverlay overlay);
    void tapSub(VtSubIndicator sub);
    void setStratLevels(bool on);
    // `option` as a row shows it; an option the row does not offer changes nothing.
    void chooseParam(ParamGroup group, const QString& option);

    // MA, EMA and BOLL in that order when on, then the sub-charts in the order they were
    // turned on; SAR, the benchmark and the extra metric have none.
    std::vector<ParamRow> paramRows() const;

    QString modeNote() const;
    QString axisNote() const;
    QString styleNote() const;
    QString stratLevelsNote() const;

private:
    ParamRow row(ParamGroup group) const;
    ChartSettings value_;
    VtIndicatorChoices choices_;
};

}  // namespace vt
