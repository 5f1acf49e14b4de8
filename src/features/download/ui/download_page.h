#pragma once
// The page at "/download": where to get the app for each platform, as the release
// manifest says. This device's platform comes first; nothing here is a built-in address.

#include "features/update/model/app_release.h"
#include "state/state.h"

#include <QWidget>

namespace vt {

class VtAsyncView;
class VtPullRefresh;

class DownloadPage : public QWidget {
    Q_OBJECT
public:
    explicit DownloadPage(QWidget* parent = nullptr);
    ~DownloadPage() override;

    VtPullRefresh* refresher() const { return refresh_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void refresh();

    VtAsyncView* view_;
    VtPullRefresh* refresh_;
    state::Watch watch_;
};

// The placeholder while the manifest loads: four cards whose heights follow the window.
class DownloadSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit DownloadSkeleton(bool wide, QWidget* parent = nullptr);
};

// The manifest's content (key "download-page-content").
QWidget* buildDownloadContent(const AppRelease& release, const QString& thisPlatform);

}  // namespace vt
