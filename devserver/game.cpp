// Drawing games and playing them: stretches, accounts, orders, brackets, liquidation, scoring.

#include "game.h"

#include "auth.h"
#include "crypto.h"
#include "http.h"
#include "patterns.h"
#include "rng.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace vtdev {

namespace {

constexpr int kNoteMax = 60;
constexpr double kMaintenance = 0.5;  // liquidate when equity falls to this share of the margin

json money(double v) { return json(roundTo(v, 2)); }
json pct(double v) { return json(roundTo(v, 4)); }

std::string hex(const std::array<std::uint8_t, 32>& d) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (auto c : d) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

}  // namespace

std::string isoTime(long long epoch) {
    std::time_t t = static_cast<std::time_t>(epoch);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof(buf), "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

GameStore::GameStore(Market& market, const Catalogue& catalogue, unsigned seed)
    : market_(market), catalogue_(catalogue), seed_(seed) {}

void GameStore::clear() {
    games_.clear();
    order_.clear();
    players_.clear();
    shape_ = {};
}

std::vector<const Game*> GameStore::gamesOf(const std::string& owner) const {
    std::vector<const Game*> out;
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        auto g = games_.find(*it);
        if (g != games_.end() && g->second.owner == owner) out.push_back(&g->second);
    }
    return out;
}

Game& GameStore::own(const std::string& owner, const std::string& id) {
    auto it = games_.find(id);
    // Another identity's game is as good as missing.
    if (it == games_.end() || it->second.owner != owner) throw notFound("这一局不存在");
    return it->second;
}

Game& GameStore::activeGame(const std::string& owner, const std::string& id) {
    Game& g = own(owner, id);
    if (g.status == "finished") throw ruleRefusal("这一局已经结束了", "finished");
    if (g.status != "active") throw ruleRefusal("这一局已经作废了", "abandoned");
    return g;
}

std::string GameStore::newId(const std::string& owner) {
    Player& p = player(owner);
    std::uint64_t h = hashCombine(hashCombine(seed_, hashText(owner)), std::uint64_t(++p.gamesCreated));
    for (;;) {
        char buf[17];
        std::snprintf(buf, sizeof(buf), "%016llx", static_cast<unsigned long long>(h));
        if (!games_.count(buf)) return buf;
        h = mix64(h);
    }
}

const ModeConfig& GameStore::dailyMode() const {
    const std::string id = catalogue_.file("daily").value("mode", "blind_a");
    const ModeConfig* m = catalogue_.mode(id);
    return m ? *m : catalogue_.modes().front();
}

std::shared_ptr<const std::vector<Bar>> GameStore::dailySeries(int instrument, bool withBenchmark) {
    auto key = std::make_pair(instrument, withBenchmark);
    if (auto it = daily_.find(key); it != daily_.end()) return it->second;
    const Instrument& in = market_.instrument(instrument);
    const auto& src = market_.bars(instrument);
    const std::vector<DayBar>* bench = withBenchmark && in.benchmark >= 0 ? &market_.bars(in.benchmark) : nullptr;
    auto out = std::make_shared<std::vector<Bar>>();
    out->reserve(src.size());
    for (std::size_t k = 0; k < src.size(); ++k) {
        const DayBar& d = src[k];
        Bar b;
        b.o = d.o, b.h = d.h, b.l = d.l, b.c = d.c, b.v = d.v, b.a = d.a;
        b.extra = d.oi;
        b.bench = bench ? (*bench)[k].c : 0;
        b.date = d.date;
        b.day = int(k);
        b.flags = d.flags;
        out->push_back(b);
    }
    daily_[key] = out;
    return out;
}

const std::vector<std::pair<int, int>>& GameStore::eventsOf(const PatternConfig& p) {
    auto it = events_.find(p.id);
    if (it != events_.end()) return it->second;
    std::vector<std::pair<int, int>> all;
    for (int id : market_.pool(Pool::CnStock)) {
        for (int day : detectSignals(p.detector, market_.instrument(id), market_.bars(id))) all.emplace_back(id, day);
    }
    return events_[p.id] = std::move(all);
}

void GameStore::buildSeries(Game& g, int firstDay, int days) {
    auto out = std::make_shared<std::vector<Bar>>();
    out->reserve(std::size_t(days) * 240);
    for (int d = firstDay; d < firstDay + days; ++d) {
        const auto minutes = market_.minutes(g.instrument, d);
        for (std::size_t k = 0; k < minutes.size(); ++k) {
            const MinuteBar& m = minutes[k];
            Bar b;
            b.o = m.o, b.h = m.h, b.l = m.l, b.c = m.c, b.v = m.v;
            b.a = std::round(m.v * m.avg);
            b.date = market_.days()[std::size_t(d)];
            b.minute = m.minute;
            b.day = d;
            b.flags = k == 0 ? 4 : 0;
            out->push_back(b);
        }
    }
    g.series = out;
}

void GameStore::drawStretch(Game& g, const CreateRequest& req, std::uint64_t drawSeed) {
    const ModeConfig& m = *g.mode;
    Rng rng(drawSeed);
    std::vector<int> pool = market_.pool(poolFromName(m.pool), req.excludeSt);
    if (pool.empty()) throw ruleRefusal("这个品类暂时没有可出的题", "empty_pool");
    const auto& days = market_.days();
    const int nDays = int(days.size());

    int warmup = shape_.warmup > 0 ? shape_.warmup : m.warmup;
    int total = shape_.total > 0 ? shape_.total : m.context + m.play;
    int context = shape_.context > 0 ? shape_.context : shape_.total > 0 ? std::min(m.context, std::max(1, total / 3)) : m.context;
    context = std::clamp(context, 1, std::max(1, total - 1));
    const int tail = m.tail;

    std::set<int> played;
    for (const Game* other : gamesOf(g.owner)) played.insert(other->instrument);
    const bool preferUnseen = !req.daily;
    auto pickInstrument = [&](const std::vector<int>& from) {
        std::vector<int> fresh;
        for (int id : from)
            if (!played.count(id)) fresh.push_back(id);
        const auto& use = preferUnseen && !fresh.empty() ? fresh : from;
        return use[std::size_t(rng.between(0, long(use.size()) - 1))];
    };

    if (m.minute) {
        const int warmDays = (warmup + 239) / 240;
        const int needDays = warmDays + (total + tail + 239) / 240;
        for (int attempt = 0; attempt < 50; ++attempt) {
            const int inst = pickInstrument(pool);
            int first = 0;
            while (first < nDays && !market_.hasMinutes(inst, first)) ++first;
            if (nDays - first < needDays) continue;
            const int d0 = int(rng.between(first, nDays - needDays));
            g.instrument = inst;
            buildSeries(g, d0, needDays);
            auto trimmed = std::make_shared<std::vector<Bar>>(*g.series);
            trimmed->erase(trimmed->begin(), trimmed->begin() + (warmDays * 240 - warmup));
            g.series = trimmed;
            g.offset = warmup;
            g.warmup = warmup;
            g.total = total;
            g.context = context;
            g.tail = std::min(tail, g.seriesSize() - warmup - total);
            g.novelty = played.count(inst) ? "seen" : "unseen";
            return;
        }
        throw ruleRefusal("分钟线数据不够出这一局", "not_enough_data");
    }

    // Day range allowed by the years asked for.
    int loDay = 0, hiDay = nDays - 1;
    if (req.yearFrom)
        while (loDay < nDays && Market::yearOf(days[std::size_t(loDay)]) < *req.yearFrom) ++loDay;
    if (req.yearTo)
        while (hiDay >= 0 && Market::yearOf(days[std::size_t(hiDay)]) > *req.yearTo) --hiDay;
    loDay = std::max(loDay, warmup);
    // A recent period leaves less room after it: the game gets shorter rather than failing.
    const int room = hiDay - loDay + 1;
    if (room < total) {
        const int minTotal = context + 20;
        if (room < minTotal) throw ruleRefusal("这段年份的行情不够出一局，换一段试试", "not_enough_data");
        total = room;
    }
    const int hiStart = hiDay - total + 1;

    auto acceptable = [&](int inst, int s) {
        const auto& bars = market_.bars(inst);
        const double first = bars[std::size_t(s)].c, last = bars[std::size_t(s + context - 1)].c;
        if (req.setup) {
            const double r = last / first - 1;
            double hi = 0, lo = 1e300;
            for (int k = s; k < s + context; ++k) {
                hi = std::max(hi, bars[std::size_t(k)].c);
                lo = std::min(lo, bars[std::size_t(k)].c);
            }
            if (*req.setup == "up" && r <= 0.08) return false;
            if (*req.setup == "down" && r >= -0.08) return false;
            if (*req.setup == "range" && (std::fabs(r) >= 0.04 || hi / lo - 1 >= 0.15)) return false;
        }
        if (req.hold && req.holdPnl) {
            bool any = false;
            for (int k = std::max(0, context - 20); k <= context - 3 && !any; ++k) {
                const double c = bars[std::size_t(s + k)].c;
                any = *req.holdPnl == "profit" ? c < last * 0.98 : c > last * 1.02;
            }
            if (!any) return false;
        }
        return true;
    };

    int inst = -1, start = -1;
    const PatternConfig* pattern = g.pattern ? catalogue_.pattern(*g.pattern) : nullptr;
    if (!pattern && m.eventSampled) pattern = catalogue_.pattern(m.eventPattern);
    if (pattern) {
        std::vector<std::pair<int, int>> fits;
        const std::set<int> allowed(pool.begin(), pool.end());
        for (const auto& [id, day] : eventsOf(*pattern)) {
            const int s = day - (context - 1);
            if (allowed.count(id) && s >= loDay && s <= hiStart) fits.emplace_back(id, s);
        }
        if (fits.empty()) throw ruleRefusal("这个形态在这段行情里没有信号", "not_enough_data");
        std::vector<std::pair<int, int>> fresh;
        for (const auto& f : fits)
            if (!played.count(f.first)) fresh.push_back(f);
        const auto& use = preferUnseen && !fresh.empty() ? fresh : fits;
        std::tie(inst, start) = use[std::size_t(rng.between(0, long(use.size()) - 1))];
    } else {
        if (hiStart < loDay) throw ruleRefusal("这段年份的行情不够出一局，换一段试试", "not_enough_data");
        for (int attempt = 0; attempt < 600 && inst < 0; ++attempt) {
            const int cand = pickInstrument(pool);
            const int s = int(rng.between(loDay, hiStart));
            if (acceptable(cand, s)) inst = cand, start = s;
        }
        if (inst < 0) throw ruleRefusal("找不到符合条件的行情，换个条件试试", "not_enough_data");
    }

    g.instrument = inst;
    g.series = dailySeries(inst, m.benchmark);
    g.offset = start;
    g.warmup = std::min(warmup, start);
    g.total = total;
    g.context = context;
    g.tail = std::min(tail, g.seriesSize() - start - total);
    g.novelty = played.count(inst) ? "seen" : "unseen";
    if (pattern && g.pattern) {
        json facts = signalFacts(market_.bars(inst), start + context - 1);
        facts["cond"] = pattern->cond;
        g.patternFacts = facts;
    }
}

void GameStore::initAccount(Game& g, double initialCash) {
    g.initialCash = initialCash;
    g.cash = initialCash;
    g.margin = g.avgCost = 0;
    g.qty = g.lockedQty = 0;
    g.lockedDay = -1;
    g.takeProfit.reset();
    g.stopLoss.reset();
    g.fills.clear();
    g.lots.clear();
    g.trips.clear();
    g.openCount = g.liquidationCount = 0;
    g.stopOnEveryOpen = true;
    g.stopSetThisPosition = false;
    g.seeded.reset();
    g.cursor = g.context;
    g.posAtClose.assign(std::size_t(g.total), 0);
    g.equityAtClose.assign(std::size_t(g.total), initialCash);
    g.exposureAtClose.assign(std::size_t(g.total), 0);
    g.startEquity = initialCash;
}

void GameStore::seedPosition(Game& g, const std::string& pnlSide) {
    const double last = g.bar(g.context - 1).c;
    int pick = -1;
    const int lo = std::max(0, g.context - 20), hi = std::max(lo, g.context - 3);
    Rng rng(hashCombine(seed_, hashText(g.id + ":seed")));
    std::vector<int> fits;
    for (int k = lo; k <= hi; ++k) {
        const double c = g.bar(k).c;
        if (pnlSide == "profit" ? c < last * 0.98 : pnlSide == "loss" ? c > last * 1.02 : true) fits.push_back(k);
    }
    pick = fits.empty() ? lo : fits[std::size_t(rng.between(0, long(fits.size()) - 1))];
    const double price = g.bar(pick).c;
    const Instrument& in = market_.instrument(g.instrument);
    const int lot = in.lot;
    const double unitCost = price * in.multiplier * (1 + g.mode->feeBuy) / (g.mode->maxLeverage > 1 ? g.mode->maxLeverage : 1);
    int q = int(std::floor(g.cash * 0.5 / unitCost / lot)) * lot;
    if (q <= 0) q = lot;
    const int savedCursor = g.cursor;
    g.cursor = pick + 1;  // the fill happens at that bar's close
    execute(g, "buy", q, price, "seeded", false, "");
    g.cursor = savedCursor;
    g.lockedQty = 0;
    g.lockedDay = -1;
    g.seeded = g.fills.back();
    recordClose(g, g.context - 1);
    g.startEquity = equityAt(g, last);
}

const Game& GameStore::create(const std::string& owner, const CreateRequest& req, bool signedIn) {
    (void)signedIn;
    const ModeConfig* mode = catalogue_.mode(req.mode);
    if (!mode) throw ruleRefusal("没有这个品类", "unknown_mode");
    if (!mode->ready) throw ruleRefusal("这个品类还没开放", "mode_not_ready");
    if (!(req.initialCash >= 1000 && req.initialCash <= 1e9)) throw invalidField("initial_cash", "initial_cash 应在 1000 到 10 亿之间");
    if (req.yearFrom && req.yearTo && *req.yearFrom > *req.yearTo) throw invalidField("year_from", "year_from 不能晚于 year_to");
    if (req.setup && *req.setup != "up" && *req.setup != "down" && *req.setup != "range")
        throw invalidField("setup", "setup 只能是 up、down 或 range");
    if (req.holdPnl && *req.holdPnl != "loss" && *req.holdPnl != "profit")
        throw invalidField("hold_pnl", "hold_pnl 只能是 loss 或 profit");
    if (mode->minute && (req.yearFrom || req.yearTo || req.setup))
        throw ruleRefusal("分钟局按交易日切窗口，用不上市况与开局走势", "filter_unsupported");
    if (mode->eventSampled && req.setup) throw ruleRefusal("这个品类围绕事件出题，用不上开局走势", "filter_unsupported");

    std::optional<std::string> patternId = req.pattern, goalId = req.goal;
    const json* strategy = nullptr;
    if (req.strategyId) {
        strategy = strategyFor(owner, *req.strategyId);
        if (!strategy) throw ruleRefusal("没有这个战法", "unknown_strategy");
        const json& spec = (*strategy)["spec"];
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
    Player& me = player(owner);
    if (!goalId && me.standingGoal) goalId = me.standingGoal;
    if (goalId && !catalogue_.goal(*goalId)) throw ruleRefusal("没有这个任务", "unknown_goal");

    const std::string today = todayKey();
    if (req.daily) {
        for (const Game* other : gamesOf(owner))
            if (other->daily && other->dailyDay == today) return games_.at(other->id);
    } else if (req.resumeActive) {
        for (const Game* other : gamesOf(owner))
            if (other->status == "active" && !other->daily && !other->archived && other->mode->id == mode->id)
                return games_.at(other->id);
    }

    Game g;
    g.id = newId(owner);
    g.owner = owner;
    g.mode = mode;
    g.createdAt = g.lastActionAt = nowEpochSeconds();
    g.daily = req.daily;
    g.dailyDay = req.daily ? today : "";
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

    std::uint64_t drawSeed = req.daily ? hashCombine(seed_, hashText("daily:" + today + ":" + mode->id))
                                       : hashCombine(hashCombine(seed_, hashText(owner)), hashText(g.id));
    CreateRequest effective = req;
    const PatternConfig* pattern = patternId ? catalogue_.pattern(*patternId) : nullptr;
    if (strategy && !req.yearFrom) {
        const json& era = (*strategy)["spec"].value("era", json::object());
        if (era.is_object() && era.contains("year_from") && era["year_from"].is_number_integer())
            effective.yearFrom = era["year_from"].get<int>();
    }
    drawStretch(g, effective, drawSeed);
    initAccount(g, req.initialCash);
    const bool exitPattern = pattern && pattern->side == "exit";
    if (req.hold || exitPattern) seedPosition(g, req.holdPnl.value_or(""));
    recordClose(g, g.context - 1);

    std::string window;
    for (int k = -g.warmup; k < g.total; ++k) {
        const Bar& b = g.bar(k);
        char buf[96];
        std::snprintf(buf, sizeof(buf), "%d|%d|%.6g|%.6g|%.6g|%.6g|%.6g;", b.date, b.minute, b.o, b.h, b.l, b.c, b.v);
        window += buf;
    }
    g.digest = hex(sha256(window));

    // Remember the last finished game on the same stretch for the comparison after this one.
    for (const Game* other : gamesOf(owner)) {
        if (other->instrument == g.instrument && other->offset == g.offset && other->status == "finished" && other->score) {
            g.prev = json{{"session_id", other->id},
                          {"return_pct", (*other->score)["return_pct"]},
                          {"benchmark_return_pct", (*other->score)["benchmark_return_pct"]},
                          {"open_count", (*other->score)["open_count"]},
                          {"max_drawdown_pct", (*other->score)["max_drawdown_pct"]},
                          {"played_bars", (*other->score)["played_bars"]},
                          {"note", other->note ? json(*other->note) : json()},
                          {"display_name", market_.instrument(other->instrument).name},
                          {"ts_code", market_.instrument(other->instrument).code}};
            break;
        }
    }

    // Without parking, older running games of the mode are given up.
    if (!req.parkActive && !req.daily) {
        for (auto& [id, other] : games_)
            if (other.owner == owner && other.status == "active" && !other.daily && other.mode == mode) {
                other.status = "abandoned";
                other.finishedAt = nowEpochSeconds();
            }
    }
    const std::string id = g.id;
    games_.emplace(id, std::move(g));
    order_.push_back(id);
    return games_.at(id);
}

// ---- trading -------------------------------------------------------------

bool GameStore::usesMargin(const Game& g) const { return g.qty < 0 || g.mode->maxLeverage > 1; }

double GameStore::equityAt(const Game& g, double price) const {
    const double mult = market_.instrument(g.instrument).multiplier;
    if (g.qty > 0 && !usesMargin(g)) return g.cash + g.qty * price * mult;
    return g.cash + g.margin + g.qty * (price - g.avgCost) * mult;
}

double GameStore::exposureAt(const Game& g, double price) const {
    const double equity = equityAt(g, price);
    if (equity <= 0) return g.qty != 0 ? 1 : 0;
    return std::fabs(g.qty * price * market_.instrument(g.instrument).multiplier) / equity;
}

int GameStore::sellable(const Game& g) const {
    if (g.qty <= 0) return 0;
    if (!g.mode->tPlusOne) return g.qty;
    return std::max(0, g.qty - g.lockedQty);
}

double GameStore::feeFor(const Game& g, bool buySide, double notional) const {
    return roundTo(std::max(g.mode->minFee, notional * (buySide ? g.mode->feeBuy : g.mode->feeSell)), 2);
}

int GameStore::maxOpenQty(const Game& g, bool shortSide) const {
    if (g.cursor <= 0) return 0;
    const Instrument& in = market_.instrument(g.instrument);
    const double price = lastClose(g) * in.multiplier;
    const double lev = g.mode->maxLeverage > 1 ? g.mode->maxLeverage : 1;
    const bool margin = shortSide || lev > 1;
    const double rate = shortSide ? g.mode->feeSell : g.mode->feeBuy;
    const double perUnit = (margin ? price / lev : price) + price * rate;
    if (perUnit <= 0 || g.cash <= 0) return 0;
    int lots = int(std::floor(g.cash / perUnit / in.lot));
    while (lots > 0) {
        const double notional = double(lots) * in.lot * price;
        const double need = (margin ? notional / lev : notional) + feeFor(g, !shortSide, notional);
        if (need <= g.cash + 1e-9) break;
        --lots;
    }
    return lots * in.lot;
}

std::optional<double> GameStore::liquidationPrice(const Game& g) const {
    if (g.qty == 0 || !usesMargin(g)) return std::nullopt;
    const Instrument& in = market_.instrument(g.instrument);
    const double p = g.avgCost + (kMaintenance * g.margin - g.cash - g.margin) / (g.qty * in.multiplier);
    if (!(p > 0)) return std::nullopt;
    return roundTo(p, in.decimals);
}

void GameStore::execute(Game& g, const std::string& side, int q, double price, const std::string& kind, bool forced,
                        const std::string& reason) {
    const Instrument& in = market_.instrument(g.instrument);
    const double lev = g.mode->maxLeverage > 1 ? g.mode->maxLeverage : 1;
    const double notional = q * price * in.multiplier;
    const bool buySide = side == "buy" || side == "cover";
    const double fee = feeFor(g, buySide, notional);
    const int barIndex = g.cursor - 1;
    const int day = g.bar(barIndex).day;
    const bool wasFlat = g.qty == 0;

    if (side == "buy") {
        if (lev > 1) {
            g.cash -= notional / lev + fee;
            g.margin += notional / lev;
        } else {
            g.cash -= notional + fee;
        }
        g.avgCost = (g.avgCost * g.qty + price * q) / (g.qty + q);
        g.qty += q;
        if (g.lockedDay != day) g.lockedQty = 0;
        g.lockedQty += q;
        g.lockedDay = day;
        g.lots.push_back({barIndex, q, price, reason, kind == "seeded"});
    } else if (side == "short") {
        g.cash -= notional / lev + fee;
        g.margin += notional / lev;
        g.avgCost = (g.avgCost * -g.qty + price * q) / (-g.qty + q);
        g.qty -= q;
        g.lots.push_back({barIndex, q, price, reason, false});
    } else {
        const bool closingLong = side == "sell";
        const int held = std::abs(g.qty);
        if (closingLong && !usesMargin(g)) {
            g.cash += notional - fee;
        } else {
            const double released = g.margin * q / held;
            const double pnl = q * (closingLong ? price - g.avgCost : g.avgCost - price) * in.multiplier;
            g.cash += released + pnl - fee;
            g.margin -= released;
        }
        g.qty += closingLong ? -q : q;
        if (closingLong) g.lockedQty = std::min(g.lockedQty, g.qty);
        // First in, first out: each closed slice of a lot is one round trip.
        int left = q;
        const std::string exit = kind == "manual" ? "manual" : kind;
        while (left > 0 && !g.lots.empty()) {
            OpenLot& lot = g.lots.front();
            const int take = std::min(left, lot.qty);
            g.trips.push_back({closingLong ? "long" : "short", lot.bar, barIndex, take, lot.price, price, exit,
                               lot.reason, reason, lot.seeded});
            lot.qty -= take;
            left -= take;
            if (lot.qty == 0) g.lots.erase(g.lots.begin());
        }
    }
    if (g.qty == 0) {
        g.avgCost = 0;
        g.margin = 0;
        g.takeProfit.reset();
        g.stopLoss.reset();
        g.lots.clear();
    }
    if (wasFlat && g.qty != 0 && kind != "seeded") {
        ++g.openCount;
        g.stopSetThisPosition = false;
    }
    if (!wasFlat && g.qty == 0 && !g.stopSetThisPosition && kind != "seeded") g.stopOnEveryOpen = false;
    g.fills.push_back({barIndex, side, q, price, fee, forced, kind, reason});
}

void GameStore::recordClose(Game& g, int gameBar) {
    if (gameBar < 0 || gameBar >= g.total) return;
    const double c = g.bar(gameBar).c;
    g.posAtClose[std::size_t(gameBar)] = g.qty;
    g.equityAtClose[std::size_t(gameBar)] = equityAt(g, c);
    g.exposureAtClose[std::size_t(gameBar)] = exposureAt(g, c);
}

void GameStore::revealNext(Game& g) {
    const int b = g.cursor;
    const Bar& bar = g.bar(b);
    ++g.cursor;
    if (bar.day != g.lockedDay) g.lockedQty = 0;
    if (g.qty != 0) {
        const Instrument& in = market_.instrument(g.instrument);
        const bool isLong = g.qty > 0;
        const int closable = isLong ? sellable(g) : -g.qty;
        const std::string closeSide = isLong ? "sell" : "cover";
        // Brackets and liquidation are judged on the bar's worst price; a gap through fills at the open.
        auto hitAgainst = [&](double level) { return isLong ? bar.l <= level : bar.h >= level; };
        auto fillAgainst = [&](double level) { return (isLong ? bar.o <= level : bar.o >= level) ? bar.o : level; };
        auto hitFor = [&](double level) { return isLong ? bar.h >= level : bar.l <= level; };
        auto fillFor = [&](double level) { return (isLong ? bar.o >= level : bar.o <= level) ? bar.o : level; };
        const auto liq = liquidationPrice(g);
        if (g.stopLoss && closable > 0 && hitAgainst(*g.stopLoss)) {
            execute(g, closeSide, closable, roundTo(fillAgainst(*g.stopLoss), in.decimals), "stop", false, "");
        } else if (liq && hitAgainst(*liq)) {
            execute(g, closeSide, std::abs(g.qty), roundTo(fillAgainst(*liq), in.decimals), "liq", true, "");
            ++g.liquidationCount;
        } else if (g.takeProfit && closable > 0 && hitFor(*g.takeProfit)) {
            execute(g, closeSide, closable, roundTo(fillFor(*g.takeProfit), in.decimals), "take", false, "");
        }
    }
    recordClose(g, b);
}

const Game& GameStore::view(const std::string& owner, const std::string& id) { return own(owner, id); }

const Game& GameStore::step(const std::string& owner, const std::string& id, long long steps) {
    if (steps < 1 || steps > 100000) throw invalidField("steps", "steps 应是 1 以上的整数");
    Game& g = activeGame(owner, id);
    if (g.cursor >= g.total) throw ruleRefusal("已经走到最后一根了，结算吧", "at_end");
    for (long long k = 0; k < steps && g.cursor < g.total; ++k) revealNext(g);
    g.lastActionAt = nowEpochSeconds();
    return g;
}

const Game& GameStore::order(const std::string& owner, const std::string& id, const std::string& side,
                             std::optional<double> fraction, std::optional<long long> qty, std::optional<std::string> reason) {
    if (side != "buy" && side != "sell" && side != "short" && side != "cover")
        throw invalidField("side", "side 只能是 buy、sell、short 或 cover");
    if (fraction && !(*fraction > 0 && *fraction <= 1)) throw invalidField("pct", "pct 应大于 0、不超过 1");
    if (qty && *qty < 1) throw invalidField("qty", "qty 应是正整数");
    if (reason && !catalogue_.reason(*reason)) throw invalidField("reason", "没有这个理由");
    Game& g = activeGame(owner, id);
    if (g.cursor >= g.total) throw ruleRefusal("已经走到最后一根了，结算吧", "at_end");

    // What the mode never allows is said before what the day's market refuses.
    if (side == "short" && !g.mode->allowShort) throw ruleRefusal("这个品类不能做空", "short_not_allowed");

    const Instrument& in = market_.instrument(g.instrument);
    const Bar& cur = g.bar(g.cursor - 1);
    const double price = cur.c;
    if (in.limit > 0 && g.offset + g.cursor - 2 >= 0 && cur.o == cur.h && cur.h == cur.l && cur.l == cur.c) {
        const double prev = g.bar(g.cursor - 2).c;
        if ((side == "buy" || side == "cover") && price >= Market::limitUp(in, prev))
            throw ruleRefusal("一字涨停，买不进", "limit_up");
        if ((side == "sell" || side == "short") && price <= Market::limitDown(in, prev))
            throw ruleRefusal("一字跌停，卖不出", "limit_down");
    }

    const bool opening = side == "buy" || side == "short";
    int base = 0;
    if (side == "buy") {
        if (g.qty < 0) throw ruleRefusal("手里是空单，先平空再买", "short_open");
        base = maxOpenQty(g, false);
    } else if (side == "short") {
        if (g.qty > 0) throw ruleRefusal("手里有多单，先卖掉再做空", "long_open");
        base = maxOpenQty(g, true);
    } else if (side == "sell") {
        if (g.qty <= 0) throw ruleRefusal("没有可卖的多单", "no_position");
        base = sellable(g);
        if (base == 0) throw ruleRefusal("当日买入，明天才能卖", "t_plus_one");
    } else {
        if (g.qty >= 0) throw ruleRefusal("没有空单可平", "no_position");
        base = -g.qty;
    }

    const int lot = in.lot;
    int q = 0;
    if (qty) {
        q = int(std::min<long long>(*qty, 1'000'000'000));
        if (opening) {
            if (q % lot != 0) throw ruleRefusal("下单数量要是整手（每手 " + std::to_string(lot) + "）", "lot_size");
            if (q > base) throw ruleRefusal("钱不够，最多能开 " + std::to_string(base), "insufficient_cash");
        } else {
            if (q > base) {
                if (side == "sell" && q <= g.qty) throw ruleRefusal("当日买入的部分明天才能卖", "t_plus_one");
                throw ruleRefusal("最多能平 " + std::to_string(base), "exceeds_position");
            }
            if (q % lot != 0 && q != base) throw ruleRefusal("下单数量要是整手（每手 " + std::to_string(lot) + "）", "lot_size");
        }
    } else {
        const double f = fraction.value_or(1.0);
        q = int(std::floor(base * f / lot + 1e-9)) * lot;
        // Odd shares below one lot can only go all at once.
        if (!opening && q == 0 && base > 0 && base < lot) q = base;
        if (q == 0) {
            if (opening && base == 0) throw ruleRefusal(side == "buy" ? "钱不够买一手" : "保证金不够开一手", "insufficient_cash");
            throw ruleRefusal("比例太小，不够一手", "below_lot");
        }
    }
    execute(g, side, q, price, "manual", false, reason.value_or(""));
    recordClose(g, g.cursor - 1);
    g.lastActionAt = nowEpochSeconds();
    return g;
}

const Game& GameStore::bracket(const std::string& owner, const std::string& id, std::optional<double> takeProfit,
                               std::optional<double> stopLoss) {
    Game& g = activeGame(owner, id);
    if (!takeProfit && !stopLoss) {
        g.takeProfit.reset();
        g.stopLoss.reset();
        return g;
    }
    if (g.qty == 0) throw ruleRefusal("没有持仓，挂不了止盈止损", "no_position");
    const Instrument& in = market_.instrument(g.instrument);
    const double last = lastClose(g);
    const bool isLong = g.qty > 0;
    char priceText[32];
    std::snprintf(priceText, sizeof(priceText), "%.2f", last);
    if (takeProfit) {
        if (!(*takeProfit > 0) || (isLong ? *takeProfit <= last : *takeProfit >= last))
            throw ruleRefusal(std::string("止盈要挂在现价 ") + priceText + (isLong ? " 之上" : " 之下"), "bracket_side");
    }
    if (stopLoss) {
        if (!(*stopLoss > 0) || (isLong ? *stopLoss >= last : *stopLoss <= last))
            throw ruleRefusal(std::string("止损要挂在现价 ") + priceText + (isLong ? " 之下" : " 之上"), "bracket_side");
    }
    g.takeProfit = takeProfit ? std::optional<double>(roundTo(*takeProfit, in.decimals)) : std::nullopt;
    g.stopLoss = stopLoss ? std::optional<double>(roundTo(*stopLoss, in.decimals)) : std::nullopt;
    if (g.stopLoss) g.stopSetThisPosition = true;
    g.lastActionAt = nowEpochSeconds();
    return g;
}

const Game& GameStore::finish(const std::string& owner, const std::string& id, bool signedIn) {
    Game& g = own(owner, id);
    // A finish repeated after a lost reply gets the same finished game back.
    if (g.status == "finished") return g;
    if (g.status != "active") throw ruleRefusal("这一局已经作废了", "abandoned");
    g.lastActionAt = nowEpochSeconds();
    score(g, signedIn);
    return g;
}

const Game& GameStore::replay(const std::string& owner, const std::string& id) {
    Game& src = own(owner, id);
    if (src.status != "finished") throw ruleRefusal("这一局还没打完，打完才能重打", "not_finished");
    Game g;
    g.id = newId(owner);
    g.owner = owner;
    g.mode = src.mode;
    g.instrument = src.instrument;
    g.series = src.series;
    g.offset = src.offset;
    g.warmup = src.warmup;
    g.total = src.total;
    g.context = src.context;
    g.tail = src.tail;
    g.createdAt = g.lastActionAt = nowEpochSeconds();
    g.custom = src.custom;
    g.counted = false;
    g.replayOf = src.id;
    g.pattern = src.pattern;
    g.goal = src.goal;
    g.strategyId = src.strategyId;
    g.strategyName = src.strategyName;
    g.patternFacts = src.patternFacts;
    g.novelty = "seen";
    g.digest = src.digest;
    initAccount(g, src.initialCash);
    if (src.seeded) {
        const int savedCursor = g.cursor;
        g.cursor = src.seeded->bar + 1;
        execute(g, "buy", src.seeded->qty, src.seeded->price, "seeded", false, "");
        g.cursor = savedCursor;
        g.lockedQty = 0;
        g.lockedDay = -1;
        g.seeded = g.fills.back();
        g.startEquity = equityAt(g, g.bar(g.context - 1).c);
    }
    recordClose(g, g.context - 1);
    g.prev = json{{"session_id", src.id},
                  {"return_pct", (*src.score)["return_pct"]},
                  {"benchmark_return_pct", (*src.score)["benchmark_return_pct"]},
                  {"open_count", (*src.score)["open_count"]},
                  {"max_drawdown_pct", (*src.score)["max_drawdown_pct"]},
                  {"played_bars", (*src.score)["played_bars"]},
                  {"note", src.note ? json(*src.note) : json()},
                  {"display_name", market_.instrument(src.instrument).name},
                  {"ts_code", market_.instrument(src.instrument).code}};
    const std::string newId = g.id;
    games_.emplace(newId, std::move(g));
    order_.push_back(newId);
    return games_.at(newId);
}

// ---- scoring -------------------------------------------------------------

double GameStore::holdReturnPct(const Game& g) const {
    const double first = g.bar(g.context - 1).c;
    return first > 0 ? (lastClose(g) / first - 1) * 100 : 0;
}

std::vector<double> GameStore::ruleCurve(const Game& g, json* actions, std::string* exitKind) const {
    // The game's rule: a pattern or strategy game holds from the signal for its bars with
    // its stop and target; any other game follows the close against its 20-bar average.
    const Instrument& in = market_.instrument(g.instrument);
    const PatternConfig* pattern = g.pattern ? catalogue_.pattern(*g.pattern) : nullptr;
    const json* strategy = g.strategyId ? strategyFor(g.owner, *g.strategyId) : nullptr;
    int holdBars = pattern ? pattern->holdBars : 10;
    double stopPct = 5, takePct = 0;
    bool holdRule = pattern != nullptr || strategy != nullptr;
    if (strategy && (*strategy)["spec"].is_object()) {
        const json& spec = (*strategy)["spec"];
        const json risk = spec.value("risk", json::object());
        if (risk.is_object()) {
            if (risk.contains("stop_pct") && risk["stop_pct"].is_number()) stopPct = risk["stop_pct"].get<double>();
            if (risk.contains("take_pct") && risk["take_pct"].is_number()) takePct = risk["take_pct"].get<double>();
            if (risk.contains("max_hold_bars") && risk["max_hold_bars"].is_number()) holdBars = risk["max_hold_bars"].get<int>();
        }
        const json exit = spec.value("exit", json::object());
        if (exit.is_object() && exit.contains("params") && exit["params"].is_object() && exit["params"].contains("hold_bars") &&
            exit["params"]["hold_bars"].is_number())
            holdBars = exit["params"]["hold_bars"].get<int>();
    }
    const bool exitPattern = pattern && pattern->side == "exit";
    const int first = g.context - 1, last = g.cursor - 1;
    auto ma20 = [&](int k) {
        double sum = 0;
        int n = 0;
        for (int j = k; j > k - 20 && j >= -g.warmup; --j, ++n) sum += g.bar(j).c;
        return n ? sum / n : g.bar(k).c;
    };
    double cash = g.startEquity, units = 0, entry = 0;
    int entryBar = -1;
    bool done = false;
    std::vector<double> curve;
    if (exitKind) *exitKind = "end";
    auto act = [&](int k, bool buy, double price) {
        if (buy) {
            units = cash * (1 - g.mode->feeBuy) / (price * in.multiplier);
            cash = 0;
            entry = price;
            entryBar = k;
        } else {
            cash = units * price * in.multiplier * (1 - g.mode->feeSell);
            units = 0;
        }
        if (actions) actions->push_back(json{{"i", k}, {"action", buy ? "buy" : "sell"}, {"price", roundTo(price, in.decimals)}});
    };
    for (int k = first; k <= last; ++k) {
        const double c = g.bar(k).c;
        if (holdRule) {
            if (k == first && !exitPattern) act(k, true, c);
            else if (units > 0 && !done) {
                const double move = (c / entry - 1) * 100;
                const char* why = nullptr;
                if (move <= -stopPct) why = "stop";
                else if (takePct > 0 && move >= takePct) why = "take";
                else if (k - entryBar >= holdBars) why = "hold";
                if (why) {
                    act(k, false, c);
                    done = true;
                    if (exitKind) *exitKind = why;
                }
            }
        } else {
            const bool above = c > ma20(k);
            if (above && units == 0) act(k, true, c);
            else if (!above && units > 0) {
                act(k, false, c);
                if (exitKind) *exitKind = "ma";
            }
        }
        curve.push_back(cash + units * c * in.multiplier);
    }
    return curve;
}

json GameStore::goalProgress(const Game& g, bool final) const {
    if (!g.goal) return nullptr;
    const std::string& id = *g.goal;
    json out = {{"progress", nullptr}, {"on_track", nullptr}, {"done", nullptr}, {"detail", ""}};
    if (id == "always_stop") {
        const bool ok = g.stopOnEveryOpen && (g.qty == 0 || g.stopSetThisPosition);
        out["progress"] = g.openCount == 0 ? "还没开仓" : ok ? "每笔都挂了止损" : "有一笔没挂止损";
        out["on_track"] = ok;
        if (final) {
            out["done"] = g.openCount > 0 ? json(ok) : json();
            out["detail"] = g.openCount == 0 ? "这一局没开仓，判不了" : ok ? "开的每一笔都先挂了止损" : "有开仓没挂止损就走了";
        }
    } else if (id == "few_trades") {
        out["progress"] = "已开仓 " + std::to_string(g.openCount) + " / 3 次";
        out["on_track"] = g.openCount <= 3;
        if (final) {
            out["done"] = g.openCount >= 1 && g.openCount <= 3;
            out["detail"] = "这一局开仓 " + std::to_string(g.openCount) + " 次";
        }
    } else if (id == "beat_hold") {
        const double base = g.startEquity > 0 ? g.startEquity : g.initialCash;
        const double excess = (equityAt(g, lastClose(g)) / base - 1) * 100 - holdReturnPct(g);
        char buf[64];
        std::snprintf(buf, sizeof(buf), "现在比一直拿着 %+.2fpp", excess);
        out["progress"] = buf;
        out["on_track"] = excess > 0;
        if (final) {
            out["done"] = excess > 0;
            out["detail"] = buf;
        }
    } else if (id == "let_winners_run") {
        int wins = 0, held = 0;
        for (const Trip& t : g.trips) {
            const bool win = t.side == "long" ? t.closePrice > t.openPrice : t.closePrice < t.openPrice;
            if (!win) continue;
            ++wins;
            if (t.closeBar - t.openBar >= 10) ++held;
        }
        out["progress"] = "赚钱的回合里拿满 10 根的 " + std::to_string(held) + " / " + std::to_string(wins);
        out["on_track"] = held == wins;
        if (final) {
            out["done"] = wins > 0 ? json(held == wins) : json();
            out["detail"] = wins == 0 ? "这一局没有赚钱的回合，判不了" : "拿满 10 根的 " + std::to_string(held) + " / " + std::to_string(wins);
        }
    }
    return out;
}

void GameStore::score(Game& g, bool signedIn) {
    if (g.qty != 0 && !g.stopSetThisPosition) g.stopOnEveryOpen = false;
    const double base = g.startEquity > 0 ? g.startEquity : g.initialCash;
    const double finalEquity = equityAt(g, lastClose(g));
    const double ret = (finalEquity / base - 1) * 100;
    const double hold = holdReturnPct(g);
    const int first = g.context - 1, last = g.cursor - 1;

    auto drawdown = [&](auto valueAt) {
        double peak = -1e300, worst = 0;
        for (int k = first; k <= last; ++k) {
            const double v = valueAt(k);
            peak = std::max(peak, v);
            if (peak > 0) worst = std::min(worst, (v / peak - 1) * 100);
        }
        return worst;
    };
    const double dd = drawdown([&](int k) { return g.equityAtClose[std::size_t(k)]; });
    const double benchDd = drawdown([&](int k) { return g.bar(k).c; });

    double fees = 0;
    for (const Fill& f : g.fills)
        if (f.kind != "seeded") fees += f.fee;
    const double feePct = fees / base * 100;

    int wins = 0;
    double grossWin = 0, grossLoss = 0;
    const double mult = market_.instrument(g.instrument).multiplier;
    for (const Trip& t : g.trips) {
        const double pnl = (t.side == "long" ? t.closePrice - t.openPrice : t.openPrice - t.closePrice) * t.qty * mult;
        if (pnl > 0) ++wins, grossWin += pnl;
        else grossLoss -= pnl;
    }
    const int rt = int(g.trips.size());
    const int played = g.cursor - g.context;
    int holding = 0, heavy = 0;
    for (int k = g.context; k < g.cursor; ++k) {
        if (g.posAtClose[std::size_t(k - 1)] != 0) ++holding;
        if (g.exposureAtClose[std::size_t(k - 1)] >= 0.7) ++heavy;
    }
    std::string ruleExit;
    const auto rule = ruleCurve(g, nullptr, &ruleExit);

    json s;
    s["return_pct"] = pct(ret);
    s["benchmark_return_pct"] = pct(hold);
    s["rule_return_pct"] = rule.size() >= 2 ? pct((rule.back() / rule.front() - 1) * 100) : json();
    s["beat_benchmark"] = ret > hold;
    s["max_drawdown_pct"] = pct(dd);
    s["benchmark_drawdown_pct"] = pct(benchDd);
    s["fee_pct"] = pct(feePct);
    s["fee_flipped"] = ret <= 0 && ret + feePct > 0;
    s["win_trips"] = wins;
    if (rt > 0) {
        // Wilson interval at 95 %.
        const double z = 1.96, p = double(wins) / rt, n = rt;
        const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
        const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
        s["win_rate_lo"] = pct(std::max(0.0, centre - half));
        s["win_rate_hi"] = pct(std::min(1.0, centre + half));
    } else {
        s["win_rate_lo"] = nullptr;
        s["win_rate_hi"] = nullptr;
    }
    s["open_count"] = g.openCount;
    s["round_trips"] = rt;
    s["win_rate"] = pct(rt ? 100.0 * wins / rt : 0.0);
    s["profit_factor"] = pct(rt == 0 ? 0.0 : grossLoss <= 0 ? (wins > 0 ? -1.0 : 0.0) : grossWin / grossLoss);
    s["holding_rate"] = pct(played ? 100.0 * holding / played : 0.0);
    s["heavy_rate"] = pct(played ? 100.0 * heavy / played : 0.0);
    s["total_fee"] = money(fees);
    s["played_bars"] = played;
    s["final_equity"] = money(finalEquity);
    s["holding_days"] = holding;
    s["look_days"] = played - holding;
    s["heavy_days"] = heavy;
    s["liquidation_count"] = g.liquidationCount;
    s["busted"] = g.liquidationCount > 0;

    g.score = s;
    g.status = "finished";
    g.finishedAt = nowEpochSeconds();
    const bool hasOrders = std::any_of(g.fills.begin(), g.fills.end(), [](const Fill& f) { return f.kind != "seeded"; });
    if (g.replayOf || g.custom) g.counted = false;
    else g.counted = hasOrders || g.cursor >= g.total;

    if (!g.counted) return;
    Player& me = player(g.owner);

    // Tier: net wins against holding over the last 20 counted games.
    const json& ladder = catalogue_.file("tiers");
    auto levelFor = [&](int net) {
        int level = 0;
        for (const auto& t : ladder)
            if (net >= t.value("_min_net", 0)) level = t.value("level", 0);
        return level;
    };
    int net = 0, n = 0;
    for (const Game* other : gamesOf(g.owner)) {
        if (other->status != "finished" || !other->counted || !other->score) continue;
        if (n++ >= 20) break;
        net += (*other->score)["beat_benchmark"].get<bool>() ? 1 : -1;
    }
    const int level = levelFor(net);
    if (level != me.tierLevel) {
        auto view = [&](int lv) {
            for (const auto& t : ladder)
                if (t.value("level", -1) == lv) return Catalogue::publicView(t);
            return json::object();
        };
        g.tierChange = json{{"from", view(me.tierLevel)}, {"to", view(level)}, {"direction", level > me.tierLevel ? "up" : "down"}};
        me.tierLevel = level;
    }

    if (signedIn) {
        const int delta = 3 + (ret > hold ? 2 : 0);
        const int before = me.wallet;
        me.wallet += delta;
        me.walletLog.push_back(json{{"delta", delta}, {"biz_type", "settle"}, {"biz_id", g.id}, {"at", isoTime(g.finishedAt)},
                                    {"before", before}, {"after", me.wallet},
                                    {"label", ret > hold ? "打完一局 · 跑赢一直拿着" : "打完一局"}});
        g.walletChange = json{{"delta", delta}, {"balance", me.wallet}};
    }

    const auto metrics = metricsOf(g.owner);
    for (const auto& series : catalogue_.file("achievements")) {
        for (const auto& node : series["nodes"]) {
            const std::string key = node.value("node", "");
            const auto it = metrics.find(node.value("_metric", ""));
            if (it == metrics.end() || it->second < node.value("need", 1)) continue;
            if (std::find(me.achievements.begin(), me.achievements.end(), key) != me.achievements.end()) continue;
            me.achievements.push_back(key);
            me.earned[key] = Player::Earned{g.id, g.finishedAt};
            g.newAchievements.push_back(json{{"icon", series.value("icon", "")}, {"title", node.value("title", "")}});
        }
    }
}

std::map<std::string, int> GameStore::metricsOf(const std::string& owner) const {
    std::map<std::string, int> m{{"finished", 0}, {"beats", 0}, {"disciplined", 0}, {"daily", 0}};
    for (const Game* g : gamesOf(owner)) {
        if (g->status != "finished" || !g->counted || !g->score) continue;
        ++m["finished"];
        if ((*g->score)["beat_benchmark"].get<bool>()) ++m["beats"];
        if (g->openCount > 0 && g->stopOnEveryOpen) ++m["disciplined"];
        if (g->daily) ++m["daily"];
    }
    return m;
}

}  // namespace vtdev
