#pragma once
// What other features use of the home page's records: the tier move of a finished game,
// the icons of achievements and the balanced rows of their shelf, the wallet's change
// text, the verdict against holding and the signed count of the board.

#include "features/home/model/achievement_icon.h"
#include "features/home/model/achievements.h"
#include "features/home/model/home_report.h"
#include "features/home/model/leaderboard.h"
#include "features/home/model/tier.h"
#include "features/home/model/wallet.h"
