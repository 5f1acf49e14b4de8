/*
 * Turns a strategy spec into entry signals and simulated trades on daily bars, then into examples,
 * a practice hint, a back-test, readable rule texts and a player's record. StrategyRules parses a
 * spec once; entries() finds signal days, trade() walks forward from one signal to its exit, and
 * trades() chains them so that positions never overlap. The examples and the back-test run
 * trades() over the pool from strategyPool(), while the practice hint only counts entries().
 * strategyStats() stands apart and works from finished games. Days are indices into the bars
 * throughout, and prices are closes unless a high or low is named.
 */
#include "strategy.h"

#include "game.h"
#include "patterns.h"
#include "rng.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace vtdev {

namespace {

// Gives a shared static null for a missing key or a non-object, so lookups can be chained on
// incomplete specs without checks. Otherwise the reference points into obj, which must outlive it.
const json& member(const json& obj, const char* key) {
    static const json null;
    if (!obj.is_object()) return null;
    const auto it = obj.find(key);
    return it == obj.end() ? null : *it;
}

std::string text(const json& obj, const char* key) {
    const json& v = member(obj, key);
    return v.is_string() ? v.get<std::string>() : std::string();
}

// Missing, null and non-numeric values all come back empty, which is how a spec without a stop or
// take is told from one that has it.
std::optional<double> number(const json& obj, const char* key) {
    const json& v = member(obj, key);
    if (!v.is_number()) return std::nullopt;
    return v.get<double>();
}

// Accepts 1 to 1000 and drops the fraction, so 2.9 gives 2, while 0, 1001 or a string gives the
// fallback. Window lengths read this way are therefore at least 1 and can be divided by.
int intParam(const json& params, const char* key, int fallback) {
    const auto v = number(params, key);
    return v && *v >= 1 && *v <= 1000 ? int(*v) : fallback;
}

// Clamps the start to the first bar. An empty range gives -1e300, which any real price exceeds, so
// callers must make sure there are bars before testing for a break.
double highest(const std::vector<DayBar>& bars, int from, int to) {  // highs of [from, to)
    double h = -1e300;
    for (int k = std::max(0, from); k < to; ++k) h = std::max(h, bars[std::size_t(k)].h);
    return h;
}

double lowest(const std::vector<DayBar>& bars, int from, int to) {
    double l = 1e300;
    for (int k = std::max(0, from); k < to; ++k) l = std::min(l, bars[std::size_t(k)].l);
    return l;
}

// Highest high over the n bars before each day ([k - n, k)); -inf where there are none.
std::vector<double> highsBefore(const std::vector<DayBar>& bars, int n) {
    std::vector<double> out(bars.size(), -1e300);
    std::vector<int> window;  // indices with falling highs
    std::size_t head = 0;
    for (int k = 0; k < int(bars.size()); ++k) {
        while (head < window.size() && window[head] < k - n) ++head;
        // Read before day k joins the queue, so a day's own high is never part of the level it has
        // to break.
        if (head < window.size()) out[std::size_t(k)] = bars[std::size_t(window[head])].h;
        while (window.size() > head && bars[std::size_t(window.back())].h <= bars[std::size_t(k)].h) window.pop_back();
        window.push_back(k);
    }
    return out;
}

// The window ends with the day itself and is not clamped: day must be at least n - 1, or the index
// goes below zero. entries() ensures this by its starting day, trade() by testing k against the
// window length.
double meanClose(const std::vector<DayBar>& bars, int day, int n) {
    double s = 0;
    for (int k = day - n + 1; k <= day; ++k) s += bars[std::size_t(k)].c;
    return s / n;
}

// The mean plus width standard deviations of the closes, with the variance divided by n rather
// than n - 1. It needs the same n bars up to day as meanClose().
double upperBand(const std::vector<DayBar>& bars, int day, int n, double width) {
    const double m = meanClose(bars, day, n);
    double var = 0;
    for (int k = day - n + 1; k <= day; ++k) var += (bars[std::size_t(k)].c - m) * (bars[std::size_t(k)].c - m);
    return m + width * std::sqrt(var / n);
}

// Leaves out the day itself, so a volume spike does not raise the average it is compared with.
// Near the start it averages the bars there are, and gives 0 on day 0.
double averageVolume(const std::vector<DayBar>& bars, int day, int n) {
    double s = 0;
    int c = 0;
    for (int k = std::max(0, day - n); k < day; ++k, ++c) s += bars[std::size_t(k)].v;
    return c ? s / c : 0;
}

// Equal sizes plus a match for each key of a make the key sets equal, whatever their order. Two
// empty objects match; a non-numeric value on either side does not.
bool sameNumbers(const json& a, const json& b) {
    if (!a.is_object() || !b.is_object() || a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
        const json& other = member(b, it.key().c_str());
        if (!other.is_number() || !it.value().is_number() || other.get<double>() != it.value().get<double>()) return false;
    }
    return true;
}

const json* findBlock(const Catalogue& cat, const char* list, const char* idKey, const std::string& id) {
    const json& blocks = member(cat.file("strategy_blocks"), list);
    if (!blocks.is_array()) return nullptr;
    for (const json& b : blocks)
        if (text(b, idKey) == id) return &b;
    return nullptr;
}

// The preset text of a block whose params equal these, else the block's name.
std::string blockText(const json* block, const json& params, const std::string& fallback) {
    if (!block) return fallback;
    const json& presets = member(*block, "presets");
    // Params that are not an object are compared as an empty one, so a spec without params can
    // still match a preset whose params are empty.
    if (presets.is_array())
        for (const json& p : presets)
            if (sameNumbers(member(p, "params"), params.is_object() ? params : json::object())) return text(p, "text");
    return text(*block, "name") + "（自定参数）";
}

std::string fixed(double v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%.*f", decimals, v);
    return buf;
}

// Rounds to one decimal and drops a trailing zero: 8 gives "8", 7.96 also gives "8", and 7.5 stays
// "7.5".
std::string percentText(double v) {
    std::string s = fixed(v, 1);
    if (s.size() > 2 && s.substr(s.size() - 2) == ".0") s.resize(s.size() - 2);
    return s;
}

}  // namespace

// Resolves patterns and names up front so that the later passes only read fields. An unknown
// pattern leaves a null pointer, and its id serves as the entry name. Without an exit object the
// defaults stand, a plain hold; with one, its kind replaces the default even when that is empty.
StrategyRules::StrategyRules(const json& spec, const Catalogue& cat) {
    const json& entry = member(spec, "entry");
    entryKind_ = text(entry, "kind");
    entryId_ = text(entry, "id");
    if (member(entry, "params").is_object()) entryParams_ = member(entry, "params");
    if (entryKind_ == "pattern") {
        entryPattern_ = cat.pattern(entryId_);
        entryName_ = entryPattern_ ? entryPattern_->name : entryId_;
    } else if (const json* b = findBlock(cat, "entries", "id", entryId_)) {
        entryName_ = text(*b, "name");
    } else {
        entryName_ = entryId_;
    }
    const json& exit = member(spec, "exit");
    if (exit.is_object()) {
        exitKind_ = text(exit, "kind");
        if (exitKind_ == "pattern") {
            exitPattern_ = cat.pattern(text(exit, "id"));
        } else {
            exitRule_ = text(exit, "rule");
            if (member(exit, "params").is_object()) exitParams_ = member(exit, "params");
        }
    }
    const json& risk = member(spec, "risk");
    stopPct_ = number(risk, "stop_pct");
    takePct_ = number(risk, "take_pct");
    // The hold length falls back from the exit's own hold_bars to the risk block's max_hold_bars,
    // then to 10.
    holdBars_ = intParam(exitParams_, "hold_bars", intParam(risk, "max_hold_bars", 10));
    // A plain hold rule uses its hold length as the limit, since nothing else but a stop or take
    // ends it. Other exits get max_hold_bars, or 60, as a cap in case their condition never comes.
    maxHold_ = exitKind_ == "rule" && exitRule_ == "hold" ? holdBars_ : intParam(risk, "max_hold_bars", 60);
}

// An unresolved pattern, an unknown kind or an unknown indicator id gives no signals rather than
// an error. Each test at day k uses bars up to k only, so no indicator signal looks ahead.
std::vector<int> StrategyRules::entries(const Instrument& in, const std::vector<DayBar>& bars) const {
    if (entryKind_ == "pattern") return entryPattern_ ? detectSignals(entryPattern_->detector, in, bars) : std::vector<int>{};
    std::vector<int> out;
    if (entryKind_ != "indicator") return out;
    const int size = int(bars.size());
    const int n = intParam(entryParams_, "n", 20);
    const int swing = intParam(entryParams_, "swing", 5);
    const double width = number(entryParams_, "k").value_or(2);
    const double vol = number(entryParams_, "vol").value_or(2);
    // Starts where every lookback below fits: n bars before the previous day, three swings, and 20
    // bars of volume. With n = 20 and swing = 5 that is max(22, 17, 21) = 22. The tests inside the
    // loop index without further bounds checks and rely on this.
    const int from = std::max({n + 2, 3 * swing + 2, 21});
    const bool highs = entryId_ == "donchian_high_break" || entryId_ == "high60_vol";
    // Worked out once for the whole series, and only for the two entries that read it.
    const std::vector<double> hh = highs ? highsBefore(bars, n) : std::vector<double>{};
    for (int k = from; k < size; ++k) {
        const DayBar& b = bars[std::size_t(k)];
        const DayBar& p = bars[std::size_t(k - 1)];
        bool hit = false;
        if (entryId_ == "donchian_high_break") {
            // The previous close must not have been above its own level, so a run of closes above
            // the line signals only on its first day.
            hit = b.c > hh[std::size_t(k)] && p.c <= hh[std::size_t(k - 1)];
        } else if (entryId_ == "high60_vol") {
            // There is no test of the previous day here, so consecutive days can each signal if
            // both the close and the volume qualify.
            hit = b.c > hh[std::size_t(k)] && b.v > vol * averageVolume(bars, k, 20);
        } else if (entryId_ == "boll_break_upper") {
            hit = b.c > upperBand(bars, k, n, width) && p.c <= upperBand(bars, k - 1, n, width);
        } else if (entryId_ == "sperandeo_123_reversal") {
            // 1: a low after a decline; 2: the rally's high; 3: a higher low; then a close above 2.
            const double low1 = lowest(bars, k - 3 * swing, k - swing);
            // With swing = 5, low1 comes from days k - 15 to k - 6, and low3 and high2 from k - 5
            // to k - 1. The close at k - 15 must be more than 3 % above low1: with low1 at 100 it
            // has to exceed 103.
            const double low3 = lowest(bars, k - swing, k);
            const double high2 = highest(bars, k - swing, k);
            hit = bars[std::size_t(k - 3 * swing)].c > low1 * 1.03 && low3 > low1 && b.c > high2 && p.c <= high2;
        }
        if (hit) out.push_back(k);
    }
    return out;
}

// Detects the exit pattern over the whole series on each call; trades() finds the exit days once
// and shares them among its trades.
RuleTrade StrategyRules::trade(const Instrument& in, const std::vector<DayBar>& bars, int day) const {
    return trade(in, bars, day, exitSignals(in, bars));
}

// Without an exit pattern the set is empty. A set lets trade() test each day by lookup.
std::set<int> StrategyRules::exitSignals(const Instrument& in, const std::vector<DayBar>& bars) const {
    if (!exitPattern_) return {};
    const auto days = detectSignals(exitPattern_->detector, in, bars);
    return std::set<int>(days.begin(), days.end());
}

// Walks the closes after the entry day and leaves at the first one that meets a condition. The
// order of the tests decides the reason given when several hold at once: stop, take, pattern,
// rule, then the hold limit. The exit is at that day's close, so a gap can lose more than the
// stop: entry at 100, stop 5, next close 92 exits at -8 %. The day must be a valid index into
// bars.
RuleTrade StrategyRules::trade(const Instrument& in, const std::vector<DayBar>& bars, int day,
                               const std::set<int>& exitSignals) const {
    RuleTrade t;
    t.instrument = in.id;
    t.entryDay = day;
    const double entry = bars[std::size_t(day)].c;
    const int size = int(bars.size());
    const int n = intParam(exitParams_, "n", 20);
    const int swing = intParam(exitParams_, "swing", 5);
    const int ma = intParam(exitParams_, "ma", 20);
    // The entry day itself is not tested. With a limit of 10, a signal on day 30 is closed on day
    // 40 at the latest, if the bars reach that far.
    for (int k = day + 1; k < size; ++k) {
        const double c = bars[std::size_t(k)].c;
        const double move = (c / entry - 1) * 100;
        std::string why;
        if (stopPct_ && move <= -*stopPct_) why = "止损";
        else if (takePct_ && move >= *takePct_) why = "止盈";
        else if (exitPattern_ && exitSignals.count(k)) why = "出场形态";
        else if (exitRule_ == "donchian_low_break" && k >= n && c < lowest(bars, k - n, k)) why = "跌破前低";
        else if (exitRule_ == "swing_low_break" && k >= swing && c < lowest(bars, k - swing, k)) why = "跌破前低";
        else if (exitRule_ == "boll_mid_break" && k >= n && c < meanClose(bars, k, n)) why = "跌破中轨";
        else if (exitRule_ == "ma_break" && k >= ma && c < meanClose(bars, k, ma)) why = "跌破均线";
        else if (k - day >= maxHold_) why = exitRule_ == "hold" && !exitPattern_ ? "拿满根数" : "拿到上限";
        if (!why.empty()) {
            t.exitDay = k;
            t.exited = true;
            t.why = why;
            return t;
        }
    }
    // Out of bars: the trade is marked to the last one with exited false and why empty. A signal
    // on the last bar ends on its own day.
    t.exitDay = size - 1;
    return t;
}

std::vector<RuleTrade> StrategyRules::trades(const Instrument& in, const std::vector<DayBar>& bars) const {
    std::vector<RuleTrade> out;
    int busyUntil = -1;
    const std::set<int> exits = exitSignals(in, bars);
    for (int d : entries(in, bars)) {
        // A signal on the exit day is skipped too. With a 10-bar hold and signals on days 30, 34,
        // 40 and 41, the first trade runs 30 to 40 and the next opens on 41. A trade still open at
        // the end blocks all later signals, since its exitDay is the last bar.
        if (d <= busyUntil) continue;
        RuleTrade t = trade(in, bars, d, exits);
        busyUntil = t.exitDay;
        out.push_back(t);
    }
    return out;
}

// Unknown modes, minute modes and pool names that poolFromName rejects fall back to the CnStock
// pool, so a spec with a bad mode still gets examples.
std::vector<int> strategyPool(const Market& market, const Catalogue& cat, const json& spec) {
    const ModeConfig* mode = cat.mode(text(spec, "mode"));
    Pool pool = Pool::CnStock;
    if (mode && !mode->minute) {
        try {
            pool = poolFromName(mode->pool);
        } catch (const std::invalid_argument&) {
        }
    }
    return market.pool(pool, true);
}

// Runs the rules over the whole pool, then picks from the result. The total in the note counts
// open trades as well, while the examples need closed ones, so the note can report triggers beside
// an empty list.
json strategyExamples(Market& market, const Catalogue& cat, const json& strategy) {
    const json& spec = member(strategy, "spec");
    const StrategyRules rules(spec, cat);
    std::vector<RuleTrade> all;
    for (int id : strategyPool(market, cat, spec)) {
        const auto trades = rules.trades(market.instrument(id), market.bars(id));
        all.insert(all.end(), trades.begin(), trades.end());
    }
    // The stable sort keeps pool order among trades entered on the same day, so the same market
    // gives the same examples.
    std::stable_sort(all.begin(), all.end(), [](const RuleTrade& a, const RuleTrade& b) { return a.entryDay > b.entryDay; });
    // The latest closed trade of each instrument, at most four.
    std::vector<RuleTrade> picked;
    std::set<int> seen;
    for (const RuleTrade& t : all) {
        if (picked.size() >= 4) break;
        if (!t.exited || seen.count(t.instrument)) continue;
        seen.insert(t.instrument);
        picked.push_back(t);
    }
    json examples = json::array();
    for (const RuleTrade& t : picked) {
        const Instrument& in = market.instrument(t.instrument);
        const auto& bars = market.bars(t.instrument);
        const double entry = bars[std::size_t(t.entryDay)].c;
        json curve = json::array();
        // Starts at 0, so the figure is the lowest point against the entry price and never
        // positive. A trade that only moved between +2 % and +5 % reports 0.
        double worst = 0;
        for (int k = t.entryDay; k <= t.exitDay; ++k) {
            const double move = (bars[std::size_t(k)].c / entry - 1) * 100;
            worst = std::min(worst, move);
            curve.push_back(roundTo(move, 2));
        }
        const int held = t.exitDay - t.entryDay;
        examples.push_back(json{{"ts_code", in.code},
                                {"name", in.name},
                                {"event_date", Market::dateText(market.days()[std::size_t(t.entryDay)])},
                                {"entry_price", roundTo(entry, in.decimals)},
                                {"after_pct", roundTo((bars[std::size_t(t.exitDay)].c / entry - 1) * 100, 2)},
                                {"after_bars", held},
                                {"max_drawdown", roundTo(worst, 2)},
                                {"note", "拿了 " + std::to_string(held) + " 根，" + t.why + "离场"},
                                {"curve", curve}});
    }
    json ruler;
    if (!picked.empty()) {
        const RuleTrade& t = picked.front();
        const Instrument& in = market.instrument(t.instrument);
        const auto& bars = market.bars(t.instrument);
        const int from = std::max(0, t.entryDay - 20);
        // Shows 20 bars before the entry and 5 after the exit, but at most 60 in all. Entry on day
        // 100 and exit on day 150 give days 80 to 139, so entry_i is 20 and exit_i is null because
        // the exit lies outside the window.
        const int to = std::min({int(bars.size()) - 1, t.exitDay + 5, from + 59});
        json rulerBars = json::array();
        for (int k = from; k <= to; ++k) {
            const DayBar& b = bars[std::size_t(k)];
            rulerBars.push_back(json{{"c", roundTo(b.c, in.decimals)}, {"h", roundTo(b.h, in.decimals)}, {"l", roundTo(b.l, in.decimals)}});
        }
        ruler = json{{"bars", rulerBars}, {"entry_i", t.entryDay - from}, {"exit_i", t.exitDay <= to ? json(t.exitDay - from) : json()}};
    }
    const std::string entryText = text(strategy, "entry_text");
    return json{{"strategy", {{"id", text(strategy, "id")}, {"name", text(strategy, "name")}}},
                {"cond", entryText.empty() ? text(strategyRuleTexts(cat, spec), "entry_text") : entryText},
                {"note", all.empty() ? "这段历史里这套规则一次也没触发。"
                                     : "池子里一共触发了 " + std::to_string(all.size()) + " 次，这里是最近几次；曲线是从进场那天起的涨跌（%）。"},
                {"examples", examples},
                {"ruler", ruler}};
}

// Answers from the most specific case to the most general: a game that starts on the strategy's
// own pattern, a minute mode, then the signal's frequency in the mode's pool.
json strategyPractice(Market& market, const Catalogue& cat, const json& strategy, const std::string& modeId,
                      const std::optional<std::string>& pattern) {
    const ModeConfig* mode = cat.mode(modeId);
    if (!mode) return json{{"signal", false}, {"text", "清单里没有这个品类。"}, {"why", nullptr}};
    json spec = member(strategy, "spec");
    if (!spec.is_object()) spec = json::object();
    // The spec is a copy so that its mode can be replaced: the pool below follows the mode being
    // practised, not the one the strategy was written for.
    spec["mode"] = modeId;
    const StrategyRules rules(spec, cat);
    const std::string lead = pattern ? "这一局按形态出题；" : "";
    // Taken after the mode is written, because ordered_json keeps its members in a vector and
    // adding one can move the others, leaving an earlier reference dangling.
    const json& entry = member(spec, "entry");
    if (text(entry, "kind") == "pattern") {
        const PatternConfig* p = cat.pattern(text(entry, "id"));
        const bool drawn = p && p->ready && p->trainable && mode->pool == "cn_stock" && !mode->minute && !mode->eventSampled;
        // A pattern asked for by the caller decides where the game starts, so this promise is made
        // only without one.
        if (drawn && !pattern)
            return json{{"signal", true}, {"text", "这一局会从「" + p->name + "」出现的那一根开始：信号就在眼前，照规则买。"}, {"why", "pattern"}};
    }
    if (mode->minute) return json{{"signal", false}, {"text", lead + "分钟局里不找这套规则的信号，照规则自己判断买点。"}, {"why", "minute"}};
    long long signals = 0, years = 0;
    for (int id : strategyPool(market, cat, spec)) {
        // Counts raw signals, including those trades() would skip while a position is open. The
        // variable years sums trading days here and is turned into years only at the division.
        signals += (long long)rules.entries(market.instrument(id), market.bars(id)).size();
        years += (long long)market.days().size();
    }
    if (signals == 0)
        return json{{"signal", false}, {"text", lead + "这个品类的历史里「" + rules.entryName() + "」一次也没出现过，这一局多半等不到信号。"}, {"why", "none"}};
    // 40 instruments of 500 days make 20000 days, or 80 instrument-years at 250 days each; 120
    // signals then give 1.5 a year. The return above for zero signals also covers an empty pool,
    // so the divisor is not zero here.
    const double perYear = double(signals) / (double(years) / 250.0);
    return json{{"signal", true},
                {"text", lead + "这个品类里「" + rules.entryName() + "」平均每只每年出现 " + fixed(perYear, 1) + " 次：盯住图上的价位线。"},
                {"why", "history"}};
}

json strategyBacktest(Market& market, const Catalogue& cat, const json& strategy) {
    static std::map<std::pair<unsigned, std::string>, json> kept;
    // The key holds the seed, the id and the number of days, but not the spec. A strategy whose
    // spec can change under the same id would get its old result back; StrategyBook::list() calls
    // this only for built-ins.
    const auto key = std::make_pair(market.seed(), text(strategy, "id") + "@" + std::to_string(market.days().size()));
    if (const auto it = kept.find(key); it != kept.end()) return it->second;
    const json& spec = member(strategy, "spec");
    const StrategyRules rules(spec, cat);
    std::vector<std::pair<int, double>> returns;  // (exit day, return %), by exit day
    for (int id : strategyPool(market, cat, spec)) {
        const auto& bars = market.bars(id);
        for (const RuleTrade& t : rules.trades(market.instrument(id), bars))
            if (t.exited) returns.emplace_back(t.exitDay, (bars[std::size_t(t.exitDay)].c / bars[std::size_t(t.entryDay)].c - 1) * 100);
    }
    // Trades from different instruments become one sequence by exit day, which the drawdown
    // depends on. On the same day the lower return comes first.
    std::sort(returns.begin(), returns.end());
    json out;
    if (returns.empty()) {
        out = json{{"samples", 0}, {"note", "这段历史里这套规则一次也没触发。"}};
    } else {
        double gain = 0, loss = 0, best = -1e300, worst = 1e300, equity = 1, peak = 1, drawdown = 0;
        const double perTrade = 0.1;  // each trade moves a tenth of the account
        for (const auto& [day, r] : returns) {
            (void)day;
            if (r > 0) gain += r;
            else loss -= r;
            best = std::max(best, r);
            worst = std::min(worst, r);
            // A +20 % trade takes the equity from 1 to 1.02, and a following -10 % trade to
            // 1.0098. The peak stays at 1.02, so the drawdown is -1 %.
            equity *= 1 + perTrade * r / 100;
            peak = std::max(peak, equity);
            drawdown = std::min(drawdown, (equity / peak - 1) * 100);
        }
        // At least one year, so that a short history is not scaled up. An equity of 1.21 after 500
        // days gives 1.21^(1/2) - 1 = 10 % a year.
        const double years = std::max(1.0, double(market.days().size()) / 250.0);
        const std::string note = text(member(strategy, "_server"), "backtest_note");
        out = json{{"samples", int(returns.size())},
                   {"annual_return_pct", roundTo((std::pow(equity, 1 / years) - 1) * 100, 2)},
                   {"profit_factor", loss > 0 ? json(roundTo(gain / loss, 2)) : json()},
                   {"max_drawdown_pct", roundTo(drawdown, 2)},
                   {"best_trade_pct", roundTo(best, 2)},
                   {"worst_trade_pct", roundTo(worst, 2)},
                   {"note", note + "每笔动用一成资金，" +
                                std::to_string(returns.size()) + " 个回合。"}};
    }
    kept[key] = out;
    return out;
}

// An unknown entry pattern gives a null entry text, while an unknown exit pattern is shown by its
// id.
json strategyRuleTexts(const Catalogue& cat, const json& spec) {
    const json& entry = member(spec, "entry");
    std::string entryText;
    if (text(entry, "kind") == "pattern") {
        const PatternConfig* p = cat.pattern(text(entry, "id"));
        entryText = p ? (p->cond.empty() ? p->name : p->cond) : "";
    } else if (text(entry, "kind") == "indicator") {
        entryText = blockText(findBlock(cat, "entries", "id", text(entry, "id")), member(entry, "params"), text(entry, "id"));
    }
    const json& exit = member(spec, "exit");
    std::string exitText;
    if (text(exit, "kind") == "pattern") {
        const PatternConfig* p = cat.pattern(text(exit, "id"));
        exitText = "出现「" + (p ? p->name : text(exit, "id")) + "」就卖";
    } else if (text(exit, "rule") == "hold") {
        exitText = "拿满 " + std::to_string(intParam(member(exit, "params"), "hold_bars", 10)) + " 根就卖";
    } else if (text(exit, "kind") == "rule") {
        exitText = blockText(findBlock(cat, "exits", "rule", text(exit, "rule")), member(exit, "params"), text(exit, "rule"));
    }
    const json& risk = member(spec, "risk");
    // The stop and take are worded as alternatives to an exit, so they are added only when there
    // is an exit text to follow.
    if (!exitText.empty()) {
        if (const auto s = number(risk, "stop_pct")) exitText += "，或跌 " + percentText(*s) + "% 止损";
        if (const auto t = number(risk, "take_pct")) exitText += "，或涨 " + percentText(*t) + "% 止盈";
    }
    return json{{"entry_text", entryText.empty() ? json() : json(entryText)}, {"exit_text", exitText.empty() ? json() : json(exitText)}};
}

// Two groups are measured: hold_bars covers all the finished games passed in, while the win rate,
// profit factor, excess and trend cover only games that count and have a score. The order matters
// for the trend alone.
json strategyStats(const std::vector<const Game*>& finished, int minN) {
    std::vector<double> excess;  // scored games, oldest first
    int wins = 0, holding = 0, played = 0;
    double gain = 0, loss = 0;
    for (const Game* g : finished) {
        // A bar is held when the position at the close before it was not zero, which needs a
        // context of at least 1. This runs before the filter below, so uncounted games add to the
        // average hold.
        for (int k = g->context; k < g->cursor; ++k, ++played)
            if (g->posAtClose[std::size_t(k - 1)] != 0) ++holding;
        if (!g->counted || !g->score) continue;
        const double ret = (*g->score)["return_pct"].get<double>();
        const double hold = (*g->score)["benchmark_return_pct"].get<double>();
        excess.push_back(ret - hold);
        // A break-even game is no win, and adds nothing to the losses.
        if (ret > 0) ++wins, gain += ret;
        else loss -= ret;
    }
    const int n = int(finished.size());
    const int scored = int(excess.size());
    json s{{"n", n}, {"win_rate", nullptr}, {"win_rate_lo", nullptr}, {"win_rate_hi", nullptr}, {"profit_factor", nullptr},
           {"excess_pp", nullptr}, {"hold_bars", nullptr}, {"recent_trend", nullptr}, {"reliable", scored >= minN},
           {"hint", ""}, {"wins", wins}, {"n_scored", scored}};
    if (n > 0) s["hold_bars"] = roundTo(double(holding) / n, 1);
    // Returns before the divisions by scored; the fields that need a scored game stay null.
    if (scored == 0) return s;
    // Wilson interval at 95 %.
    const double z = 1.96, p = double(wins) / scored, m = scored;
    // The centre is pulled towards one half, more so with few games. Three wins in five give p =
    // 0.6, a centre near 0.557 and a half-width near 0.326, so the interval runs from about 0.23
    // to 0.88.
    const double centre = (p + z * z / (2 * m)) / (1 + z * z / m);
    const double half = z * std::sqrt(p * (1 - p) / m + z * z / (4 * m * m)) / (1 + z * z / m);
    s["win_rate"] = roundTo(p, 4);
    // With no wins or only wins the bound falls exactly on 0 or 1, and the clamp keeps rounding
    // errors from pushing it past.
    s["win_rate_lo"] = roundTo(std::max(0.0, centre - half), 4);
    s["win_rate_hi"] = roundTo(std::min(1.0, centre + half), 4);
    if (loss > 0) s["profit_factor"] = roundTo(gain / loss, 2);
    double sum = 0;
    for (double e : excess) sum += e;
    s["excess_pp"] = roundTo(sum / scored, 2);
    const int window = 5;
    json trend{{"n", scored}, {"window", window}, {"first", nullptr}, {"last", nullptr}, {"delta", nullptr},
               {"first_n", std::min(window, scored)}, {"last_n", 0}, {"reliable", scored >= 2 * window}};
    // Two full windows are required so that the early and late games never overlap. With 12 scored
    // games, games 0 to 4 are compared with 7 to 11; below 10 the averages stay null.
    if (scored >= 2 * window) {
        double first = 0, last = 0;
        for (int i = 0; i < window; ++i) first += excess[std::size_t(i)], last += excess[std::size_t(scored - 1 - i)];
        first /= window;
        last /= window;
        trend["first"] = roundTo(first, 2);
        trend["last"] = roundTo(last, 2);
        trend["delta"] = roundTo(last - first, 2);
        trend["last_n"] = window;
    }
    s["recent_trend"] = trend;
    return s;
}

}  // namespace vtdev
