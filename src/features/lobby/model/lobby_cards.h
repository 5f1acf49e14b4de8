#pragma once
// The texts and choices of the lobby's cards: the suggestion, the weekly theme, the
// pattern and goal cards.

#include "features/lobby/model/train_suggestion.h"
#include "features/training/model/catalog.h"
#include "features/training/model/train_week.h"

#include <QString>

#include <optional>
#include <vector>

namespace vt {

// False without a suggestion, for kind "none" or an empty title, and for "resume" when
// resume suggestions are hidden.
bool suggestionShows(const std::optional<TrainSuggestion>& s, bool hideResume);
// "今天已经换掉 N 局" when N > 0.
std::optional<QString> suggestionSwapLine(const TrainSuggestion& s);

// "{pool} · 本周你打了 N 局".
QString weekMineLine(const WeekTheme& theme, const WeekPlays& mine);
// "上周练的是「…」，你打了 N 局".
QString weekLastLine(const WeekLast& last);

// Entry patterns first, then exit patterns, each in the server's order.
std::vector<TrainPattern> patternsInRowOrder(const std::vector<TrainPattern>& patterns);

enum class PatternTap { backtest, train, none };
PatternTap patternTap(const TrainPattern& p);

enum class PatternStateTone { accent, subtle };
struct PatternStateText {
    QString text;
    PatternStateTone tone = PatternStateTone::subtle;
};
// "只能回测 · 点开去跑", the pool label, or "还没建池".
PatternStateText patternStateText(const TrainPattern& p);
// 0.45 for a trainable pattern without a pool, else 1.
double patternOpacity(const TrainPattern& p);

}  // namespace vt
