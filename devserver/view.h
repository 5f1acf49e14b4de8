#pragma once
// A game as the app reads it, in pieces other replies share: one bar, and the game's
// line in the history. The whole session view is GameStore::writeView.

#include "game.h"

namespace vtdev {

// Bar `gameIndex` of the game; its date only when `revealed`.
json barJson(const Game& g, int gameIndex, bool revealed);
// The game's row in the history list; the instrument is named once the game is over.
json recordJson(const Game& g, const Market& market, const Catalogue& catalogue);

}  // namespace vtdev
