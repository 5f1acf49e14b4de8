#pragma once
// Pull to refresh on a desktop: scrolling further up at the top of the content (wheel or
// touchpad) runs the refresh, with a spinner over the top edge while it runs.

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

namespace vt {

class VtSpinner;

class VtRefreshArea : public QWidget {
    Q_OBJECT
public:
    VtRefreshArea(QWidget* child, std::function<QCoro::Task<>()> onRefresh, QWidget* parent = nullptr);

    // Runs the refresh unless one is running.
    void refresh();
    bool refreshing() const { return refreshing_; }
    QWidget* child() const { return child_; }

    // How far past the top a pull must go, in wheel angle units (two notches).
    static constexpr int kPullAngle = 240;
    // The same for touchpads that report pixels.
    static constexpr int kPullPixels = 120;

protected:
    // Only the wheel events that no scroll area inside took arrive here: those at the top.
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QCoro::Task<> run();
    void placeSpinner();

    QWidget* child_;
    std::function<QCoro::Task<>()> onRefresh_;
    QWidget* badge_;
    bool refreshing_ = false;
    int pulled_ = 0;
    qint64 lastPullMs_ = 0;
};

}  // namespace vt
