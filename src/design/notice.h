#pragma once
// Short notices at the bottom of the window; each lasts 4 seconds and a new one
// replaces the one showing.

#include <QString>

class QWidget;

namespace vt {

inline constexpr int kVtNoticeMs = 4000;

// Returns the notice widget (object name "vt-notice"), owned by the window.
QWidget* showVtNotice(QWidget* context, const QString& text);
// The notice showing in the window of `context`, or null.
QWidget* currentVtNotice(const QWidget* context);
// Keeps notices clear of a bar at the bottom of the window (the navigation bar).
void setVtNoticeBottomInset(QWidget* window, int inset);

}  // namespace vt
