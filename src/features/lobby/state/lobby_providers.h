#pragma once
// The holders the lobby and the home page share: recent games, the home profile, the
// question pools of the modes, today's suggestion and the weekly theme.

#include "features/lobby/model/mode_pool.h"
#include "features/lobby/model/train_suggestion.h"
#include "features/profile/model/train_profile.h"
#include "features/training/model/session_record.h"
#include "features/training/model/train_week.h"
#include "state/state.h"

#include <optional>
#include <vector>

namespace vt {

// Signed in: the twelve most recent games; otherwise empty, without a request. Reloads
// on any change of the account state and when the games change.
extern const state::AsyncProvider<std::vector<SessionRecord>> historyProvider;
// Signed in: the player's profile; otherwise none, without a request. Reloads like
// historyProvider.
extern const state::AsyncProvider<std::optional<TrainProfile>> homeProfileProvider;
// The pools by mode; empty on any failure, never failed. Kept for the run, reloaded only
// when the signed-in flag flips or the client is replaced.
extern const state::AsyncProvider<ModePools> modePoolsProvider;
// Signed in: today's suggested game, none on any failure; guests never ask.
extern const state::AsyncProvider<std::optional<TrainSuggestion>> suggestionProvider;
// The weekly theme (guests too); none on any failure. Reloads when the games change
// and when the signed-in flag flips.
extern const state::AsyncProvider<std::optional<TrainWeek>> weekProvider;

}  // namespace vt
