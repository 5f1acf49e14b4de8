#pragma once
// A scroll area that refreshes when pulled down past its top: scrolling up with the
// wheel or the touchpad while already at the top pulls, and a pull of 64 px starts the
// refresh, shown by a spinner at the top until it ends.

#include <QScrollArea>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace vt {

class TimerHandle;
class VtSpinner;

class VtPullRefresh : public QScrollArea {
    Q_OBJECT
public:
    static constexpr double kTrigger = 64;

    explicit VtPullRefresh(std::function<QCoro::Task<>()> onRefresh, QWidget* parent = nullptr);
    ~VtPullRefresh() override;

    bool refreshing() const { return refreshing_; }
    double pull() const { return pull_; }

protected:
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void setPull(double pull);
    void start();
    void place();

    std::function<QCoro::Task<>()> onRefresh_;
    VtSpinner* spinner_;
    double pull_ = 0;
    bool refreshing_ = false;
    std::unique_ptr<TimerHandle> release_;
};

}  // namespace vt
