#pragma once
// The review's curves: the player's equity against simply holding and against the
// 20-day-line rule, with a legend of final returns above and a verdict below.

#include "features/training/model/session_view.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace vt {

class MiniLineChart;

class EquityCurve : public QWidget {
    Q_OBJECT
public:
    // Curves are ratios of the starting equity (1.0 = start). Nothing is shown, and no
    // room taken, unless hold has two points and equity as many.
    EquityCurve(std::vector<double> equity, std::vector<double> hold, std::vector<double> rule,
                std::optional<Scorecard> score, QWidget* parent = nullptr);

    bool shows() const { return shows_; }
    bool hasRule() const { return hasRule_; }
    MiniLineChart* chart() const { return chart_; }

    bool hasHeightForWidth() const override;
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void recolor();

    std::shared_ptr<const std::vector<double>> equity_;
    std::shared_ptr<const std::vector<double>> hold_;
    std::shared_ptr<const std::vector<double>> rule_;
    bool hasRule_ = false;
    bool shows_ = false;
    MiniLineChart* chart_ = nullptr;
};

}  // namespace vt
