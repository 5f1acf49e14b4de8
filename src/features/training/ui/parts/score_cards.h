/*
 * Declares two widgets filled once from a Scorecard, whose height depends on the width they are
 * given, so a parent layout has to ask for the height at a width instead of assuming a fixed one.
 */
#pragma once
// The headline of a finished game against simply holding, and the grid of its
// score cells.

#include "features/training/model/session_view.h"

#include <QWidget>

namespace vt {

class SessionVerdict : public QWidget {
    Q_OBJECT
public:
    explicit SessionVerdict(const Scorecard& score, QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool beat_;
};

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
    // Measuring and moving share this one walk over the cells; apply selects whether geometry is
    // set.
    int place(int width, bool apply) const;
    std::vector<QWidget*> cells_;
};

}  // namespace vt
