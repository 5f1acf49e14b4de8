#pragma once
// The verdict card of a signed-in player's profile, and the bar charts under it.

#include "features/home/model/home_report.h"
#include "state/state.h"

#include <QWidget>

namespace vt {

class VtText;
struct TrainProfile;

class HomeVerdictCard : public QWidget {
    Q_OBJECT
public:
    HomeVerdictCard(state::Scope& scope, const TrainProfile& profile, QWidget* parent = nullptr);
};

// One bar: its label (and sub-line), the bar and the value; on one line when the value
// fits beside a label column, else stacked.
class HomeBarRow : public QWidget {
    Q_OBJECT
public:
    HomeBarRow(const HomeBar& bar, double maxAbs, bool isSigned, QWidget* parent = nullptr);
    // At this width the row is one line.
    bool oneLineAt(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return QSize(360, heightForWidth(360)); }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;

private:
    int place(int width, bool apply) const;
    HomeBar bar_;
    double maxAbs_;
    bool signed_;
    VtText* label_;
    VtText* sub_ = nullptr;
    VtText* value_;
    QWidget* area_;
};

class HomeBarChart : public QWidget {
    Q_OBJECT
public:
    explicit HomeBarChart(const HomeChart& chart, QWidget* parent = nullptr);
};

}  // namespace vt
