#pragma once
// What other features use of strategies: the picker sheet that chooses one before a
// game, the record line and its win-rate bar, and the rule-form blocks a back-test form
// is built from.

#include "features/strategy/ui/rule_form.h"
#include "features/strategy/ui/strategy_picker_sheet.h"
#include "features/strategy/ui/strategy_stat_line.h"
#include "features/strategy/ui/strategy_win_rate_bar.h"
