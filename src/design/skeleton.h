#pragma once
// Shimmering placeholders shown while a page loads.

#include <QMargins>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace vt {

class TimerHandle;

// Provides the shimmer phase (0 … 1, one cycle per 1200 ms) to the bars below it.
class VtSkeletonScope : public QWidget {
    Q_OBJECT
public:
    explicit VtSkeletonScope(QWidget* child, QWidget* parent = nullptr);
    ~VtSkeletonScope() override;

    double phase() const { return phase_; }
    bool running() const { return static_cast<bool>(timer_); }
    // Phase of the nearest scope above `w`; 0 outside any scope.
    static double phaseOf(const QWidget* w);

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void start();
    void stop();
    void tick();
    std::unique_ptr<TimerHandle> timer_;
    qint64 startMs_ = 0;
    double phase_ = 0;
};

// A shimmering bar 12 px tall spanning `widthFactor` of its width, left-aligned.
class VtSkeletonBar : public QWidget {
    Q_OBJECT
public:
    explicit VtSkeletonBar(double widthFactor = 1.0, int height = 12, QWidget* parent = nullptr);
    double widthFactor() const { return factor_; }
    // The gradient's horizontal shift for a phase, in bar widths: −2.2 at 0, +1 at 1.
    static double shiftFor(double phase);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double factor_;
};

using VtSkeletonLine = VtSkeletonBar;

class VtSkeletonBlock : public QWidget {
    Q_OBJECT
public:
    explicit VtSkeletonBlock(int height, double radius = 2, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double radius_;
};

// A card holding one skeleton line per width factor, 10 px apart, centred vertically.
class VtSkeletonCard : public QWidget {
    Q_OBJECT
public:
    explicit VtSkeletonCard(std::vector<double> lines, std::optional<int> height = std::nullopt,
                            QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// Skeleton children 16 px apart inside `padding`, scrolling when the space is short.
class VtSkeletonColumn : public VtSkeletonScope {
    Q_OBJECT
public:
    VtSkeletonColumn(std::vector<QWidget*> children, QMargins padding, int gap = 16, QWidget* parent = nullptr);
};

}  // namespace vt
