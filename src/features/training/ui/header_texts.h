#pragma once
// What the top of the training screen shows: which header (the wide row from 1000 px,
// else the compact bar), its title, chips and the goal or previous-game line, worked
// out from the game and the window width alone.

#include "design/palette.h"
#include "features/training/model/session_view.h"

#include <QString>

#include <optional>

namespace vt {

struct DailyQuestion;

// The expanded size class: the wide header instead of the compact bar.
bool trainingHeaderIsWide(double windowWidth);

// The line beside the title (wide) or under the bar (compact).
enum class HeaderLineKind { none, goal, prev };
HeaderLineKind headerLineFor(const SessionView* view);

// The chip of the pattern the game is built on, or of the signal a hint game names.
struct PatternChipSpec {
    QString label;
    std::optional<QString> patternId;
    std::optional<PatternFacts> facts;  // only a pattern chip carries facts
    bool signal = false;                // the signal chip ("hint-signal-chip")
    // Opens the facts sheet: only with at least one labelled figure.
    bool tappable() const { return facts && !facts->facts.empty(); }
    bool operator==(const PatternChipSpec&) const = default;
};
std::optional<PatternChipSpec> patternChipFor(const SessionView* view, bool noHint);
double patternChipMaxWidth(bool wideHeader);

enum class DailySlotKind { none, today, todo };
// today: this game is today's question; todo: today's question is still open.
DailySlotKind dailySlotFor(bool gameIsDaily, const std::optional<DailyQuestion>& question);

// Everything the header shows at a window width.
struct TrainingHeaderPlan {
    bool wide = false;
    QString title;                          // the mode, or "训练" before a game
    std::optional<QString> customChip;      // "重打 · 不计分" / "指定 · 不计分"
    std::optional<PatternChipSpec> pattern;
    double patternMaxWidth = 0;
    std::optional<QString> progress;        // "12 / 120"
    HeaderLineKind line = HeaderLineKind::none;
    bool helpButton = false;                // the wide header's glossary button
    bool keysButton = false;                // the wide header's key list, with a keyboard
    bool operator==(const TrainingHeaderPlan&) const = default;
};
TrainingHeaderPlan trainingHeaderPlan(const SessionView* view, bool noHint, double windowWidth, bool hardwareKeyboard);

QString customChipText(bool replay);
QString progressChipText(int cursor, int totalBars);

// "上次 +1.20% · 开仓 4 次": the result in its trend colour, then the note or a figure.
struct PrevLineText {
    std::optional<QString> result;
    VtColor resultColor = VtColor::textMuted;
    QString detail;
    bool operator==(const PrevLineText&) const = default;
};
PrevLineText prevLineText(const TrainPrev& prev);

QString goalLineText(const QString& title);
VtColor goalProgressColor(std::optional<bool> onTrack);
// Lines the goal title takes under the compact bar: one when "这一局：{title}" fits
// beside the flag (and the progress text with its gap), else two.
int goalChipLines(double maxWidth, double titleWidth, std::optional<double> progressWidth);

}  // namespace vt
