#pragma once
// The grid of a finished game's score cells: rows whose lengths differ by at most one.

#include "features/training/model/session_view.h"

#include <QWidget>

namespace vt {

class ScoreGrid : public QWidget {
    Q_OBJECT
public:
    ScoreGrid(const Scorecard& score, int elapsedSec, const QString& barUnit, QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    int cellCount() const { return static_cast<int>(cells_.size()); }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    int place(int width, bool apply) const;
    std::vector<QWidget*> cells_;
};

}  // namespace vt
