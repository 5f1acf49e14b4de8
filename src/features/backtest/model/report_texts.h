#pragma once
// The words and figures of a back-test report as the report view prints them, worked
// out without widgets.

#include "features/backtest/model/backtest_report.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vt::report_text {

// "+" for 0 and above, two decimals, "%".
QString pp(double x);
// Two decimals; "无亏损" for none.
QString payoff(std::optional<double> p);
// Two decimals; "样本太少" for none.
QString sharpe(std::optional<double> s);

// The first line of the scope card.
QString scopeLine(const BacktestScope& scope);
// "{label}：{n} 只（a、b、c 等）"; none for an empty list.
std::optional<QString> skipLine(const QString& label, const std::vector<QString>& codes);

// The headline's big figure; none without both local-edge numbers.
struct Headline {
    bool significant = false;
    QString value;
    int sign = 0;  // of the edge, for its colour; only when significant
    QString note;
};
std::optional<Headline> headline(const BacktestScope& scope);

// Comparison with random entries. `warn`: drawn in the fall colour, semi-bold.
struct Verdict {
    QString text;
    bool warn = false;
};
Verdict baselineVerdict(const BacktestSummary& overall, const BacktestSummary& baseline, std::optional<double> edgeT);
QString timingLine(const BacktestSummary& overall, const BacktestSummary& baseline, const BacktestSummary& local,
                   std::optional<double> edgeLocalT);

// "拿满走  3 笔（43%）", most trades first, ties by key.
std::vector<QString> exitMixLines(const std::vector<std::pair<QString, int>>& mix, int n);
QString exitLabel(const QString& key);

// The half of a comparison row: its trades line, "—" without trades.
QString halfLine(const BacktestSummary& s);

// The deepest fall from a running peak: (peak index, trough index); none when the
// values never fall below an earlier peak.
std::optional<std::pair<int, int>> maxDrawdownSpan(const std::vector<double>& values);

}  // namespace vt::report_text

namespace vt {

// An equity curve as the chart takes it: 1.0 at the start.
struct NavSeries {
    std::vector<QString> dates;
    std::vector<double> nav;
    // More than one value, a date per value, every value above 0.
    bool ok() const;
};

}  // namespace vt
