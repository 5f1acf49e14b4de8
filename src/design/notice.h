#pragma once
// Short notices at the bottom of the window; each lasts 4 seconds unless told
// otherwise, and a new one replaces the one showing.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace vt {

inline constexpr int kVtNoticeMs = 4000;

// Returns the notice widget (object name "vt-notice"), owned by the window.
QWidget* showVtNotice(QWidget* context, const QString& text);

// A button on the notice (object name "vt-notice-action"); a notice with one stays
// until it is used or another notice replaces it.
struct VtNoticeAction {
    QString label;
    std::function<void()> onTap;
};
QWidget* showVtNotice(QWidget* context, const QString& text, int durationMs,
                      std::optional<VtNoticeAction> action = std::nullopt);
// Removes the notice showing in the window of `context`, if any.
void clearVtNotices(QWidget* context);
// The notice showing in the window of `context`, or null.
QWidget* currentVtNotice(const QWidget* context);
// Keeps notices clear of a bar at the bottom of the window (the navigation bar).
void setVtNoticeBottomInset(QWidget* window, int inset);

}  // namespace vt
