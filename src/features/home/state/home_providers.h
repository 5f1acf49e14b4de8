#pragma once
// The player's standing: tier, achievements, the season's board and the wallet. Guests
// are asked for like everyone else (the guest header names them), except the wallet.

#include "features/home/model/achievements.h"
#include "features/home/model/leaderboard.h"
#include "features/home/model/tier.h"
#include "features/home/model/wallet.h"
#include "state/state.h"

namespace vt {

// Each reloads when the games change and when the player signs in or out.
extern const state::AsyncProvider<TierStatus> tierProvider;
extern const state::AsyncProvider<AchievementBook> achievementsProvider;
extern const state::AsyncProvider<Leaderboard> leaderboardProvider;
// Reloads when the player signs in or out or the login's tokens change; not after games.
extern const state::AsyncProvider<WalletSummary> walletProvider;

}  // namespace vt
