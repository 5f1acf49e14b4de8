#pragma once
// A picture of how a widget looked, laid over it and faded out, so a change of theme
// or page reads as one soft transition.

#include <QPixmap>

class QWidget;

namespace vt {

// Fades `before` out over `target` in `ms`; does nothing while motion is off.
void vtCrossFade(QWidget* target, const QPixmap& before, int ms);

}  // namespace vt
