#pragma once
// The strip under the candle chart: the period chips, the main-chart and sub-chart
// groups with their chips, the note when chosen sub-charts did not fit, and the gear
// that opens the chart settings.

#include "features/training/ui/indicator_catalog.h"

#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QScrollArea;

namespace vt {

class VtFlowLayout;
class VtText;
class VtIconButton;
class BarChip;
class BarGroupButton;

struct IndicatorBarInputs {
    double availableHeight = 0;
    VtPeriod period = VtPeriod::day;
    std::vector<VtPeriod> periods{VtPeriod::day, VtPeriod::week, VtPeriod::month};
    bool hasBenchmark = false;
    std::optional<QString> extraLabel;
    std::vector<VtOverlay> overlays;
    std::vector<VtSubIndicator> subs;
    int hiddenSubCount = 0;
    bool volumeHidden = false;
    bool operator==(const IndicatorBarInputs&) const = default;
};

class IndicatorBar : public QWidget {
    Q_OBJECT
public:
    enum class Group { none, overlay, sub };

    explicit IndicatorBar(QWidget* parent = nullptr);

    std::function<void(VtPeriod)> onPeriod;
    // Shows the gear when set before the first setInputs.
    std::function<void()> onSettings;
    std::function<void(std::vector<VtOverlay>)> onOverlays;
    std::function<void(VtSubIndicator)> onSub;

    void setInputs(const IndicatorBarInputs& inputs);
    const IndicatorBarInputs& inputs() const { return in_; }
    Group openGroup() const { return open_; }
    QString note() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void toggleOpen(Group g);
    void rebuildPeriods();
    void rebuildChips();
    void sync();
    double contentHeight(int width) const;

    IndicatorBarInputs in_;
    bool built_ = false;
    Group open_ = Group::none;
    QScrollArea* scroll_;
    QWidget* fade_;
    QWidget* content_;
    QWidget* top_;
    VtFlowLayout* topFlow_;
    std::vector<BarChip*> periodChips_;
    BarGroupButton* overlayButton_;
    BarGroupButton* subButton_;
    VtIconButton* gear_ = nullptr;
    QWidget* chipBox_;
    VtFlowLayout* chipFlow_;
    std::vector<BarChip*> chips_;
    QString chipsFor_;
    QWidget* noteBox_;
    VtText* note_;
};

}  // namespace vt
