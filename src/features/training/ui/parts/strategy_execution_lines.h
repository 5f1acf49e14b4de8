#pragma once
// One judgement of how a game kept to its strategy: what was checked with its figures,
// then a mark and the verdict.

#include "features/training/model/strategy_execution.h"

#include <QWidget>

class QVBoxLayout;

namespace vt {

class ExecutionRow : public QWidget {
    Q_OBJECT
public:
    explicit ExecutionRow(const ExecutionLine& line, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
};

// The rows of the lines, `firstGap` above the first and 2 between the others; none for
// no lines.
void addExecutionRows(QVBoxLayout* column, const std::vector<ExecutionLine>& lines, int firstGap, QWidget* parent);

}  // namespace vt
