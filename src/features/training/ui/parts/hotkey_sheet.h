#pragma once
// The list of the training screen's keys.

#include <qcoro/qcorotask.h>

class QWidget;

namespace vt {

// Completes when the dialog closes.
QCoro::Task<> showHotkeySheet(QWidget* context);

}  // namespace vt
