// Trading in a game: fills move cash, margin and the position; closed slices of lots are
// round trips, first in, first out; each revealed bar may trigger a stop, a liquidation
// or a target, judged on its worst price.

#include "trading.h"

#include "auth.h"
#include "http.h"
#include "rng.h"

#include <algorithm>
#include <cmath>

namespace vtdev {

namespace {

// Keeps a game's account as bars are revealed and orders are filled. openAccount resets it once
// the stretch is drawn; after that order and revealNext both go through execute, which moves cash,
// margin, quantity, lots and trips together. The cursor counts the revealed bars, so fills belong
// to bar cursor - 1 and the cursor must be right before execute runs. execute does not check
// quantities; orderQty and revealNext bound them first. recordClose follows each order and each
// revealed bar, so the per-bar history shows the state after any fill.
constexpr double kMaintenance = 0.5;  // liquidate when equity falls to this share of the margin

std::string lotSizeText(int lot) { return "下单数量要是整手（每手 " + std::to_string(lot) + "）"; }

}  // namespace

// Needs the game's total and context already set, as they size the per-bar history and place the
// cursor.
void Trader::openAccount(Game& g, double initialCash) const {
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

// execute takes its bar from the cursor, so the cursor is moved for the call and then put back.
// The lock is cleared afterwards, which lets the player sell the position at once even under
// next-day selling.
void Trader::seedEntry(Game& g, int bar, int qty, double price) const {
    const int savedCursor = g.cursor;
    g.cursor = bar + 1;  // the fill happens at that bar's close
    execute(g, "buy", qty, price, "seeded", false, "");
    g.cursor = savedCursor;
    g.lockedQty = 0;
    g.lockedDay = -1;
    g.seeded = g.fills.back();
}

// Depends on the current quantity, so it must be asked before a fill changes it. A short uses
// margin even without leverage.
bool Trader::usesMargin(const Game& g) const { return g.qty < 0 || g.mode->maxLeverage > 1; }

double Trader::equityAt(const Game& g, double price) const {
    const double mult = market_.instrument(g.instrument).multiplier;
    if (g.qty > 0 && !usesMargin(g)) return g.cash + g.qty * price * mult;
    // Margin is cash set aside, so it counts in full, plus the open profit. The signed quantity
    // serves both sides: short 100 at 10 with price 9 and multiplier 1 gives -100 * (9 - 10) =
    // 100.
    return g.cash + g.margin + g.qty * (price - g.avgCost) * mult;
}

double Trader::exposureAt(const Game& g, double price) const {
    const double equity = equityAt(g, price);
    // With no equity left the ratio means nothing, so a held position counts as fully exposed.
    if (equity <= 0) return g.qty != 0 ? 1 : 0;
    return std::fabs(g.qty * price * market_.instrument(g.instrument).multiplier) / equity;
}

int Trader::sellable(const Game& g) const {
    if (g.qty <= 0) return 0;
    if (!g.mode->tPlusOne) return g.qty;
    // Shares bought on the current day stay locked until a bar of another day is revealed.
    return std::max(0, g.qty - g.lockedQty);
}

double Trader::feeFor(const Game& g, bool buySide, double notional) const {
    return roundTo(std::max(g.mode->minFee, notional * (buySide ? g.mode->feeBuy : g.mode->feeSell)), 2);
}

// Counts free cash alone, so open profit does not raise the limit. The result is in units, a whole
// number of lots.
int Trader::maxOpenQty(const Game& g, bool shortSide) const {
    if (g.cursor <= 0) return 0;
    const Instrument& in = market_.instrument(g.instrument);
    const double price = lastClose(g) * in.multiplier;
    const double lev = g.mode->maxLeverage > 1 ? g.mode->maxLeverage : 1;
    const bool margin = shortSide || lev > 1;
    const double rate = shortSide ? g.mode->feeSell : g.mode->feeBuy;
    const double perUnit = (margin ? price / lev : price) + price * rate;
    if (perUnit <= 0 || g.cash <= 0) return 0;
    // The first guess leaves out the minimum fee, so the loop steps down until the real cost fits.
    // With price 10, lot 100, rate 0.0003, minimum fee 5 and cash 2002, the guess is 2 lots
    // costing 2005, so it settles on 1 lot.
    int lots = int(std::floor(g.cash / perUnit / in.lot));
    while (lots > 0) {
        const double notional = double(lots) * in.lot * price;
        const double need = (margin ? notional / lev : notional) + feeFor(g, !shortSide, notional);
        if (need <= g.cash + 1e-9) break;
        --lots;
    }
    return lots * in.lot;
}

std::optional<double> Trader::liquidationPrice(const Game& g) const {
    if (g.qty == 0 || !usesMargin(g)) return std::nullopt;
    const Instrument& in = market_.instrument(g.instrument);
    // Solves equityAt(p) = kMaintenance * margin for p. Long 10 at 100 with multiplier 1, margin
    // 100 and cash 20 gives 100 + (50 - 20 - 100) / 10 = 93, where equity is 50. A short of the
    // same size gives 107.
    const double p = g.avgCost + (kMaintenance * g.margin - g.cash - g.margin) / (g.qty * in.multiplier);
    // A long with enough spare cash has no positive price that would liquidate it.
    if (!(p > 0)) return std::nullopt;
    return roundTo(p, in.decimals);
}

void Trader::execute(Game& g, const std::string& side, int q, double price, const std::string& kind, bool forced,
                     const std::string& reason) const {
    const Instrument& in = market_.instrument(g.instrument);
    const double lev = g.mode->maxLeverage > 1 ? g.mode->maxLeverage : 1;
    const double notional = q * price * in.multiplier;
    const bool buySide = side == "buy" || side == "cover";
    const double fee = feeFor(g, buySide, notional);
    const int barIndex = g.cursor - 1;
    const int day = g.bar(barIndex).day;
    // Read before the quantity changes, to tell opening a position from adding to one.
    const bool wasFlat = g.qty == 0;

    if (side == "buy") {
        if (lev > 1) {
            g.cash -= notional / lev + fee;
            g.margin += notional / lev;
        } else {
            g.cash -= notional + fee;
        }
        // Averages by quantity and leaves fees out: 100 at 10 and then 100 at 12 gives 11. Closing
        // part of a position leaves the average alone.
        g.avgCost = (g.avgCost * g.qty + price * q) / (g.qty + q);
        g.qty += q;
        // A lock left from an earlier day must not add to today's purchases.
        if (g.lockedDay != day) g.lockedQty = 0;
        g.lockedQty += q;
        g.lockedDay = day;
        g.lots.push_back({barIndex, q, price, reason, kind == "seeded"});
    } else if (side == "short") {
        // Without leverage the whole notional is set aside as margin, and no sale proceeds are
        // added to cash.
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
            // Margin is released in proportion to the part closed, against the quantity held
            // before this fill. Profit uses the average cost, while the round trips below keep
            // each lot's own price.
            const double released = g.margin * q / held;
            const double pnl = q * (closingLong ? price - g.avgCost : g.avgCost - price) * in.multiplier;
            g.cash += released + pnl - fee;
            g.margin -= released;
        }
        g.qty += closingLong ? -q : q;
        // Where same-day selling is allowed, and in a liquidation, locked units can be sold too,
        // so the lock is cut to what is left.
        if (closingLong) g.lockedQty = std::min(g.lockedQty, g.qty);
        // First in, first out: each closed slice of a lot is one round trip.
        int left = q;
        const std::string exit = kind == "manual" ? "manual" : kind;
        // One fill can close several lots: with 100 at 10 and 100 at 12 held, selling 150 records
        // trips of 100 and 50 and leaves 50 at 12.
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
    // Being flat wipes what belonged to the position, including any rounding residue in the
    // margin, so old brackets cannot act on the next one.
    if (g.qty == 0) {
        g.avgCost = 0;
        g.margin = 0;
        g.takeProfit.reset();
        g.stopLoss.reset();
        g.lots.clear();
    }
    // Counts moves from flat into a position; adding to one is not a new open.
    if (wasFlat && g.qty != 0 && kind != "seeded") {
        ++g.openCount;
        g.stopSetThisPosition = false;
    }
    // One position closed without ever having had a stop turns this off until the account is
    // opened again.
    if (!wasFlat && g.qty == 0 && !g.stopSetThisPosition && kind != "seeded") g.stopOnEveryOpen = false;
    g.fills.push_back({barIndex, side, q, price, fee, forced, kind, reason});
}

// Bars outside the game are ignored. Calling it again for the same bar overwrites the entry, which
// order relies on.
void Trader::recordClose(Game& g, int gameBar) const {
    if (gameBar < 0 || gameBar >= g.total) return;
    const double c = g.bar(gameBar).c;
    g.posAtClose[std::size_t(gameBar)] = g.qty;
    g.equityAtClose[std::size_t(gameBar)] = equityAt(g, c);
    g.exposureAtClose[std::size_t(gameBar)] = exposureAt(g, c);
}

void Trader::revealNext(Game& g) const {
    const int b = g.cursor;
    const Bar& bar = g.bar(b);
    // Moved on before any fill, so execute books it on the bar just revealed.
    ++g.cursor;
    // Must come before sellable is asked, or yesterday's purchases would still block a stop or
    // target today.
    if (bar.day != g.lockedDay) g.lockedQty = 0;
    if (g.qty != 0) {
        const Instrument& in = market_.instrument(g.instrument);
        const bool isLong = g.qty > 0;
        const int closable = isLong ? sellable(g) : -g.qty;
        const std::string closeSide = isLong ? "sell" : "cover";
        // Brackets and liquidation are judged on the bar's worst price; a gap through fills at the open.
        auto hitAgainst = [&](double level) { return isLong ? bar.l <= level : bar.h >= level; };
        // For a long with a stop at 95, an open of 93 fills at 93, while an open of 97 with a low
        // of 94 fills at 95.
        auto fillAgainst = [&](double level) { return (isLong ? bar.o <= level : bar.o >= level) ? bar.o : level; };
        auto hitFor = [&](double level) { return isLong ? bar.h >= level : bar.l <= level; };
        // A gap beyond the target works for the player: a long with a target of 110 that opens at
        // 112 fills at 112.
        auto fillFor = [&](double level) { return (isLong ? bar.o >= level : bar.o <= level) ? bar.o : level; };
        const auto liq = liquidationPrice(g);
        // At most one of the three fires on a bar, and the stop comes first, so a bar that spans
        // both stop and target counts as a loss-side exit. With nothing sellable yet, the stop
        // stays in place for later bars.
        if (g.stopLoss && closable > 0 && hitAgainst(*g.stopLoss)) {
            execute(g, closeSide, closable, roundTo(fillAgainst(*g.stopLoss), in.decimals), "stop", false, "");
        } else if (liq && hitAgainst(*liq)) {
            // Liquidation closes the whole position, locked units included, where stop and target
            // take the closable part.
            execute(g, closeSide, std::abs(g.qty), roundTo(fillAgainst(*liq), in.decimals), "liq", true, "");
            ++g.liquidationCount;
        } else if (g.takeProfit && closable > 0 && hitFor(*g.takeProfit)) {
            execute(g, closeSide, closable, roundTo(fillFor(*g.takeProfit), in.decimals), "take", false, "");
        }
    }
    recordClose(g, b);
}

void Trader::step(Game& g, long long steps) const {
    if (g.cursor >= g.total) throw ruleRefusal("已经走到最后一根了，结算吧", "at_end");
    // Asking for more steps than remain just runs to the last bar.
    for (long long k = 0; k < steps && g.cursor < g.total; ++k) revealNext(g);
    g.lastActionAt = nowEpochSeconds();
}

// Fills at the close of the last revealed bar. All refusals come before execute, so a refused
// order leaves the account as it was.
void Trader::order(Game& g, const std::string& side, std::optional<double> fraction, std::optional<long long> qty,
                   const std::optional<std::string>& reason) const {
    if (g.cursor >= g.total) throw ruleRefusal("已经走到最后一根了，结算吧", "at_end");

    // What the mode never allows is said before what the day's market refuses.
    if (side == "short" && !g.mode->allowShort) throw ruleRefusal("这个品类不能做空", "short_not_allowed");

    const Instrument& in = market_.instrument(g.instrument);
    const Bar& cur = g.bar(g.cursor - 1);
    const double price = cur.c;
    // Applies when the bar traded at a single price and a bar exists before it to measure the
    // limit from. The side that would push further into the limit is refused, and the other may
    // still trade.
    if (in.limit > 0 && g.offset + g.cursor - 2 >= 0 && cur.o == cur.h && cur.h == cur.l && cur.l == cur.c) {
        const double prev = g.bar(g.cursor - 2).c;
        if ((side == "buy" || side == "cover") && price >= Market::limitUp(in, prev))
            throw ruleRefusal("一字涨停，买不进", "limit_up");
        if ((side == "sell" || side == "short") && price <= Market::limitDown(in, prev))
            throw ruleRefusal("一字跌停，卖不出", "limit_down");
    }

    const int q = orderQty(g, side, fraction, qty);
    execute(g, side, q, price, "manual", false, reason.value_or(""));
    // The bar was recorded when it was revealed, so its entry is written again with the new
    // position and fee.
    recordClose(g, g.cursor - 1);
    g.lastActionAt = nowEpochSeconds();
}

// How much an order moves: what the position and cash allow on its side, then the
// quantity asked for or that fraction of it in whole lots.
int Trader::orderQty(const Game& g, const std::string& side, std::optional<double> fraction, std::optional<long long> qty) const {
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

    const int lot = market_.instrument(g.instrument).lot;
    if (qty) {
        // Capped before narrowing, so a huge request cannot wrap around in an int.
        const int q = int(std::min<long long>(*qty, 1'000'000'000));
        if (opening) {
            if (q % lot != 0) throw ruleRefusal(lotSizeText(lot), "lot_size");
            if (q > base) throw ruleRefusal("钱不够，最多能开 " + std::to_string(base), "insufficient_cash");
        } else {
            if (q > base) {
                // Tells units that are held but locked today apart from units not held at all.
                if (side == "sell" && q <= g.qty) throw ruleRefusal("当日买入的部分明天才能卖", "t_plus_one");
                throw ruleRefusal("最多能平 " + std::to_string(base), "exceeds_position");
            }
            // An odd quantity may go when it takes everything closable: from 250 with a lot of
            // 100, both 200 and 250 pass but 150 does not.
            if (q % lot != 0 && q != base) throw ruleRefusal(lotSizeText(lot), "lot_size");
        }
        return q;
    }
    // With neither quantity nor fraction given, the order goes for the full amount.
    const double f = fraction.value_or(1.0);
    // Rounds down to whole lots: half of 250 with a lot of 100 is 1.25 lots, so 100. The small
    // addition keeps a product just under a whole lot from losing that lot.
    int q = int(std::floor(base * f / lot + 1e-9)) * lot;
    // Odd shares below one lot can only go all at once.
    if (!opening && q == 0 && base > 0 && base < lot) q = base;
    if (q == 0) {
        // Separates having no means to open one lot from asking for too small a share of what is
        // possible.
        if (opening && base == 0) throw ruleRefusal(side == "buy" ? "钱不够买一手" : "保证金不够开一手", "insufficient_cash");
        throw ruleRefusal("比例太小，不够一手", "below_lot");
    }
    return q;
}

// Replaces both levels together, so passing one alone removes the other. Both are checked before
// either is stored, and a refusal keeps the old pair.
void Trader::bracket(Game& g, std::optional<double> takeProfit, std::optional<double> stopLoss) const {
    if (!takeProfit && !stopLoss) {
        g.takeProfit.reset();
        g.stopLoss.reset();
        return;
    }
    if (g.qty == 0) throw ruleRefusal("没有持仓，挂不了止盈止损", "no_position");
    const Instrument& in = market_.instrument(g.instrument);
    const double last = lastClose(g);
    const bool isLong = g.qty > 0;
    char priceText[32];
    std::snprintf(priceText, sizeof(priceText), "%.2f", last);
    if (takeProfit) {
        // A level at or past the latest close is refused; for a short the sides swap, with the
        // target below and the stop above.
        if (!(*takeProfit > 0) || (isLong ? *takeProfit <= last : *takeProfit >= last))
            throw ruleRefusal(std::string("止盈要挂在现价 ") + priceText + (isLong ? " 之上" : " 之下"), "bracket_side");
    }
    if (stopLoss) {
        if (!(*stopLoss > 0) || (isLong ? *stopLoss >= last : *stopLoss <= last))
            throw ruleRefusal(std::string("止损要挂在现价 ") + priceText + (isLong ? " 之下" : " 之上"), "bracket_side");
    }
    g.takeProfit = takeProfit ? std::optional<double>(roundTo(*takeProfit, in.decimals)) : std::nullopt;
    g.stopLoss = stopLoss ? std::optional<double>(roundTo(*stopLoss, in.decimals)) : std::nullopt;
    // Stays set for the rest of the position even if the stop is cleared later.
    if (g.stopLoss) g.stopSetThisPosition = true;
    g.lastActionAt = nowEpochSeconds();
}

}  // namespace vtdev
