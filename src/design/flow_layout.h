#pragma once
// Children side by side, wrapping onto the next line when the width runs out.

#include "design/placed_layout.h"

namespace vt {

class VtFlowLayout : public VtPlacedLayout {
public:
    VtFlowLayout(QWidget* parent, int hGap, int vGap) : VtPlacedLayout(parent), hGap_(hGap), vGap_(vGap) {}

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    int place(const QRect& rect, bool apply) const override;
    int hGap_;
    int vGap_;
};

}  // namespace vt
