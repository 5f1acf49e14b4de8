#include "design/flow_layout.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace vt {

QSize VtFlowLayout::sizeHint() const {
    int w = 0;
    int h = 0;
    for (QLayoutItem* i : items()) {
        if (i->isEmpty()) continue;
        const QSize s = i->sizeHint();
        w += (w > 0 ? hGap_ : 0) + s.width();
        h = std::max(h, s.height());
    }
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

QSize VtFlowLayout::minimumSize() const {
    QSize s;
    for (QLayoutItem* i : items())
        if (!i->isEmpty()) s = s.expandedTo(i->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int VtFlowLayout::place(const QRect& rect, bool apply) const {
    const QRect r = rect.marginsRemoved(contentsMargins());
    // First the lines, then each item centred on its line's height.
    struct Placed {
        QLayoutItem* item;
        int x, w, h;
    };
    std::vector<std::vector<Placed>> lines(1);
    int x = r.x();
    for (QLayoutItem* i : items()) {
        if (i->isEmpty()) continue;
        const QSize s = i->sizeHint();
        const int w = std::min(s.width(), r.width());
        if (x > r.x() && x + w > r.right() + 1) {
            lines.emplace_back();
            x = r.x();
        }
        // A widget's own height for its width: a layout item would ask the widget's layout instead
        // and miss a widget that decides it (one whose layout alone has no height for width).
        QWidget* wid = i->widget();
        const int h = wid ? (wid->hasHeightForWidth() ? wid->heightForWidth(w) : s.height())
                          : (i->hasHeightForWidth() ? i->heightForWidth(w) : s.height());
        lines.back().push_back({i, x, w, h});
        x += w + hGap_;
    }
    int y = r.y();
    bool any = false;
    for (const auto& line : lines) {
        if (line.empty()) continue;
        int lineH = 0;
        for (const Placed& p : line) lineH = std::max(lineH, p.h);
        if (apply)
            for (const Placed& p : line) p.item->setGeometry(QRect(p.x, y + (lineH - p.h) / 2, p.w, p.h));
        y += lineH + vGap_;
        any = true;
    }
    const QMargins m = contentsMargins();
    return (any ? y - vGap_ - r.y() : 0) + m.top() + m.bottom();
}

}  // namespace vt
