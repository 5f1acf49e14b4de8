#pragma once
// The one-time explanation of a first game: its three lines, and the preference that
// remembers it was seen (the home page reads it too, to pick the stage of its guide).

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <utility>
#include <vector>

namespace vt {

class Prefs;

// (title, text) in order; the last one counts the bars to play.
std::vector<std::pair<QString, QString>> howToPlayLines(int barsToPlay);

// Absent: not seen. Anything unreadable, a value of another type included, counts as
// seen, so the strip never nags on a broken store. Never throws.
bool howToPlaySeen(const Prefs* prefs);
// Stores that it was seen; a failed write is swallowed.
QCoro::Task<> markHowToPlaySeen(std::shared_ptr<Prefs> prefs);

}  // namespace vt
