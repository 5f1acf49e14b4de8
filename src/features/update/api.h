#pragma once
// What other features use of updates: the gate on the home page and the
// check-for-updates command of the more menu and the profile page.

#include "features/update/ui/check_for_updates.h"
#include "features/update/ui/update_gate.h"
