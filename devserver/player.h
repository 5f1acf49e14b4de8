#pragma once
// A player's records around their games: history and notes, the note in focus, the
// daily question, the week's theme, the suggestion, the standing goal, tier, wallet,
// achievements, the leaderboard, and the profile and report computed from the games.

#include "game.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vtdev {

class Scorer;
class SignalEvents;

struct Player {
    int gamesCreated = 0;
    int wallet = 0;
    std::vector<json> walletLog;
    std::vector<std::string> achievements;
    struct Earned {
        std::string session;
        long long at = 0;
    };
    std::map<std::string, Earned> earned;  // node key -> the game it was earned in
    std::optional<std::string> standingGoal;
    std::optional<std::string> focusSession;
    int tierLevel = 0;
};

// The mode today's daily question is played in.
const ModeConfig& dailyMode(const Catalogue& catalogue);

class PlayerRecords {
public:
    PlayerRecords(const Market& market, const Catalogue& catalogue, const GameBook& games, const Scorer& scorer, SignalEvents& events)
        : market_(market), catalogue_(catalogue), games_(games), scorer_(scorer), events_(events) {}
    void clear() { players_.clear(); }

    // Counts the owner's games made; the count goes into the next game's id.
    int countNewGame(const std::string& owner) { return ++player(owner).gamesCreated; }
    const std::optional<std::string>& standingGoal(const std::string& owner) { return player(owner).standingGoal; }
    // After a counted game is scored: its tier change, the wallet's award for an account,
    // and the achievements it earned, written on the game and the player.
    void settle(Game& g, bool signedIn);

    // Pins the game's note as the owner's focus.
    json pin(const std::string& owner, const Game& g);
    json focus(const std::string& owner);
    void clearFocus(const std::string& owner);
    // The game is gone: a focus on it goes too.
    void forgetGame(const std::string& owner, const std::string& id);

    json history(const std::string& owner, int limit, int offset, const std::optional<std::string>& mode, const std::string& filter,
                 bool includeArchived);
    json notes(const std::string& owner, int limit);
    json daily(const std::string& owner);
    json week(const std::string& owner);
    json suggestion(const std::string& owner);
    json settings(const std::string& owner);
    void setStandingGoal(const std::string& owner, const std::optional<std::string>& goal);
    json tier(const std::string& owner);
    json wallet(const std::string& owner, int limit);
    json achievements(const std::string& owner);
    json leaderboard(const std::string& owner);
    // Computed from the owner's finished games, all of them or one family's (profile.cpp).
    json profile(const std::string& owner, const std::optional<std::string>& family);
    // Computed from the owner's scored games (report.cpp).
    json report(const std::string& owner);

private:
    Player& player(const std::string& owner) { return players_[owner]; }
    std::vector<const Game*> gamesOf(const std::string& owner) const { return games_.of(owner); }  // newest first
    json goalProgress(const Game& g, bool final) const;
    std::map<std::string, int> metricsOf(const std::string& owner) const;
    void settleTier(Game& g, Player& me);
    void settleAchievements(Game& g, Player& me);

    const Market& market_;
    const Catalogue& catalogue_;
    const GameBook& games_;
    const Scorer& scorer_;
    SignalEvents& events_;
    std::map<std::string, Player> players_;
};

}  // namespace vtdev
