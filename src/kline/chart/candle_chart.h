#pragma once
// The interactive view of one chart controller: builds its chart on the first layout,
// keeps the UI scale and theme in step, and turns pointer events into hover,
// selection and double-click drill.

#include "kline/model/extra_metric.h"
#include "state/listenable.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace vt {

class Chart;
class ChartWidget;
class VtChartController;
struct ChartPointerEvent;

class VtCandleChart : public QWidget {
    Q_OBJECT
public:
    explicit VtCandleChart(VtChartController& controller, QWidget* parent = nullptr);
    ~VtCandleChart() override;

    VtChartController& controller() const { return controller_; }
    // A double click on a day row; on a week or month row (after the drill span is set).
    std::function<void(int row)> onOpenIntraday;
    std::function<void(int row)> onDrillToDay;
    // The metric the cursor readout names.
    std::optional<VtExtraMetric> extraMetric;

    ChartWidget* chartView() const { return view_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void layoutAndBuild();
    void onPointerDown(const ChartPointerEvent& e);
    void drill(int row);
    void refresh();

    VtChartController& controller_;
    ChartWidget* view_;
    std::shared_ptr<Chart> chart_;
    std::optional<bool> appliedDark_;
    std::optional<double> appliedScale_;
    std::optional<qint64> lastTapUs_;
    QPointF lastTapPos_;
    ListenerHandle dataListener_;
    ListenerHandle hoverListener_;
};

}  // namespace vt
