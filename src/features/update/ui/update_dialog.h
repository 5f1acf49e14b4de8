#pragma once
// The update dialog for a release of the manifest: what is new, this platform's note
// and the way to get it. A forced update closes only through its primary button.

#include "features/update/state/update_controller.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

namespace vt {

// The primary action's label for an actionable entry of this kind.
QString updateActionLabel(ReleaseKind kind);

// "当前 0.3.24+30　→　最新 {version}+{build}", with "（{publishedAt}）" when there is one.
QString updateVersionsLine(const AppRelease& release);

class UpdateDialog : public QWidget {
    Q_OBJECT
public:
    explicit UpdateDialog(UpdateAvailable available, QWidget* parent = nullptr);
    const UpdateAvailable& available() const { return available_; }

private:
    void primary();
    UpdateAvailable available_;
    bool launching_ = false;
};

// Completes when the dialog closes.
QCoro::Task<> showUpdateDialog(QWidget* context, UpdateAvailable available);

}  // namespace vt
