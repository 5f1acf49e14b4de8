#pragma once
// What other features use of strategies: the sheet that picks the strategy a game is
// played under.

#include "features/strategy/ui/strategy_picker_sheet.h"
