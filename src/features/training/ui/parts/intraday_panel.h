#pragma once
// The minute line of one day, laid over the chart: the closes, the average price
// when every minute has one, and the previous close.

#include "features/training/model/catalog.h"

#include <QWidget>

#include <functional>

namespace vt {

class IntradayPanel : public QWidget {
    Q_OBJECT
public:
    IntradayPanel(IntradayView view, std::function<void()> onClose, QWidget* parent = nullptr);
    const IntradayView& view() const { return view_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    IntradayView view_;
    QWidget* close_;
};

}  // namespace vt
