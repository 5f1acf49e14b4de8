#pragma once
// The check-for-updates command: checks now and always answers, with a dialog or a
// short notice.

#include <QWidget>
#include <qcoro/qcorotask.h>

namespace vt {

inline constexpr const char* kUpdateCheckFailedText = "检查更新失败，请稍后再试";

// "已经是最新版本（0.3.24+30）".
QString upToDateText();

// Through the self-updater when there is one, else through the release manifest. Ends
// when the dialog it opened has closed, or once its notice shows; nothing shows when
// `context` went away meanwhile.
QCoro::Task<> checkForUpdatesInteractive(QWidget* context);

}  // namespace vt
