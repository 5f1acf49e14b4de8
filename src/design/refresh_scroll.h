#pragma once
// A vertical scroll area whose content can be refreshed the desktop way of a pull:
// scrolling on past the top, or F5 / Ctrl+R. A spinner shows at the top edge while the
// refresh runs; a second request meanwhile is ignored.

#include <QScrollArea>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace vt {

class VtSpinner;

class VtRefreshScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit VtRefreshScroll(QWidget* content, QWidget* parent = nullptr);
    ~VtRefreshScroll() override;

    // The spinner turns until the returned task ends, however it ends.
    void setOnRefresh(std::function<QCoro::Task<>()> onRefresh);
    bool refreshing() const { return *refreshing_; }
    // Runs the refresh as if the player had asked for it.
    void refresh();

    // How far past the top (in wheel units of 1/8 degree) a pull must go.
    static constexpr int kPullThreshold = 360;

protected:
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void placeSpinner();

    std::function<QCoro::Task<>()> onRefresh_;
    std::shared_ptr<bool> refreshing_ = std::make_shared<bool>(false);
    int pulled_ = 0;
    VtSpinner* spinner_;
};

}  // namespace vt
