// The strategy documents computed on the synthetic market: examples with their ruler,
// and the practice hint of a mode. The book and its changes live in the strategy book
// (strategy_book.cpp).

#include "app.h"

#include "catalogue.h"
#include "game_store.h"
#include "strategy.h"

namespace vtdev {

void registerStrategyRoutes(App& app) {
    Router& r = app.api;
    GameStore& games = *app.games;
    Catalogue& cat = *app.catalogue;
    Market& market = *app.market;
    r.add("GET", "/api/train/strategies/([^/]+)/examples", [&games, &cat, &market](Call& c) -> json {
        const json* s = games.strategies().find(c.who.owner(), c.param(0));
        if (!s) throw notFound("没有这个战法");
        return strategyExamples(market, cat, *s);
    });
    r.add("GET", "/api/train/strategies/([^/]+)/practice", [&games, &cat, &market](Call& c) -> json {
        const json* s = games.strategies().find(c.who.owner(), c.param(0));
        if (!s) throw notFound("没有这个战法");
        const auto mode = c.query("mode");
        if (!mode || mode->empty()) throw invalidField("mode", "缺少 mode", "value_error.missing");
        return strategyPractice(market, cat, *s, *mode, c.query("pattern"));
    });
}

}  // namespace vtdev
