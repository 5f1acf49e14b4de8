#include "features/training/state/how_to_play.h"

#include "core/storage/prefs.h"

namespace vt {

bool howToPlaySeen(const Prefs& prefs) {
    try {
        return prefs.getBool(kHowToPlaySeenKey).value_or(false);
    } catch (const std::exception&) {
        return true;
    }
}

}  // namespace vt
