#pragma once
// A fade at the end edge of a scroll area while more content remains.

#include "design/palette.h"

#include <QWidget>

class QAbstractScrollArea;

namespace vt {

class VtScrollFade : public QWidget {
    Q_OBJECT
public:
    // Takes `area` as its content.
    VtScrollFade(QAbstractScrollArea* area, VtColor color = VtColor::bg, double extent = 24,
                 Qt::Orientation axis = Qt::Vertical, QWidget* parent = nullptr);

    QAbstractScrollArea* area() const { return area_; }
    bool more() const { return more_; }
    // Re-reads the scroll position (also run on every scroll and range change).
    void sync();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeEdge();
    QAbstractScrollArea* area_;
    QWidget* edge_;
    Qt::Orientation axis_;
    double extent_;
    bool more_ = false;
};

}  // namespace vt
