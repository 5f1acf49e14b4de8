// The endpoints' side of the games: owner checks, making and replaying games, and the
// catalogue with live numbers; the work itself is done by the units the store owns.

#include "game_store.h"

#include "auth.h"
#include "backtest.h"
#include "crypto.h"
#include "http.h"
#include "rng.h"
#include "text.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace vtdev {

namespace {

std::string hex(const std::array<std::uint8_t, 32>& d) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (auto c : d) {
        // High half of the byte first, so 175 becomes "af" and 10 keeps its leading zero as "0a";
        // 32 bytes give 64 characters.
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// The digest of the bars a game shows, warm-up included: the same stretch gives the same text.
std::string windowDigest(const Game& g) {
    std::string window;
    // Negative indexes reach the warm-up bars, since bar() adds the game's offset; the stretch
    // must therefore be drawn before this runs.
    for (int k = -g.warmup; k < g.total; ++k) {
        const Bar& b = g.bar(k);
        // Room for the longest line: two ints of 11 characters, five numbers of 13 and seven
        // separators make 94, plus the terminator 95. Prices and volume count to six significant
        // digits, so a smaller difference does not change the digest.
        char buf[96];
        std::snprintf(buf, sizeof(buf), "%d|%d|%.6g|%.6g|%.6g|%.6g|%.6g;", b.date, b.minute, b.o, b.h, b.l, b.c, b.v);
        window += buf;
    }
    return hex(sha256(window));
}

// Refuses a bad request before anything is changed. The result refers into the catalogue, and
// games keep its address as their mode, so the catalogue must outlive them.
const ModeConfig& checkedMode(const Catalogue& catalogue, const CreateRequest& req) {
    const ModeConfig* mode = catalogue.mode(req.mode);
    if (!mode) throw ruleRefusal("没有这个品类", "unknown_mode");
    if (!mode->ready) throw ruleRefusal("这个品类还没开放", "mode_not_ready");
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. Both
    // ends, 1000 and 1e9, are allowed.
    if (!(req.initialCash >= 1000 && req.initialCash <= 1e9)) throw invalidField("initial_cash", "initial_cash 应在 1000 到 10 亿之间");
    if (req.yearFrom && req.yearTo && *req.yearFrom > *req.yearTo) throw invalidField("year_from", "year_from 不能晚于 year_to");
    if (req.setup && *req.setup != "up" && *req.setup != "down" && *req.setup != "range")
        throw invalidField("setup", "setup 只能是 up、down 或 range");
    if (req.holdPnl && *req.holdPnl != "loss" && *req.holdPnl != "profit")
        throw invalidField("hold_pnl", "hold_pnl 只能是 loss 或 profit");
    if (mode->minute && (req.yearFrom || req.yearTo || req.setup))
        throw ruleRefusal("分钟局按交易日切窗口，用不上市况与开局走势", "filter_unsupported");
    if (mode->eventSampled && req.setup) throw ruleRefusal("这个品类围绕事件出题，用不上开局走势", "filter_unsupported");
    return *mode;
}

}  // namespace

// Members are built in the order the class declares them, not the order of this list. Units take
// references to ones built earlier, such as the scorer to the trader and strategies, so moving a
// declaration can hand out a reference to something not yet built.
GameStore::GameStore(Market& market, const Catalogue& catalogue, unsigned seed)
    : market_(market),
      catalogue_(catalogue),
      seed_(seed),
      events_(market),
      stretches_(market, catalogue, events_),
      trader_(market),
      strategies_(market, catalogue, games_),
      scorer_(market, catalogue, trader_, strategies_),
      players_(market, catalogue, games_, scorer_, events_),
      reviewer_(market, catalogue, scorer_),
      views_(market, catalogue, games_, trader_, scorer_) {}

void GameStore::clear() {
    games_.clear();
    players_.clear();
    strategies_.clear();
    // An all-zero shape lifts any length override, since 0 keeps the mode's own lengths.
    stretches_.setShape({});
}

// The gate for step, order and bracket, which change a running game. finish does not pass through
// here because it has to answer for a game that is already finished.
Game& GameStore::activeGame(const std::string& owner, const std::string& id) {
    Game& g = games_.own(owner, id);
    if (g.status == "finished") throw ruleRefusal("这一局已经结束了", "finished");
    if (g.status != "active") throw ruleRefusal("这一局已经作废了", "abandoned");
    return g;
}

std::string GameStore::newId(const std::string& owner) {
    // The id is computed from the server seed, the owner and the number from countNewGame, without
    // a clock or a random source, so equal inputs give equal ids.
    std::uint64_t h = hashCombine(hashCombine(seed_, hashText(owner)), std::uint64_t(players_.countNewGame(owner)));
    for (;;) {
        // Sixteen hex digits, padded with zeros, and the terminator.
        char buf[17];
        std::snprintf(buf, sizeof(buf), "%016llx", static_cast<unsigned long long>(h));
        // Ids are unique over all owners, because the book has one map for everyone. On a clash
        // the hash is mixed again until a free id turns up.
        if (!games_.contains(buf)) return buf;
        h = mix64(h);
    }
}

// ---- making games --------------------------------------------------------

// Today's daily question once made, or with resume_active the running game of the mode.
const Game* GameStore::reusedGame(const std::string& owner, const CreateRequest& req, const ModeConfig& mode,
                                  const std::string& today) const {
    // A daily game is matched by owner and day alone. Its status does not matter, so asking again
    // after finishing returns the finished game instead of a second try.
    if (req.daily) {
        for (const Game* other : games_.of(owner))
            if (other->daily && other->dailyDay == today) return other;
    } else if (req.resumeActive) {
        // The list runs newest first, so the latest running game of the mode wins. Daily and
        // archived games are passed over.
        for (const Game* other : games_.of(owner))
            if (other->status == "active" && !other->daily && !other->archived && other->mode->id == mode.id) return other;
    }
    return nullptr;
}

// Works in three stages: check the request, return a game that can be reused, then build a new one
// in a local Game. The book sees the new game only at the end, so an exception on the way leaves
// no half-made game in it.
const Game& GameStore::create(const std::string& owner, const CreateRequest& req, bool signedIn) {
    (void)signedIn;
    const ModeConfig* mode = &checkedMode(catalogue_, req);

    std::optional<std::string> patternId = req.pattern, goalId = req.goal;
    const json* strategy = nullptr;
    if (req.strategyId) {
        strategy = strategies_.find(owner, *req.strategyId);
        if (!strategy) throw ruleRefusal("没有这个战法", "unknown_strategy");
        const json& spec = (*strategy)["spec"];
        // A strategy that enters on a pattern lends it to the game, but only if the request names
        // none. A pattern that cannot be trained in this mode is dropped quietly here, while one
        // asked for by name is refused below.
        if (!patternId && spec.is_object() && spec.contains("entry") && spec["entry"].is_object() &&
            spec["entry"].value("kind", "") == "pattern" && spec["entry"]["id"].is_string()) {
            const PatternConfig* p = catalogue_.pattern(spec["entry"]["id"].get<std::string>());
            if (p && p->ready && p->trainable && !mode->eventSampled && mode->pool == "cn_stock" && !mode->minute) patternId = p->id;
        }
    }
    if (patternId) {
        const PatternConfig* p = catalogue_.pattern(*patternId);
        if (!p) throw ruleRefusal("没有这个形态", "unknown_pattern");
        if (!p->ready || !p->trainable) throw ruleRefusal("这个形态只能回测，不能开局", "pattern_not_trainable");
        if (mode->pool != "cn_stock" || mode->minute || mode->eventSampled)
            throw ruleRefusal("这个品类不支持形态训练", "pattern_unsupported");
    }
    // A goal in the request goes before the player's standing one. Either way the id must still be
    // in the catalogue.
    if (!goalId && players_.standingGoal(owner)) goalId = players_.standingGoal(owner);
    if (goalId && !catalogue_.goal(*goalId)) throw ruleRefusal("没有这个任务", "unknown_goal");

    const std::string today = todayKey();
    // This comes before newId and before older games are given up, so getting an existing game
    // back uses no new id and ends nothing.
    if (const Game* again = reusedGame(owner, req, *mode, today)) return *again;

    Game g;
    g.id = newId(owner);
    g.owner = owner;
    g.mode = mode;
    g.createdAt = g.lastActionAt = nowEpochSeconds();
    g.daily = req.daily;
    g.dailyDay = req.daily ? today : "";
    // Choosing years or a setup makes the game custom, and finish does not settle custom games
    // into the player's records. The request is tested as sent: a start year taken from the
    // strategy's era further down does not make a game custom.
    g.custom = req.yearFrom || req.yearTo || req.setup;
    g.counted = !g.custom;
    g.pattern = patternId;
    g.goal = goalId;
    if (strategy) {
        g.strategyId = (*strategy)["id"].get<std::string>();
        g.strategyName = strategy->value("name", "");
    }
    g.setup = req.setup;
    g.holdPnl = req.holdPnl;

    // The daily seed leaves the owner out, so everyone playing a mode on the same day draws with
    // the same seed. Other games mix in owner and id, which gives each game its own seed.
    std::uint64_t drawSeed = req.daily ? hashCombine(seed_, hashText("daily:" + today + ":" + mode->id))
                                       : hashCombine(hashCombine(seed_, hashText(owner)), hashText(g.id));
    CreateRequest effective = req;
    const PatternConfig* pattern = patternId ? catalogue_.pattern(*patternId) : nullptr;
    // The era's first year fills in only where the request gave none, and it goes into a copy, so
    // req stays as it was sent.
    if (strategy && !req.yearFrom) {
        const json& era = (*strategy)["spec"].value("era", json::object());
        if (era.is_object() && era.contains("year_from") && era["year_from"].is_number_integer())
            effective.yearFrom = era["year_from"].get<int>();
    }
    // The order matters from here: the account and the position need the drawn bars, seedPosition
    // reads the cash that openAccount sets, and the digest and the comparison need the final
    // stretch.
    stretches_.draw(g, effective, drawSeed, games_.of(owner));
    trader_.openAccount(g, req.initialCash);
    // An exit pattern is about leaving a position, so such a game starts with one even when the
    // request did not ask to hold.
    const bool exitPattern = pattern && pattern->side == "exit";
    if (req.hold || exitPattern) seedPosition(g, req.holdPnl.value_or(""));
    trader_.recordClose(g, g.context - 1);
    g.digest = windowDigest(g);
    g.prev = sameStretchBefore(g);

    // Without parking, older running games of the mode are given up.
    if (!req.parkActive && !req.daily) {
        // Runs after the draw, so a draw that throws leaves the older games running, and before
        // the add, so the new game does not give up itself. Modes are compared by address, which
        // works because they all come from the one catalogue.
        for (auto& [id, other] : games_.byId())
            if (other.owner == owner && other.status == "active" && !other.daily && other.mode == mode) {
                other.status = "abandoned";
                other.finishedAt = nowEpochSeconds();
            }
    }
    // The map does not move its entries, so this reference stays good while other games come and
    // go.
    return games_.add(std::move(g));
}

// A position held from before the game starts: bought on one of the last context bars,
// with a close that leaves it in profit or at a loss as asked.
void GameStore::seedPosition(Game& g, const std::string& pnlSide) {
    const double last = g.bar(g.context - 1).c;
    int pick = -1;
    // With 60 context bars the candidates are bars 40 to 57, so the last two are left out. In a
    // very short context both ends meet at 0, which still leaves one bar to choose.
    const int lo = std::max(0, g.context - 20), hi = std::max(lo, g.context - 3);
    // Seeded from the game id with a suffix of its own, so the choice is repeatable for a game and
    // apart from the draw of the stretch.
    Rng rng(hashCombine(seed_, hashText(g.id + ":seed")));
    std::vector<int> fits;
    for (int k = lo; k <= hi; ++k) {
        const double c = g.bar(k).c;
        // The margin is 2 percent. With a last close of 10, a profit needs an entry below 9.80 and
        // a loss one above 10.20; any other text accepts every bar.
        if (pnlSide == "profit" ? c < last * 0.98 : pnlSide == "loss" ? c > last * 1.02 : true) fits.push_back(k);
    }
    // If no bar meets the margin, the earliest candidate is used, so the side asked for is a
    // preference and not a guarantee.
    pick = fits.empty() ? lo : fits[std::size_t(rng.between(0, long(fits.size()) - 1))];
    const double price = g.bar(pick).c;
    const Instrument& in = market_.instrument(g.instrument);
    const int lot = in.lot;
    // Cash needed per unit, buying fee included and divided by the leverage where the mode has
    // any. At a price of 10, multiplier 1, fee 0.0003 and no leverage it is 10.003; half of 100000
    // then pays for 4998 units, which is 49 whole lots of 100, or 4900.
    const double unitCost = price * in.multiplier * (1 + g.mode->feeBuy) / (g.mode->maxLeverage > 1 ? g.mode->maxLeverage : 1);
    int q = int(std::floor(g.cash * 0.5 / unitCost / lot)) * lot;
    // At least one lot is held even when half the cash pays for less, so the game does start with
    // a position.
    if (q <= 0) q = lot;
    trader_.seedEntry(g, pick, q, price);
    trader_.recordClose(g, g.context - 1);
    // Taken after the entry, so the starting equity includes the held position valued at the last
    // context close.
    g.startEquity = trader_.equityAt(g, last);
}

// The last finished game of the owner on the same stretch, for the comparison after this one.
std::optional<json> GameStore::sameStretchBefore(const Game& g) const {
    // Newest first, so the first match is the latest one. The score is tested as well as the
    // status because prevOf reads it without asking.
    for (const Game* other : games_.of(g.owner))
        if (other->instrument == g.instrument && other->offset == g.offset && other->status == "finished" && other->score)
            return prevOf(*other);
    return std::nullopt;
}

// The earlier game must have its score, with all the keys read here. The values are copied, so the
// comparison survives the removal of the earlier game.
json GameStore::prevOf(const Game& earlier) const {
    const json& score = *earlier.score;
    const Instrument& in = market_.instrument(earlier.instrument);
    return json{{"session_id", earlier.id},
                {"return_pct", score["return_pct"]},
                {"benchmark_return_pct", score["benchmark_return_pct"]},
                {"open_count", score["open_count"]},
                {"max_drawdown_pct", score["max_drawdown_pct"]},
                {"played_bars", score["played_bars"]},
                {"note", earlier.note ? json(*earlier.note) : json()},
                {"display_name", in.name},
                {"ts_code", in.code}};
}

// Builds a new game on the same bars instead of drawing again. The daily fields are left at their
// defaults, so replaying a daily question is not taken for today's question.
const Game& GameStore::replay(const std::string& owner, const std::string& id) {
    Game& src = games_.own(owner, id);
    if (src.status != "finished") throw ruleRefusal("这一局还没打完，打完才能重打", "not_finished");
    Game g;
    g.id = newId(owner);
    g.owner = owner;
    g.mode = src.mode;
    g.instrument = src.instrument;
    // The bars are shared, not copied, and stay alive as long as one of the games holds them.
    g.series = src.series;
    g.offset = src.offset;
    g.warmup = src.warmup;
    g.total = src.total;
    g.context = src.context;
    g.tail = src.tail;
    g.createdAt = g.lastActionAt = nowEpochSeconds();
    g.custom = src.custom;
    // finish will score the replay but not settle it into the player's records.
    g.counted = false;
    g.replayOf = src.id;
    g.pattern = src.pattern;
    g.goal = src.goal;
    g.strategyId = src.strategyId;
    g.strategyName = src.strategyName;
    g.patternFacts = src.patternFacts;
    g.novelty = "seen";
    g.digest = src.digest;
    trader_.openAccount(g, src.initialCash);
    // The old entry is repeated with its bar, quantity and price. Calling seedPosition instead
    // could pick another bar, since its choice depends on the new game's id.
    if (src.seeded) {
        trader_.seedEntry(g, src.seeded->bar, src.seeded->qty, src.seeded->price);
        g.startEquity = trader_.equityAt(g, g.bar(g.context - 1).c);
    }
    trader_.recordClose(g, g.context - 1);
    g.prev = prevOf(src);
    return games_.add(std::move(g));
}

// ---- playing -------------------------------------------------------------

const Game& GameStore::view(const std::string& owner, const std::string& id) { return games_.own(owner, id); }

const Game& GameStore::step(const std::string& owner, const std::string& id, long long steps) {
    // Checked before the game is looked up, so a bad count gets the field error even when the id
    // is unknown.
    if (steps < 1 || steps > 100000) throw invalidField("steps", "steps 应是 1 以上的整数");
    Game& g = activeGame(owner, id);
    trader_.step(g, steps);
    return g;
}

const Game& GameStore::order(const std::string& owner, const std::string& id, const std::string& side,
                             std::optional<double> fraction, std::optional<long long> qty, std::optional<std::string> reason) {
    if (side != "buy" && side != "sell" && side != "short" && side != "cover")
        throw invalidField("side", "side 只能是 buy、sell、short 或 cover");
    // Like the cash check, the negated form refuses NaN. 1 stands for the whole and is allowed; 0
    // is not.
    if (fraction && !(*fraction > 0 && *fraction <= 1)) throw invalidField("pct", "pct 应大于 0、不超过 1");
    if (qty && *qty < 1) throw invalidField("qty", "qty 应是正整数");
    if (reason && !catalogue_.reason(*reason)) throw invalidField("reason", "没有这个理由");
    Game& g = activeGame(owner, id);
    trader_.order(g, side, fraction, qty, reason);
    return g;
}

const Game& GameStore::bracket(const std::string& owner, const std::string& id, std::optional<double> takeProfit,
                               std::optional<double> stopLoss) {
    Game& g = activeGame(owner, id);
    trader_.bracket(g, takeProfit, stopLoss);
    return g;
}

const Game& GameStore::finish(const std::string& owner, const std::string& id, bool signedIn) {
    Game& g = games_.own(owner, id);
    // A finish repeated after a lost reply gets the same finished game back.
    if (g.status == "finished") return g;
    if (g.status != "active") throw ruleRefusal("这一局已经作废了", "abandoned");
    g.lastActionAt = nowEpochSeconds();
    scorer_.score(g);
    // Custom games and replays are scored but leave the records alone. A repeated finish has
    // already returned above, so a game is not settled twice.
    if (g.counted) players_.settle(g, signedIn);
    return g;
}

json GameStore::review(const std::string& owner, const std::string& id) {
    const Game& g = games_.own(owner, id);
    if (g.status != "finished") throw ruleRefusal("这一局还没结束，结算之后才有复盘", "not_finished");
    return reviewer_.review(g, games_.of(owner));
}

json GameStore::dataRecipe(const std::string& owner, const std::string& id) { return views_.dataRecipe(games_.own(owner, id)); }

json GameStore::intraday(const std::string& owner, const std::string& id, long long row) {
    return views_.intraday(games_.own(owner, id), row);
}

// ---- one game's records --------------------------------------------------

json GameStore::saveNote(const std::string& owner, const std::string& id, std::optional<std::string> note) {
    Game& g = games_.own(owner, id);
    if (note) {
        *note = trim(*note);
        // The length is taken after trimming and in characters, not bytes: 60 Chinese characters
        // pass although they fill 180 bytes in UTF-8. A note of nothing but spaces ends up empty
        // and clears the old one, as a missing note does.
        if (codePoints(*note) > 60) throw ruleRefusal("笔记最多 60 个字", "note_too_long");
        if (note->empty()) note.reset();
    }
    g.note = note;
    return json{{"note", note ? json(*note) : json()}};
}

json GameStore::pin(const std::string& owner, const std::string& id) { return players_.pin(owner, games_.own(owner, id)); }

void GameStore::setArchived(const std::string& owner, const std::string& id, bool archived) { games_.own(owner, id).archived = archived; }

void GameStore::remove(const std::string& owner, const std::string& id) {
    // Called for its check alone: it throws when the game is missing or belongs to someone else,
    // before anything is deleted.
    games_.own(owner, id);
    games_.remove(id);
    players_.forgetGame(owner, id);
}

json GameStore::activePointer(const std::string& owner) {
    // Finds the newest running game that is not archived. Daily games count here, unlike in
    // reusedGame. The cursor includes the context bars, so cursor 65 with context 60 means 5 bars
    // played.
    for (const Game* g : games_.of(owner)) {
        if (g->status != "active" || g->archived) continue;
        return json{{"session", {{"session_id", g->id}, {"mode", g->mode->id}, {"mode_label", g->mode->label},
                                 {"cursor", g->cursor}, {"total_bars", g->total}, {"played_bars", g->cursor - g->context}}}};
    }
    return json{{"session", nullptr}};
}

int GameStore::adopt(const std::string& fromOwner, const std::string& toOwner) {
    int moved = 0;
    // The map is keyed by game id, so owners can change during the walk. Ids and creation order
    // stay as they are, and the players' records are not touched here.
    for (auto& [id, g] : games_.byId())
        if (g.owner == fromOwner) {
            g.owner = toOwner;
            ++moved;
        }
    return moved;
}

// ---- catalogue with live numbers -----------------------------------------

json GameStore::modes(const std::string&) {
    json list = json::array();
    const json facts = poolFacts()["pools"];
    for (const ModeConfig& m : catalogue_.modes()) {
        json item = m.reply;
        const int size = facts.contains(m.id) ? facts[m.id]["candidates"].get<int>() : 0;
        item["pool_size"] = size;
        // Null, not 0, when the mode cannot be backtested, so the two cases can be told apart.
        item["backtest_pool_size"] = item.value("can_backtest", false) ? json(backtestCandidates(market_)) : json();
        list.push_back(std::move(item));
    }
    return json{{"modes", list}};
}

json GameStore::poolFacts() {
    json pools = json::object();
    const auto& days = market_.days();
    // The market calendar must hold at least one day, since front and back of an empty list are
    // undefined.
    const std::string first = Market::dateText(days.front()), last = Market::dateText(days.back());
    for (const ModeConfig& m : catalogue_.modes()) {
        const auto pool = market_.pool(poolFromName(m.pool));
        int candidates = int(pool.size());
        // The app writes "{n} 个{unit}", so a unit is a noun that reads after "个".
        std::string unit = "标的";
        if (m.eventSampled) {
            // Event modes draw from signals, so their events are counted instead of the
            // instruments. If the pattern is not in the catalogue, the pool's size stands.
            if (const PatternConfig* p = catalogue_.pattern(m.eventPattern)) candidates = int(events_.of(*p).size());
            unit = "涨停样本";
        } else if (m.pool == "cn_index") {
            unit = "指数";
        } else if (m.pool == "futures") {
            unit = "品种";
        }
        pools[m.id] = json{{"candidates", candidates}, {"unit", unit}, {"first_date", first}, {"last_date", last},
                           {"updated_at", last + "T15:30:00Z"}, {"total", candidates}};
    }
    return json{{"pools", pools}};
}

json GameStore::patterns() {
    json items = json::array();
    for (const PatternConfig& p : catalogue_.patterns()) {
        // A copy, so the live number does not end up in the catalogue's own reply.
        json item = p.reply;
        item["pool_size"] = int(events_.of(p).size());
        items.push_back(std::move(item));
    }
    return json{{"items", items}};
}

}  // namespace vtdev
