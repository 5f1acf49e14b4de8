#pragma once
// Whether the player has dismissed the training screen's how-to-play note.

#include <QString>

namespace vt {

class Prefs;

inline const QString kHowToPlaySeenKey = QStringLiteral("vt.how_to_play_seen");

// Absent: false; a store that cannot be read counts as seen.
bool howToPlaySeen(const Prefs& prefs);

}  // namespace vt
