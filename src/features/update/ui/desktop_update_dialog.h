#pragma once
// Follows the desktop self-updater through download, install and restart, rebuilt on
// every change of its state. Closing it stops nothing the updater is doing.

#include "features/update/data/desktop_updater.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>

class QVBoxLayout;

namespace vt {

// "1.0": bytes as megabytes with one decimal.
QString megabytesText(qint64 bytes);

class DesktopUpdateDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;

    explicit DesktopUpdateDialog(std::shared_ptr<DesktopUpdater> updater, QWidget* parent = nullptr);
    ~DesktopUpdateDialog() override;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    void rebuild();

    std::shared_ptr<DesktopUpdater> updater_;
    ListenerHandle listener_;
    QVBoxLayout* layout_;
    QWidget* frame_ = nullptr;
};

QCoro::Task<> showDesktopUpdateDialog(QWidget* context, std::shared_ptr<DesktopUpdater> updater);

}  // namespace vt
