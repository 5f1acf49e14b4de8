// Other players on this server: a few accounts that play ordinary games here, each in
// a style of its own, so the season's board and the daily question have company. They
// go through the same game code as every caller; nothing about them is made up.

#include "app.h"

#include "catalogue.h"
#include "game_store.h"
#include "rng.h"

#include <algorithm>

namespace vtdev {

void GameStore::playCrowd(const std::vector<std::string>& names, int games, bool daily) {
    for (std::size_t p = 0; p < names.size(); ++p) {
        const std::string owner = "u:" + names[p];
        Rng rng(hashCombine(seed_, hashText("crowd:" + names[p])));
        // How often this player buys at all, and how long it holds.
        const double keen = rng.uniform(0.5, 1.0);
        auto playOne = [&](CreateRequest req) {
            req.parkActive = true;
            const Game& g = create(owner, req, true);
            const std::string id = g.id;
            if (g.status != "active") return;
            const int total = g.total;
            const int start = g.cursor;
            try {
                if (rng.uniform() < keen) {
                    const int wait = int(rng.between(0, std::max(0, (total - start) / 3)));
                    if (wait > 0) step(owner, id, wait);
                    order(owner, id, "buy", rng.uniform(0.3, 1.0), std::nullopt, std::nullopt);
                    const Game& now = view(owner, id);
                    const int hold = int(rng.between(1, std::max(1, (now.total - now.cursor) / 2)));
                    if (now.cursor < now.total) step(owner, id, hold);
                    if (view(owner, id).cursor < view(owner, id).total)
                        order(owner, id, "sell", 1.0, std::nullopt, std::nullopt);
                }
            } catch (const ApiError&) {
                // A refused order (a limit, T+1) is part of playing; the game goes on.
            }
            const Game& now = view(owner, id);
            if (now.status == "active" && now.cursor < now.total) step(owner, id, now.total - now.cursor);
            if (view(owner, id).status == "active") finish(owner, id, true);
        };
        for (int k = 0; k < games; ++k) {
            CreateRequest req;
            req.mode = "blind_a";
            playOne(req);
        }
        if (daily) {
            CreateRequest req;
            req.mode = dailyMode(catalogue_).id;
            req.daily = true;
            playOne(req);
        }
    }
}

namespace {

std::vector<std::string> crowdNames(const Catalogue& cat, int players) {
    std::vector<std::string> names;
    const json& file = cat.file("crowd");
    const json& list = file.is_object() && file.contains("players") ? file["players"] : json::array();
    for (int i = 0; i < players; ++i) {
        if (i < int(list.size()) && list[std::size_t(i)].is_string()) {
            names.push_back(list[std::size_t(i)].get<std::string>());
        } else {
            names.push_back("练习者" + std::to_string(i + 1));
        }
    }
    return names;
}

}  // namespace

void registerCrowdRoutes(App& app) {
    // {players, games, daily}: that many other players each play that many games now.
    app.dev.add("POST", "/crowd", [&app](Call& c) -> json {
        const long long players = optInt(c.body, "players").value_or(5);
        const long long games = optInt(c.body, "games").value_or(6);
        if (players < 0 || players > 50 || games < 0 || games > 100)
            throw invalidField("", "players 在 0 到 50 之间，games 在 0 到 100 之间");
        const bool daily = optBool(c.body, "daily").value_or(true);
        app.games->playCrowd(crowdNames(*app.catalogue, int(players)), int(games), daily);
        return json{{"players", players}, {"games", games}};
    });
    if (app.options().crowd > 0) {
        auto play = [&app] { app.games->playCrowd(crowdNames(*app.catalogue, app.options().crowd), 6, true); };
        play();
        app.resetHooks.push_back(play);
    }
}

}  // namespace vtdev
