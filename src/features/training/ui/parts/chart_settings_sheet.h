#pragma once
// The "K线设置" dialog: the chart mode, overlays and sub-charts, price axis, candle
// style, strategy levels and the periods of the indicators that are on. Nothing
// changes until "确定" hands every setting back at once.

#include "features/training/ui/chart_settings_draft.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vt {

struct ChartSettingsInputs {
    ChartSettings current;
    VtIndicatorChoices choices;
    std::optional<QString> extraLabel;
    bool hasBenchmark = false;
    bool hasStrategy = false;
};

// The dialog's content; rebuilt after every tap.
class ChartSettingsBody : public QWidget {
    Q_OBJECT
public:
    explicit ChartSettingsBody(const ChartSettingsInputs& inputs, QWidget* parent = nullptr);
    const ChartSettingsDraft& draft() const { return draft_; }
    bool hasHeightForWidth() const override;
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

private:
    void rebuild();
    ChartSettingsInputs in_;
    ChartSettingsDraft draft_;
    QWidget* content_ = nullptr;
};

// Opens the dialog; none when the player did not confirm.
QCoro::Task<std::optional<ChartSettings>> showChartSettingsSheet(QWidget* context, ChartSettingsInputs inputs);

// Publishes and saves the settings at once; false when the store failed.
class IndicatorPrefsController;
QCoro::Task<bool> applyChartSettings(IndicatorPrefsController& controller, ChartSettings settings);

}  // namespace vt
