#pragma once
// The statistics report the server computes over the player's scored games: counts,
// the trend by week and month, the mode by pattern matrix, costs, the split between the
// day's shared question and self-picked games, skill per pattern and the server's notes.
// Read strictly: a key of the wrong type fails the whole report; missing keys take
// their defaults. Nothing is computed here.

#include "core/json/reader.h"

#include <QString>

#include <optional>
#include <vector>

namespace vt {

// One week or month.
struct TrendBucket {
    QString key;
    int games = 0;
    std::optional<double> excessPp;
    std::optional<double> winRate;
    std::optional<double> winRateLo;
    std::optional<double> winRateHi;
    std::optional<double> fees;  // yuan

    // None of excess, win rate and fees: too few games to judge.
    bool judged() const { return excessPp || winRate || fees; }

    static TrendBucket fromJson(const json::Obj& r);
    bool operator==(const TrendBucket&) const = default;
};

struct ReportTrend {
    std::vector<TrendBucket> weekly;
    std::vector<TrendBucket> monthly;

    static ReportTrend fromJson(const json::Obj& r);
    bool operator==(const ReportTrend&) const = default;
};

struct MatrixCell {
    QString mode;
    QString pattern;
    int n = 0;
    bool reliable = false;
    std::optional<double> excessPp;
    std::optional<double> winRate;
    std::optional<double> winRateLo;
    std::optional<double> winRateHi;

    static MatrixCell fromJson(const json::Obj& r);
    bool operator==(const MatrixCell&) const = default;
};

struct ReportMatrix {
    std::vector<QString> modes;  // the order the page groups the cells in
    std::vector<MatrixCell> cells;

    static ReportMatrix fromJson(const json::Obj& r);
    bool operator==(const ReportMatrix&) const = default;
};

struct SlippageRule {
    std::optional<double> pct;
    QString note;

    static SlippageRule fromJson(const json::Obj& r);
    bool operator==(const SlippageRule&) const = default;
};

struct ReportCosts {
    std::optional<double> totalFee;   // yuan
    std::optional<double> feePctAvg;  // percent of the starting cash
    std::optional<double> avgOpens;   // opened positions per game
    SlippageRule slippageRule;

    static ReportCosts fromJson(const json::Obj& r);
    bool operator==(const ReportCosts&) const = default;
};

struct SplitSide {
    int games = 0;
    int net = 0;  // net wins, in games

    static SplitSide fromJson(const json::Obj& r);
    bool operator==(const SplitSide&) const = default;
};

struct ReportSplit {
    SplitSide same;      // the day's shared question
    SplitSide self;      // self-picked games

    static ReportSplit fromJson(const json::Obj& r);
    bool operator==(const ReportSplit&) const = default;
};

struct ReportSkill {
    QString name;
    int n = 0;
    bool reliable = false;
    std::optional<double> winRate;
    std::optional<double> winRateLo;
    std::optional<double> winRateHi;
    std::optional<double> excessPp;
    std::optional<double> holdBars;
    std::optional<double> maxDrawdown;  // percent

    static ReportSkill fromJson(const json::Obj& r);
    bool operator==(const ReportSkill&) const = default;
};

struct TrainReport {
    int games = 0;     // scored games the report covers
    int allGames = 0;  // all finished games
    int minN = 0;
    int minBucketGames = 0;
    ReportTrend trend;
    ReportMatrix matrix;
    ReportCosts costs;
    ReportSplit split;
    std::vector<ReportSkill> skill;
    std::vector<QString> notes;

    static TrainReport fromJson(const json::Obj& r);
    bool operator==(const TrainReport&) const = default;
};

}  // namespace vt
