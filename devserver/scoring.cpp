// Scoring a finished game and judging its goal; the rule's curve is what the review
// compares the player against.

#include "scoring.h"

#include "auth.h"
#include "rng.h"
#include "strategy_book.h"
#include "trading.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vtdev {

namespace {

json money(double v) { return json(roundTo(v, 2)); }
json pct(double v) { return json(roundTo(v, 4)); }

// The rule's settings: a pattern's hold, or a strategy's risk and exit.
struct RuleSettings {
    int holdBars = 10;
    // A takePct of 0 turns the take-profit off.
    double stopPct = 5, takePct = 0;
    // Chooses the branch in ruleCurve: one trade with a stop and a holding limit when true, the
    // 20-bar average when false.
    bool holdRule = false;
};

// Later sources override earlier ones for holdBars: the default of 10, the pattern,
// risk.max_hold_bars, then exit.params.hold_bars. Each value's type is checked first, since
// reading a number from text or an object would throw; a value of the wrong type leaves the
// earlier setting in place.
RuleSettings ruleSettings(const PatternConfig* pattern, const json* strategy) {
    RuleSettings r;
    r.holdBars = pattern ? pattern->holdBars : 10;
    r.holdRule = pattern != nullptr || strategy != nullptr;
    if (strategy && (*strategy)["spec"].is_object()) {
        const json& spec = (*strategy)["spec"];
        const json risk = spec.value("risk", json::object());
        if (risk.is_object()) {
            if (risk.contains("stop_pct") && risk["stop_pct"].is_number()) r.stopPct = risk["stop_pct"].get<double>();
            if (risk.contains("take_pct") && risk["take_pct"].is_number()) r.takePct = risk["take_pct"].get<double>();
            if (risk.contains("max_hold_bars") && risk["max_hold_bars"].is_number()) r.holdBars = risk["max_hold_bars"].get<int>();
        }
        const json exit = spec.value("exit", json::object());
        if (exit.is_object() && exit.contains("params") && exit["params"].is_object() && exit["params"].contains("hold_bars") &&
            exit["params"]["hold_bars"].is_number())
            r.holdBars = exit["params"]["hold_bars"].get<int>();
    }
    return r;
}

// Largest fall from a running peak, as a percentage of 0 or less. Values of 100, 120, 90, 130 give
// -25, from 120 to 90. Peaks of 0 or below are skipped because they give no usable ratio, and an
// empty range gives 0.
double drawdownPct(int first, int last, const std::function<double(int)>& valueAt) {
    double peak = -1e300, worst = 0;
    for (int k = first; k <= last; ++k) {
        const double v = valueAt(k);
        peak = std::max(peak, v);
        if (peak > 0) worst = std::min(worst, (v / peak - 1) * 100);
    }
    return worst;
}

}  // namespace

double Scorer::holdReturnPct(const Game& g) const {
    const double first = g.bar(g.context - 1).c;
    return first > 0 ? (Trader::lastClose(g) / first - 1) * 100 : 0;
}

// Plays the rule over the game with the player's starting equity and the mode's fees, deciding and
// trading at each close, and returns one value per bar from context - 1 to cursor - 1. actions and
// exitKind may be null; without a sale exitKind reads end.
std::vector<double> Scorer::ruleCurve(const Game& g, json* actions, std::string* exitKind) const {
    const Instrument& in = market_.instrument(g.instrument);
    const PatternConfig* pattern = g.pattern ? catalogue_.pattern(*g.pattern) : nullptr;
    const RuleSettings rule = ruleSettings(pattern, strategies_.of(g));
    const bool exitPattern = pattern && pattern->side == "exit";
    const int first = g.context - 1, last = g.cursor - 1;
    // Averages up to 20 closes ending at k. Indices below 0 reach into the warm-up bars, and near
    // their start it makes do with the fewer closes there are.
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
    // The whole balance goes in or out, in fractional units. Cash of 10000 at a price of 50,
    // multiplier 1 and a fee of 0.1 % buys 199.8 units; selling them at 55 returns 10989 less 0.1
    // %, about 10978.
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
        if (rule.holdRule) {
            // This branch buys at the first close only. An exit pattern does not buy at all, so
            // its curve stays flat at the starting equity with no actions.
            if (k == first && !exitPattern) act(k, true, c);
            else if (units > 0 && !done) {
                const double move = (c / entry - 1) * 100;
                const char* why = nullptr;
                // The order decides when several conditions hold at once: the stop comes before
                // the take-profit and the bar limit. An entry at 100 with stopPct 5 sells at a
                // close of 94.
                if (move <= -rule.stopPct) why = "stop";
                else if (rule.takePct > 0 && move >= rule.takePct) why = "take";
                else if (k - entryBar >= rule.holdBars) why = "hold";
                if (why) {
                    act(k, false, c);
                    done = true;
                    if (exitKind) *exitKind = why;
                }
            }
        } else {
            // A close equal to the average counts as not above and sells. Unlike the hold branch
            // this one can trade many times, and exitKind stays ma after the first sale even if it
            // buys again.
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

// done and detail are filled only when final is true, and a goal id not handled below leaves the
// nulls in place.
json Scorer::goalProgress(const Game& g, bool final) const {
    if (!g.goal) return nullptr;
    const std::string& id = *g.goal;
    json out = {{"progress", nullptr}, {"on_track", nullptr}, {"done", nullptr}, {"detail", ""}};
    if (id == "always_stop") {
        // A position still open is checked through its own flag as well, so it needs a stop now to
        // pass.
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
        const double excess = (trader_.equityAt(g, Trader::lastClose(g)) / base - 1) * 100 - holdReturnPct(g);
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
            // With no winning trip the test is 0 == 0 and on_track is true, but done is null as
            // there was nothing to judge.
            out["done"] = wins > 0 ? json(held == wins) : json();
            out["detail"] = wins == 0 ? "这一局没有赚钱的回合，判不了" : "拿满 10 根的 " + std::to_string(held) + " / " + std::to_string(wins);
        }
    }
    return out;
}

void Scorer::score(Game& g) const {
    // Settles the flag for a position still open at the end, so a game finished without a stop on
    // it fails always_stop.
    if (g.qty != 0 && !g.stopSetThisPosition) g.stopOnEveryOpen = false;
    g.score = scoreOf(g);
    g.status = "finished";
    g.finishedAt = nowEpochSeconds();
    const bool hasOrders = std::any_of(g.fills.begin(), g.fills.end(), [](const Fill& f) { return f.kind != "seeded"; });
    // Only counted games enter the review's usual figures. Replays and custom games never do;
    // others need an order of the player's own or play to the end.
    if (g.replayOf || g.custom) g.counted = false;
    else g.counted = hasOrders || g.cursor >= g.total;
}

json Scorer::scoreOf(const Game& g) const {
    const double base = g.startEquity > 0 ? g.startEquity : g.initialCash;
    const double finalEquity = trader_.equityAt(g, Trader::lastClose(g));
    const double ret = (finalEquity / base - 1) * 100;
    const double hold = holdReturnPct(g);
    const int first = g.context - 1, last = g.cursor - 1;
    const double dd = drawdownPct(first, last, [&](int k) { return g.equityAtClose[std::size_t(k)]; });
    const double benchDd = drawdownPct(first, last, [&](int k) { return g.bar(k).c; });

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
    // Counts positions carried into each bar, as the review's in_bars does, hence the k - 1.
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
    // True when fees alone took away a gain: a return of -0.3 with fees of 0.5 was +0.2 before
    // them.
    s["fee_flipped"] = ret <= 0 && ret + feePct > 0;
    s["win_trips"] = wins;
    if (rt > 0) {
        // Wilson interval at 95 %.
        const double z = 1.96, p = double(wins) / rt, n = rt;
        // For 3 wins in 4 trips p is 0.75 and the bounds come to about 0.30 and 0.95. They are
        // fractions from 0 to 1, while win_rate below is a percentage.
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
    // -1 stands for wins with no losses, where the ratio has no finite value; 0 covers both no
    // trips and no wins.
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
    return s;
}

}  // namespace vtdev
