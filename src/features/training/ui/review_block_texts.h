#pragma once
// The words of the review's trip, gap, comparison and card blocks. Pure: the blocks are
// built from these, and each sentence can be checked alone.

#include <QString>

#include <optional>
#include <vector>

namespace vt {

struct DataRecipe;
struct EntryJudged;
struct ReviewGap;
struct ReviewOpenLot;
struct ReviewRepeat;
struct ReviewRepeatGame;
struct ReviewTrip;
struct ReviewVsUsual;
struct ReviewWave;
struct SessionReview;
struct VsUsualItem;

// Trips and open lots.

// 1 decimal from 100 up, 2 from 10 up, else 3.
QString reviewPrice(double price);
// "多" for a long side, "空" for any other.
QString tripSideWord(const QString& side);
// "手动", "止损", "止盈", "强平", "自动", or the kind itself.
QString tripExitWord(const QString& exit);
QString tripTitle(const ReviewTrip& trip, const QString& unit);
QString tripSubLine(const ReviewTrip& trip);
QString openLotTitle(const ReviewOpenLot& lot, const QString& unit);
QString openLotSubLine(const ReviewOpenLot& lot);
// The sentence on how the entry went; none when there is nothing to say.
std::optional<QString> entryNote(const EntryJudged& judged);
// The sentence on how the exit went; none without bars after it.
std::optional<QString> exitNote(const ReviewTrip& trip);
// "+1234" and "+3.20%": a row's result.
QString tripPnlText(double pnl);
QString tripPnlPctText(double pnlPct);
// "{pnl} · {pnl_pct}%" of a causes row.
QString tripResultText(double pnl, double pnlPct);
// "开 @12.34" of an open lot's causes row.
QString openLotResultText(double openPrice);

struct ExitSummary {
    QString text;
    bool accent = false;  // some exits came early
    bool operator==(const ExitSummary&) const = default;
};
// None when no exit could be judged.
std::optional<ExitSummary> exitSummary(int judged, int early);

// "这一局 N 笔" or "这一局 L 笔：A 2 · B 1", labels by count, ties by first sight.
QString tripCauseSummary(const std::vector<ReviewTrip>& trips, const std::vector<ReviewOpenLot>& lots);

// Gaps against the rule.

// Of the gaps that carry a repeat, the one counted most often; the earlier on a tie.
std::optional<ReviewRepeat> bestRepeat(const std::vector<ReviewGap>& gaps);
QString gapRangeText(const ReviewGap& gap);
QString gapPresenceText(const ReviewGap& gap);
QString gapImpactText(const ReviewGap& gap);
QString gapListTitle(const QString& title, bool interactive);
QString repeatText(const ReviewRepeat& repeat);
QString repeatToggleText(bool open, int games);
QString repeatItemText(const ReviewRepeatGame& game);

// Against the player's usual games.

QString vsUsualThinText(int n, int min);
QString vsUsualTitle(int n);
// "{this} · 平时 {usual}".
QString vsUsualValues(const VsUsualItem& item);
// None unless both usual counts are there.
std::optional<QString> vsUsualBeat(const ReviewVsUsual& vs);

// Where the result came from.

// How much of the stretch after the settlement the chart draws.
QString afterQuitDrawnNote(const SessionReview& review);
// Whether the drawn stretch is all there is.
QString afterQuitTotalNote(const SessionReview& review);
// The labels of the attribution's lines, and a line's value.
QString attributionInLabel(const SessionReview& review);
QString attributionOutLabel(const SessionReview& review);
QString attributionAfterLabel(const SessionReview& review);
QString attributionValue(double pct);
// The player's share of a wave, 0 to 100.
int waveHeldShare(const ReviewWave& wave);
QString waveLineText(const ReviewWave& wave, bool up);

// The data recipe: "{ts_code} · {window}" and "指纹 {digest} · 复权锚 {anchor}".
QString recipeWindowText(const DataRecipe& recipe);
QString recipeDigestText(const DataRecipe& recipe);
inline const QString kRecipeWhy =
    QStringLiteral("双盲局的数字会随数据修订、复权因子回补而变 —— 这份指纹是这一局存档时的凭据。");

// The closing card's habit sentence.
QString toProfileLine(int exitJudged, int exitEarly);
QString backtestLinkLabel(const QString& name);

}  // namespace vt
