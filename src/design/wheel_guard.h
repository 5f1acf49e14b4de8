#pragma once
// Sliders, chip rows and number fields sit on scrolling pages: a wheel turned to scroll
// the page must not change them in passing. A guarded control takes the wheel only once
// it has the keyboard focus (a click or Tab gives it); until then the wheel scrolls the
// page under it.

class QWidget;

namespace vt {

void vtGuardWheel(QWidget* control);

}  // namespace vt
