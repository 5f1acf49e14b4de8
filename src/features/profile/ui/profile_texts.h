#pragma once
// The words and figures of the profile page, worked out from the records alone so that
// the views only place them.

#include "features/profile/model/train_note.h"
#include "features/profile/model/train_profile.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace vt {

// "—" when absent; else "+" for 0 or more, two decimals and "%".
QString profilePct(std::optional<double> x);
// "+3", "-2": no decimals, "+" for 0 or more.
QString signedWhole(double x);
// "+0.00pp", "-1.50pp".
QString signedPp(double x);
// A share of 1 as a whole percent without the sign: 0.5 -> "50".
QString sharePercent(double share);
// "50%（32~68%）".
QString rateWithInterval(double rate, double lo, double hi);

// ---- results ----------------------------------------------------------------------------

QString notEnoughText(const TrainProfile& p);
// The end figure of the trend: "+3 局".
QString trendEndText(double last);
QString trendExplanation(int count);
// The one sentence that says what the trend line shows.
QString trendTextVersion(const std::vector<double>& values);

// One figure of the overall grid; `tone`, when present, colours the value by its sign.
struct ProfileStat {
    QString key;
    QString label;
    QString value;
    std::optional<QString> sub;
    std::optional<double> tone;
    bool operator==(const ProfileStat&) const = default;
};
std::vector<ProfileStat> overallStats(const TrainProfile& p);
// The line under a return figure, from its excess over holding and the return itself.
std::optional<QString> returnSub(std::optional<double> excess, std::optional<double> ret);
// Whether the page explains "pp" under the overall figures.
bool ppBelow(const TrainProfile& p);
// The first habit to change, if any.
const Habit* topProblem(const TrainProfile& p);
QString topProblemText(const Habit& h);
// "3 种理由 · 1 种要改".
QString foldCount(int count, const QString& unit, int warn);

// The tiles of the habits that need more games: a habit alone, or the habits that share
// the same progress evidence (two or more), in list order at the place of the first.
struct ThinTile {
    std::vector<std::size_t> habits;  // indexes into the list given
    bool operator==(const ThinTile&) const = default;
};
std::vector<ThinTile> thinTiles(const std::vector<const Habit*>& thin);

// ---- progress, skill, next step, redraws, split, families ------------------------------

QString deltaHeadline(double delta);
QString progressWindow(const Improvement& imp);
QString progressNotEnough(const Improvement& imp);

struct ProgressPatternRow {
    QString id;
    QString name;
    QString window;  // "最近 3 / 最早 3 局"
    QString delta;   // "+1.20pp"
    bool accent = false;
    bool operator==(const ProgressPatternRow&) const = default;
};
struct ProgressByPattern {
    std::vector<ProgressPatternRow> rows;  // reliable patterns, largest delta first
    std::optional<QString> rest;           // the line on the patterns that are not yet
    bool operator==(const ProgressByPattern&) const = default;
};
ProgressByPattern progressByPattern(const ProfileImprovement& imp, const std::map<QString, QString>& names);

// Reliable rows first, larger excess first; then the others, more games first.
std::vector<SkillRow> skillOrder(std::vector<SkillRow> rows);
QString skillNote(std::optional<int> minN);
// The line of a row without figures yet.
QString skillShortText(int n, std::optional<int> minN);
struct SkillCell {
    QString text;  // label, blank, value
    bool accent = false;
    bool operator==(const SkillCell&) const = default;
};
std::vector<SkillCell> skillCells(const SkillRow& row, const PatternStat* pattern);

std::optional<QString> nextFigure(const NextStep& step);
QString redrawFact(const TrainRedraws& r);
std::optional<QString> redrawFast(const TrainRedraws& r);
QString splitLine(const QString& label, int games, int net);
// The line under the family chips.
QString familyNote(const std::vector<ProfileFamily>& families, const QString& selected);

// ---- evidence and operation cards -------------------------------------------------------

QString splitPartText(const SplitPart& part, const QString& unit);
QString rateHead(const RateEvidence& e);
QString progressText(const ProgressEvidence& e);
// The card title up to its first " · ".
QString shortTitle(const QString& title);
// The fold button of the cards beyond the first two.
QString opsMoreText(const std::vector<OpsCard>& cards, bool open);

// ---- abilities --------------------------------------------------------------------------

// "—" when absent, else one decimal.
QString abilityScore(std::optional<double> score);
// The value of an axis in the numbered list: its score, "覆盖" or "未测".
QString abilityAxisValue(const AbilityItem& item);
QString abilityItemTitle(const AbilityItem& item);
// The entries of the training reference targets, in their order.
std::vector<QString> abilityThresholds(const TrainAbility& a);
std::optional<QString> abilityCoverageLine(const TrainAbility& a);
std::optional<QString> abilityGoalLine(const TrainAbility& a);
QString abilityItemsSummary(const TrainAbility& a);
// "权重 35% · 目标 6.0", none when neither is there.
std::optional<QString> abilityScoreSub(std::optional<double> weight, std::optional<double> target);
std::optional<double> abilityThreshold(const TrainAbility& a, const QString& key);
// Columns of the score cards across `width` (base card 112 px times the text scale).
int abilityScoreColumns(double width, double textScale);
// Columns of the numbered axis list, from the widest label and value.
int abilityAxisColumns(double width, double labelWidth, double valueWidth);

// ---- tables and notes -------------------------------------------------------------------

QString excessCellText(std::optional<double> excess);
std::optional<QString> reasonRate(const ReasonStat& r);
std::optional<QString> exitRate(const ExitReasonStat& r);
QString goalResult(const GoalStat& g);
std::optional<QString> goalUnjudged(const GoalStat& g);
QString noteMeta(const TrainNote& n);
std::optional<QString> noteResult(const TrainNote& n);

}  // namespace vt
