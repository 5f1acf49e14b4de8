#pragma once
// One back-test report as a column of cards: the sample, warnings, the run manifest,
// the verdict, random entries, in- and out-of-sample, stops, the equity curve and how
// trades ended. It only formats and draws what the report holds.

#include "features/backtest/model/backtest_report.h"

#include <QWidget>

namespace vt {

class BacktestResult : public QWidget {
    Q_OBJECT
public:
    explicit BacktestResult(const BacktestReport& report, QWidget* parent = nullptr);
};

}  // namespace vt
