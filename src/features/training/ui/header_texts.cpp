/*
 * Turns a nullable game view and a few window facts into plain values and strings for the header,
 * with no drawing and no stored state. trainingHeaderPlan gathers most of it into one value by
 * asking the small functions here, and a null view still gives a usable plan. The plan says only
 * which line to show; the wording of the goal or previous-game line comes from separate calls.
 */
#include "features/training/ui/header_texts.h"

#include "core/format/number_text.h"
#include "features/training/model/catalog.h"
#include "features/training/ui/ledger_texts.h"

namespace vt {

bool trainingHeaderIsWide(double windowWidth) { return windowWidth >= 1000; }

HeaderLineKind headerLineFor(const SessionView* v) {
    if (!v) return HeaderLineKind::none;
    // A goal takes the line even when a previous game has something to show.
    if (v->goalTitle) return HeaderLineKind::goal;
    if (v->prev && v->prev->hasAnything()) return HeaderLineKind::prev;
    return HeaderLineKind::none;
}

std::optional<PatternChipSpec> patternChipFor(const SessionView* v, bool noHint) {
    if (!v) return std::nullopt;
    if (v->patternName) return PatternChipSpec{*v->patternName, v->pattern, v->patternFacts, false};
    // noHint silences only the signal chip; a pattern name has already returned above, whatever
    // noHint says.
    if (v->signalName && !noHint) return PatternChipSpec{*v->signalName, std::nullopt, std::nullopt, true};
    return std::nullopt;
}

double patternChipMaxWidth(bool wideHeader) { return wideHeader ? 240 : 104; }

DailySlotKind dailySlotFor(bool gameIsDaily, const std::optional<DailyQuestion>& q) {
    // Tested first, so a daily game shows today even when the question is absent or already
    // played.
    if (gameIsDaily) return DailySlotKind::today;
    if (q && !q->played) return DailySlotKind::todo;
    return DailySlotKind::none;
}

TrainingHeaderPlan trainingHeaderPlan(const SessionView* v, bool noHint, double windowWidth, bool hardwareKeyboard) {
    TrainingHeaderPlan p;
    p.wide = trainingHeaderIsWide(windowWidth);
    p.title = v && !v->modeLabel.isEmpty() ? v->modeLabel : QStringLiteral("训练");
    if (v && v->custom) p.customChip = customChipText(v->replayOf.has_value());
    p.pattern = patternChipFor(v, noHint);
    p.patternMaxWidth = patternChipMaxWidth(p.wide);
    if (v) p.progress = progressChipText(v->cursor, v->totalBars);
    p.line = headerLineFor(v);
    p.helpButton = p.wide;
    p.keysButton = p.wide && hardwareKeyboard;
    return p;
}

QString customChipText(bool replay) { return replay ? QStringLiteral("重打 · 不计分") : QStringLiteral("指定 · 不计分"); }

QString progressChipText(int cursor, int totalBars) { return QStringLiteral("%1 / %2").arg(cursor).arg(totalBars); }

PrevLineText prevLineText(const TrainPrev& prev) {
    PrevLineText t;
    t.detail = prev.note.value_or(QString()).trimmed();
    // A blank note counts as none, so the open count stands in, then the drawdown. Presence is
    // what is tested: a count of 0 still prints 开仓 0 次.
    if (t.detail.isEmpty()) {
        if (prev.openCount) {
            t.detail = QStringLiteral("开仓 %1 次").arg(*prev.openCount);
        } else if (prev.maxDrawdownPct) {
            t.detail = QStringLiteral("最大回撤 ") + fmt::fixed(*prev.maxDrawdownPct, 2) + QStringLiteral("%");
        }
    }
    if (prev.returnPct) {
        t.result = QStringLiteral("上次 ") + fmt::signedFixed(*prev.returnPct, 2) + QStringLiteral("%");
        t.resultColor = trendColor(*prev.returnPct);
    }
    return t;
}

QString goalLineText(const QString& title) { return QStringLiteral("这一局：") + title; }

VtColor goalProgressColor(std::optional<bool> onTrack) {
    if (!onTrack) return VtColor::textMuted;
    return *onTrack ? VtColor::accent : VtColor::down;
}

int goalChipLines(double maxWidth, double titleWidth, std::optional<double> progressWidth) {
    // With maxWidth 360 and a progress text 60 wide, 360 - 47 - 68 leaves 245: a title of 245
    // takes one line, one of 246 takes two.
    const double progress = progressWidth ? *progressWidth + 8 : 0;
    // The two 16 px insets, the 13 px flag and its 2 px gap.
    const double available = maxWidth - 32 - 13 - 2 - progress;
    return titleWidth <= available ? 1 : 2;
}

}  // namespace vt
