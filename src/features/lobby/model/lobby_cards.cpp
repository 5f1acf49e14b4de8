/*
 * Turns suggestions, weekly themes and patterns into the texts and choices their cards show,
 * without keeping any state. The tap, the state text and the opacity of a pattern are decided
 * separately from the same two flags, trainable and ready, so a change to one has to be matched in
 * the others.
 */
#include "features/lobby/model/lobby_cards.h"

#include "features/lobby/model/mode_pool.h"

#include <algorithm>

namespace vt {

bool suggestionShows(const std::optional<TrainSuggestion>& s, bool hideResume) {
    if (!s || s->kind == QLatin1String("none") || s->title.isEmpty()) return false;
    return !(hideResume && s->kind == QLatin1String("resume"));
}

std::optional<QString> suggestionSwapLine(const TrainSuggestion& s) {
    if (s.todaySwapped <= 0) return std::nullopt;
    return QStringLiteral("今天已经换掉 %1 局").arg(s.todaySwapped);
}

QString weekMineLine(const WeekTheme& theme, const WeekPlays& mine) {
    return patternPoolLabel(theme.poolSize, theme.unit) + QStringLiteral(" · 本周你打了 %1 局").arg(mine.played);
}

QString weekLastLine(const WeekLast& last) {
    return QStringLiteral("上周练的是「") + last.theme.name + QStringLiteral("」，你打了 %1 局").arg(last.plays.played);
}

std::vector<TrainPattern> patternsInRowOrder(const std::vector<TrainPattern>& patterns) {
    std::vector<TrainPattern> out = patterns;
    // The stable partition keeps the incoming order inside both groups, and it works on a copy, so
    // the caller's list is unchanged.
    std::stable_partition(out.begin(), out.end(), [](const TrainPattern& p) { return !p.isExit(); });
    return out;
}

PatternTap patternTap(const TrainPattern& p) {
    // Trainable is tested first: a pattern that cannot be trained leads to the backtest whatever
    // ready says.
    if (!p.trainable) return PatternTap::backtest;
    return p.ready ? PatternTap::train : PatternTap::none;
}

PatternStateText patternStateText(const TrainPattern& p) {
    if (!p.trainable) return {QStringLiteral("只能回测 · 点开去跑"), PatternStateTone::accent};
    if (p.ready) return {patternPoolLabel(p.poolSize, p.unit), PatternStateTone::subtle};
    return {QStringLiteral("还没建池"), PatternStateTone::subtle};
}

double patternOpacity(const TrainPattern& p) { return p.trainable && !p.ready ? 0.45 : 1.0; }

}  // namespace vt
