#pragma once
// A click where a widget is laid out, as the mouse would give it: the window's widget at
// the middle of that place takes it. A widget laid out to no size takes none.

#include "support/async.h"

#include <QScrollArea>
#include <QTest>
#include <QWidget>

namespace vt::test {

inline bool clickWhereShown(QWidget& window, QWidget* w) {
    if (!w || !w->isVisibleTo(&window) || w->width() <= 0 || w->height() <= 0) return false;
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            area->ensureWidgetVisible(w);
            break;
        }
    drainEvents();
    const QPoint at = w->mapTo(&window, w->rect().center());
    QWidget* hit = window.childAt(at);
    if (!hit) return false;
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&window, at));
    return true;
}

}  // namespace vt::test
