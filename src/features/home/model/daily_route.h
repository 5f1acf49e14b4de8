#pragma once
// Where the daily question's action leads.

#include <QString>

namespace vt {

struct DailyQuestion;

// The day's game: a new daily game of the question's mode until it is played, then the
// played game (or, without its id, the daily game again).
QString dailyCtaRoute(const DailyQuestion& q);

}  // namespace vt
