/*
 * Checks the texts and choices of the training header by calling plain functions on hand-built
 * values, with no widget or server involved. A baseline session view is copied and changed for
 * each situation, and the resulting plan is flattened into one string, so a table row can state
 * the whole header at once. The later tests feed single values to the functions behind the
 * previous-game line, the goal line and the daily question slot. No test depends on another, so
 * they can run in any order.
 */
#include "features/training/model/catalog.h"
#include "features/training/ui/header_texts.h"

#include "features/training/reading.h"

#include <gtest/gtest.h>

#include <string>

namespace vt {
namespace {

// A running game with nothing optional set: its plan holds the title and the progress "12 / 120",
// so whatever else appears in an expected string comes from the fields a test adds.
SessionView game() {
    SessionView v;
    v.sessionId = QStringLiteral("g1");
    v.modeLabel = QStringLiteral("A股盲练");
    v.cursor = 12;
    v.totalBars = 120;
    return v;
}

// The order of the tags is fixed here, so a match proves which parts the plan holds but not where
// they sit on screen. A trailing i marks a pattern chip that can be tapped. The width is cut to a
// whole number, so a difference of less than one would go unnoticed.
std::string chips(const TrainingHeaderPlan& p) {
    std::string out = (p.wide ? "wide: " : "compact: ") + p.title.toStdString();
    if (p.customChip) out += " [" + p.customChip->toStdString() + "]";
    if (p.pattern)
        out += std::string(p.pattern->signal ? " [signal " : " [pattern ") + p.pattern->label.toStdString() + " " +
               std::to_string(static_cast<int>(p.patternMaxWidth)) + (p.pattern->tappable() ? " i]" : "]");
    if (p.progress) out += " [" + p.progress->toStdString() + "]";
    if (p.line == HeaderLineKind::goal) out += " goal";
    if (p.line == HeaderLineKind::prev) out += " prev";
    if (p.helpButton) out += " help";
    if (p.keysButton) out += " keys";
    return out;
}

TEST(HeaderTexts, ChipsByWidth) {
    SessionView pattern = game();
    pattern.pattern = QStringLiteral("hammer");
    pattern.patternName = QStringLiteral("锤子线");
    pattern.patternFacts = PatternFacts{QStringLiteral("lower >= 2 * body"), {{QStringLiteral("下影线"), 2.5}}};
    // This view has a signal name as well, yet its rows expect a pattern chip: a pattern takes
    // precedence over a signal.
    pattern.signalName = QStringLiteral("锤子");
    SessionView bareFacts = pattern;
    // The condition text stays and only the list of figures is empty, which is enough to drop the
    // i from the chip.
    bareFacts.patternFacts = PatternFacts{QStringLiteral("cond"), {}};
    SessionView signal = game();
    signal.signalName = QStringLiteral("放量突破");
    SessionView replay = game();
    // A replay sets the custom flag too, so replayOf must decide the label; judged by the flag
    // alone, it would read like the plain custom draw.
    replay.custom = true;
    replay.replayOf = QStringLiteral("g0");
    SessionView custom = game();
    custom.custom = true;
    SessionView both = game();
    both.goalTitle = QStringLiteral("别追高");
    both.prev = TrainPrev{1.2, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    SessionView prev = game();
    prev.prev = TrainPrev{std::nullopt, 4, std::nullopt, std::nullopt, std::nullopt};
    SessionView blankPrev = game();
    blankPrev.prev = TrainPrev{std::nullopt, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("  ")};

    const struct {
        const char* name;
        // A pointer, so that null can stand for having no game, where the header falls back to its
        // general title and has no progress.
        const SessionView* view;
        bool noHint;
        double width;
        bool keyboard;
        const char* expected;
    } cases[] = {
        {"no game, wide", nullptr, false, 1280, true, "wide: 训练 help keys"},
        {"no game, wide, no keyboard", nullptr, false, 1280, false, "wide: 训练 help"},
        {"no game, compact", nullptr, false, 999, true, "compact: 训练"},
        {"the wide header from 1000", &pattern, false, 1000, true, "wide: A股盲练 [pattern 锤子线 240 i] [12 / 120] help keys"},
        {"below it the compact bar", &pattern, false, 999, true, "compact: A股盲练 [pattern 锤子线 104 i] [12 / 120]"},
        {"facts without labelled figures open nothing", &bareFacts, false, 1280, false,
         "wide: A股盲练 [pattern 锤子线 240] [12 / 120] help"},
        {"a signal with hints on", &signal, false, 600, true, "compact: A股盲练 [signal 放量突破 104] [12 / 120]"},
        {"no signal when blind", &signal, true, 600, true, "compact: A股盲练 [12 / 120]"},
        {"a replay", &replay, false, 600, true, "compact: A股盲练 [重打 · 不计分] [12 / 120]"},
        {"a custom draw", &custom, false, 1280, false, "wide: A股盲练 [指定 · 不计分] [12 / 120] help"},
        {"a goal wins over the previous game", &both, false, 1280, false, "wide: A股盲练 [12 / 120] goal help"},
        {"the previous game", &prev, false, 700, false, "compact: A股盲练 [12 / 120] prev"},
        {"a previous game with a blank note shows nothing", &blankPrev, false, 700, false, "compact: A股盲练 [12 / 120]"},
    };
    for (const auto& c : cases) EXPECT_EQ(chips(trainingHeaderPlan(c.view, c.noHint, c.width, c.keyboard)), c.expected) << c.name;
}

TEST(HeaderTexts, PreviousGameLine) {
    const struct {
        const char* name;
        // Filled by position: the return in percent comes first, then the openings, the drawdown
        // third and the note last.
        TrainPrev prev;
        std::optional<QString> result;
        VtColor color;
        QString detail;
    } cases[] = {
        {"a loss with its openings", {-3.456, 4, 12.0, 30, std::nullopt}, "上次 -3.46%", VtColor::down, "开仓 4 次"},
        {"flat: a plus and muted", {0.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, "上次 +0.00%",
         VtColor::textMuted, ""},
        {"the note wins", {2.0, 4, 12.0, std::nullopt, QStringLiteral("  追高了 ")}, "上次 +2.00%", VtColor::up, "追高了"},
        {"the drawdown when nothing else", {std::nullopt, std::nullopt, 7.5, std::nullopt, std::nullopt}, std::nullopt,
         VtColor::textMuted, "最大回撤 7.50%"},
    };
    // Together the rows fix how the detail is chosen: a note wins, trimmed of its blanks, then the
    // openings, then the drawdown. The first row has both 4 openings and a drawdown of 12.0 and
    // shows the openings. Without a return there is no result text and the colour stays muted.
    for (const auto& c : cases) {
        const PrevLineText t = prevLineText(c.prev);
        EXPECT_EQ(t.result, c.result) << c.name;
        EXPECT_EQ(t.resultColor, c.color) << c.name;
        EXPECT_EQ(t.detail, c.detail) << c.name;
    }
}

TEST(HeaderTexts, GoalLineFitsOrWraps) {
    // Available: 400 - 32 - 13 - 2 = 353, less the progress text and its gap of 8.
    EXPECT_EQ(goalChipLines(400, 353, std::nullopt), 1);
    // Half a unit over the room is enough to wrap, so the width must not be rounded down before it
    // is compared.
    EXPECT_EQ(goalChipLines(400, 353.5, std::nullopt), 2);
    // With a progress text of 45 the room is 353 - 45 - 8 = 300: a goal of exactly 300 stays on
    // one line and 301 takes two.
    EXPECT_EQ(goalChipLines(400, 300, 45), 1);
    EXPECT_EQ(goalChipLines(400, 301, 45), 2);
    EXPECT_EQ(goalLineText(QStringLiteral("别追高")), QStringLiteral("这一局：别追高"));
    EXPECT_EQ(goalProgressColor(true), VtColor::accent);
    EXPECT_EQ(goalProgressColor(false), VtColor::down);
    // Progress that is not known yet gets a colour of its own and must not be treated as a failed
    // goal.
    EXPECT_EQ(goalProgressColor(std::nullopt), VtColor::textMuted);
}

TEST(HeaderTexts, DailySlot) {
    DailyQuestion open;
    open.mode = QStringLiteral("blind_a");
    DailyQuestion played = open;
    played.played = true;
    EXPECT_EQ(dailySlotFor(true, std::nullopt), DailySlotKind::today);
    EXPECT_EQ(dailySlotFor(true, open), DailySlotKind::today);
    EXPECT_EQ(dailySlotFor(false, open), DailySlotKind::todo);
    EXPECT_EQ(dailySlotFor(false, played), DailySlotKind::none);
    EXPECT_EQ(dailySlotFor(false, std::nullopt), DailySlotKind::none);
}

}  // namespace
}  // namespace vt
