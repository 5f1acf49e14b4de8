#pragma once
// The minute line of one day, laid over the chart column: the closes and, when every
// minute has one, the average price against the previous close, with a readout of the
// day or of the minute under the pointer and a time axis.

#include "features/training/model/catalog.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace vt {

class MiniLineChart;
class MiniPointLine;
class VtText;
class IntradayReadoutView;
class IntradayTickAxis;

class IntradayPanel : public QWidget {
    Q_OBJECT
public:
    IntradayPanel(IntradayView view, std::function<void()> onClose, QWidget* parent = nullptr);
    const IntradayView& view() const { return view_; }
    // Another day: the pointer's minute is forgotten.
    void setView(IntradayView view);

    const std::optional<int>& hover() const { return hover_; }
    QString readoutText() const;
    MiniLineChart* chart() const { return chart_; }
    QWidget* header() const { return header_; }

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void point(QPointF position);
    void clear();
    void sync();
    void placeLine();

    IntradayView view_;
    std::optional<int> hover_;
    QWidget* header_;
    VtText* title_;
    IntradayReadoutView* readout_;
    QWidget* chartBox_;
    MiniLineChart* chart_;
    MiniPointLine* line_;
    IntradayTickAxis* axis_;
};

}  // namespace vt
