// The book of games: lookups by id and owner, and the order the games were made in.

#include "game.h"

#include "http.h"

#include <algorithm>
#include <ctime>

namespace vtdev {

std::string isoTime(long long epoch) {
    std::time_t t = static_cast<std::time_t>(epoch);
    std::tm tm{};
    // gmtime_r breaks the time down in UTC, which the literal Z in the format promises: 0 gives
    // 1970-01-01T00:00:00Z.
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof(buf), "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string todayKey() { return Market::dateText(Market::todayDate()); }

void GameBook::clear() {
    byId_.clear();
    order_.clear();
}

Game& GameBook::add(Game g) {
    // The id is copied first because g is moved from in the next line. emplace keeps an existing
    // entry, so the id must be new to the book; GameStore::newId sees to that.
    const std::string id = g.id;
    Game& added = byId_.emplace(id, std::move(g)).first->second;
    order_.push_back(id);
    return added;
}

void GameBook::remove(const std::string& id) {
    byId_.erase(id);
    order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
}

const Game* GameBook::find(const std::string& id) const {
    const auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : &it->second;
}

Game& GameBook::own(const std::string& owner, const std::string& id) {
    auto it = byId_.find(id);
    // Another identity's game is as good as missing.
    if (it == byId_.end() || it->second.owner != owner) throw notFound("这一局不存在");
    return it->second;
}

std::vector<const Game*> GameBook::of(const std::string& owner) const {
    std::vector<const Game*> out;
    // Walking the order backwards puts the newest game first, which callers that take the first
    // match rely on. The pointers lead into the map and hold until that game is removed.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        auto g = byId_.find(*it);
        if (g != byId_.end() && g->second.owner == owner) out.push_back(&g->second);
    }
    return out;
}

}  // namespace vtdev
