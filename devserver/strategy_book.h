#pragma once
// The strategies games can follow: the catalogue's built-ins and the ones each player
// keeps, with each one's record from the games played under it.

#include "game.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace vtdev {

class StrategyBook {
public:
    StrategyBook(Market& market, const Catalogue& catalogue, const GameBook& games)
        : market_(market), catalogue_(catalogue), games_(games) {}
    void clear() { own_.clear(); }

    // A player keeps at most this many strategies of their own.
    static constexpr std::size_t kMaxStrategies = 100;

    // A built-in, or one of the owner's that is not archived; null otherwise.
    const json* find(const std::string& owner, const std::string& id) const;
    // The strategy a game follows as it stands now; null without one.
    const json* of(const Game& g) const;

    json list(const std::string& owner, bool signedIn);
    json create(const std::string& owner, const json& body);
    json update(const std::string& owner, const std::string& id, const json& body);
    json archive(const std::string& owner, const std::string& id);

private:
    Market& market_;
    const Catalogue& catalogue_;
    const GameBook& games_;
    std::map<std::string, std::vector<json>> own_;  // owner -> their strategies, as stored
};

}  // namespace vtdev
