#pragma once
// The small read-only replies besides the game itself: patterns and their back-test
// verdicts, the daily question, a day's minute bars, order reasons, goals, the focus note.

#include "core/json/reader.h"

#include <QString>

#include <optional>
#include <vector>

namespace vt {

// The server's back-test of a pattern.
struct PatternVerdict {
    double edgeLocalPp = 0;  // extra return per trade against random entries, in points
    double edgeLocalT = 0;
    int nTrades = 0;
    int holdBars = 0;
    int universeN = 0;
    int yearFrom = 0;
    QString measuredAt;
    std::optional<QString> market;

    // Any value: none unless an object with numbers under "edge_local_pp" and
    // "edge_local_t". Only a non-number under those two keys fails.
    static std::optional<PatternVerdict> tryFrom(const json::Value& value);

    bool significant() const;
    int direction() const;  // 1, -1, or 0 when not significant
    QString tagFor(bool exitSide) const;
    QString lineFor(bool exitSide) const;
    QString rulerLine() const;

    bool operator==(const PatternVerdict&) const = default;
};

struct TrainPattern {
    enum class Side { entry, exit };

    QString id;
    QString name;
    QString hint;
    int poolSize = 0;
    QString unit;
    bool ready = false;
    bool trainable = true;
    std::optional<PatternVerdict> verdict;
    Side side = Side::entry;

    bool isExit() const { return side == Side::exit; }

    static TrainPattern fromJson(const json::Obj& r);
    bool operator==(const TrainPattern&) const = default;
};

struct DailyBoardRow {
    int rank = 0;
    QString nickname;
    double excessPct = 0;
    bool isMe = false;

    static DailyBoardRow fromJson(const json::Obj& r);
    bool operator==(const DailyBoardRow&) const = default;
};

struct DailyStreak {
    int days = 0;
    bool playedToday = false;

    static DailyStreak fromJson(const json::Obj& r);
    bool operator==(const DailyStreak&) const = default;
};

struct DailyQuestion {
    QString mode;  // empty: no question today
    QString modeLabel;
    std::optional<int> playBars;
    bool played = false;
    std::optional<QString> sessionId;
    std::optional<int> myRank;
    std::vector<DailyBoardRow> board;
    int joined = 0;
    std::optional<DailyStreak> streak;

    static DailyQuestion fromJson(const json::Obj& r);
    bool operator==(const DailyQuestion&) const = default;
};

struct IntradayBar {
    QString t;
    std::optional<double> o;
    std::optional<double> h;
    std::optional<double> l;
    double c = 0;
    double v = 0;
    std::optional<double> avg;

    static IntradayBar fromJson(const json::Obj& r);
    bool operator==(const IntradayBar&) const = default;
};

struct IntradayTick {
    int at = 0;  // index into the bars
    QString label;

    static IntradayTick fromJson(const json::Obj& r);
    bool operator==(const IntradayTick&) const = default;
};

struct IntradayView {
    bool available = false;
    std::optional<QString> reason;
    QString scaleLabel;
    std::vector<IntradayTick> ticks;
    std::optional<double> prevClose;
    std::vector<IntradayBar> bars;

    std::vector<double> closes() const;
    std::vector<double> avgs() const;  // NaN where a bar has none
    bool hasAvg() const;

    static IntradayView fromJson(const json::Obj& r);
    bool operator==(const IntradayView&) const = default;
};

struct TrainReason {
    QString id;
    QString label;
    QString hint;
    QString side = QStringLiteral("both");  // "open", "close" or "both"

    bool forOpen() const;
    bool forClose() const;

    static TrainReason fromJson(const json::Obj& r);
    bool operator==(const TrainReason&) const = default;
};

struct TrainGoal {
    QString id;
    QString title;
    QString why;

    static TrainGoal fromJson(const json::Obj& r);
    bool operator==(const TrainGoal&) const = default;
};

// The pinned note the player keeps in view across games.
struct TrainFocus {
    QString sessionId;
    QString note;

    static TrainFocus fromJson(const json::Obj& r);
    bool operator==(const TrainFocus&) const = default;
};

}  // namespace vt
