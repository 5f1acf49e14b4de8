#pragma once
// The headline of a finished game against simply holding, and the card that sets it
// beside the previous game on the same data.

#include "features/training/model/session_view.h"
#include "features/training/ui/review_texts.h"

#include <QWidget>

namespace vt {

class SessionVerdict : public QWidget {
    Q_OBJECT
public:
    explicit SessionVerdict(const Scorecard& score, QWidget* parent = nullptr);
    bool hasHeightForWidth() const override;
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool beat_;
};

// Empty and hidden when the previous game has nothing to compare.
class PrevCompare : public QWidget {
    Q_OBJECT
public:
    PrevCompare(const TrainPrev& prev, const PrevNow& now, QWidget* parent = nullptr);
    bool hasHeightForWidth() const override;
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
};

}  // namespace vt
