#pragma once
// The words of the review: the equity curve's legend and verdict, the comparison with
// the previous game, the holding line, the goal verdict and the note field's status.
// A figure that is not finite is written "—".

#include <QString>

#include <optional>
#include <vector>

namespace vt {

struct Scorecard;
struct SessionView;
struct TrainPrev;

// "+3.20%", "-12.50%", "—" for none or a value that is not finite.
QString signedPctText(std::optional<double> v);

// The three returns of the equity curve, in percent.
struct EquityFigures {
    double you = 0;
    double hold = 0;
    std::optional<double> rule;  // only when the rule curve is as long as the player's and has two points
};
// From the score where it has the figure, else from the last point of each curve.
EquityFigures equityFigures(const std::vector<double>& equity, const std::vector<double>& hold,
                            const std::vector<double>& rule, const Scorecard* score);
// "{label} {sign}{pct}%".
QString equityKeyText(const QString& label, double pct);
// One comparison clause: a tie below half a point, else who made how many points more or less.
QString equityClause(const QString& left, const QString& right, double points);
QString equityVerdict(const EquityFigures& f);
// "你 +1.00%、一直拿着 +2.00%、照规则 +3.00%。"
QString equityCurveText(const EquityFigures& f);
inline const QString kRuleText =
    QStringLiteral("照规则：收盘站上20日线就满仓、跌破就清仓，手续费照收。一局说不上话 —— 训练画像里有你所有局加起来的这笔账。");

// This game's figures beside the previous game's.
struct PrevNow {
    std::optional<double> returnPct;
    std::optional<int> openCount;
    std::optional<double> maxDrawdownPct;
    std::optional<int> playedBars;

    // Every figure from the score (none without one); played bars only from 1 up.
    static PrevNow of(const Scorecard* score);
    bool operator==(const PrevNow&) const = default;
};

struct PrevBetter {
    std::optional<bool> returnPct;
    std::optional<bool> drawdown;
    bool operator==(const PrevBetter&) const = default;
};
// Judged only for games equally long; a drawdown counts by its size, whatever its sign.
PrevBetter prevBetterOf(const TrainPrev& prev, const PrevNow& now);
QString prevWindowNote(const TrainPrev& prev, const PrevNow& now);
// "—" or "{count} 次".
QString prevTimes(std::optional<int> count);

struct PrevRow {
    QString label;
    QString before;
    QString now;
    std::optional<bool> better;
    bool operator==(const PrevRow&) const = default;
};
// The rows with a figure on either side, in the order return, openings, drawdown.
std::vector<PrevRow> prevRows(const TrainPrev& prev, const PrevNow& now);

// "持仓率 42% · 持了 12 天"; none without a score or a played bar.
std::optional<QString> holdingLine(const SessionView& record);

// The status word of a game's goal: "做到了", "没做到", "判不了".
QString goalVerdictWord(std::optional<bool> done);

// The note field's status line: the failure when there is one, else what the last save did.
struct NoteStatus {
    QString text;
    bool failed = false;
    bool operator==(const NoteStatus&) const = default;
};
std::optional<NoteStatus> noteStatus(const std::optional<QString>& error, const std::optional<QString>& saved);
// The failure of a save that needs a login, or of any other kind.
QString noteSaveFailure(bool needsLogin);
QString notePinFailure(bool needsLogin);
// A note longer than the limit is refused before it is sent.
QString noteTooLong(int maxLength);
// Characters as the server counts them (code points, not UTF-16 units).
int noteLength(const QString& text);

}  // namespace vt
