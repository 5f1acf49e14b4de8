#pragma once
// The texts of the statistics page: number formats, row lines, the trend's spoken
// summary, and the two choices the page makes itself (the matrix groups and the trend's
// first span). Every number is printed as the server sent it.

#include "features/stats/model/train_report.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vt {

// "+3", "+0", "-2".
QString vtSigned(int n);
// 0.456 -> "46%".
QString vtPct(double x);
// 1.5 -> "+1.50pp", -0.25 -> "-0.25pp".
QString vtPp(double x);
// 0.55, 0.41, 0.68 -> "55%（41~68%）"; none when any of the three is missing.
std::optional<QString> vtWinRate(std::optional<double> rate, std::optional<double> lo, std::optional<double> hi);

QString bucketLine(const TrendBucket& bucket);
QString cellLine(const MatrixCell& cell);
// "12 局 · 净胜 +3 局".
QString splitSideText(const SplitSide& side);
// The figures of a reliable skill row after its name, in order; empty when it has none.
std::vector<QString> skillFigures(const ReportSkill& row);

struct StatsMetricText {
    QString label;
    QString value;
    QString key;
    bool operator==(const StatsMetricText&) const = default;
};
// The cost metrics that have a value, in the card's order.
std::vector<StatsMetricText> costMetrics(const ReportCosts& costs);

// The excess of every bucket that has one, in order; the others are left out.
std::vector<double> trendValues(const std::vector<TrendBucket>& buckets);
// The spoken summary of a trend line of at least two values.
QString trendText(const std::vector<double>& values);
// The sentence under the trend chart (or in its place) for the buckets of one span.
QString trendSentence(const std::vector<TrendBucket>& buckets);
// The span the trend card opens on: weekly unless only the monthly buckets exist.
bool trendOpensWeekly(const ReportTrend& trend);

struct ModeGroup {
    QString mode;
    std::vector<const MatrixCell*> cells;  // into the matrix, in its order
};
// The cells grouped by mode: the listed modes first, in their order (those without cells
// left out), then the unlisted modes in the order of their first cell.
std::vector<ModeGroup> groupedByMode(const ReportMatrix& matrix);

}  // namespace vt
