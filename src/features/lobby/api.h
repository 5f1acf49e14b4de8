#pragma once
// What the home page uses of the lobby: the top-bar actions and their more menu, the
// login-expired notice, the recent-games and profile holders, the question pools with
// the mode tables, the suggestion card and the week holder.

#include "features/lobby/model/lobby_cards.h"
#include "features/lobby/model/mode_catalog.h"
#include "features/lobby/model/mode_pool.h"
#include "features/lobby/state/lobby_locations.h"
#include "features/lobby/state/lobby_providers.h"
#include "features/lobby/ui/lobby_cards.h"
#include "features/lobby/ui/top_bar.h"
