#pragma once
// A thin linear progress bar in the accent colour: a share done, or an indeterminate
// sweep while the total is unknown.

#include <QWidget>

#include <memory>
#include <optional>

namespace vt {

class TimerHandle;

class VtProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit VtProgressBar(QWidget* parent = nullptr);
    ~VtProgressBar() override;

    // 0 … 1, or none for the sweep.
    void setValue(std::optional<double> fraction);
    std::optional<double> value() const { return value_; }

    QSize sizeHint() const override { return QSize(200, 4); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void tick();
    std::optional<double> value_;
    double phase_ = 0;
    std::unique_ptr<TimerHandle> timer_;
};

}  // namespace vt
