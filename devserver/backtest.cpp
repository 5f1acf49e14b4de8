/*
 * Backtests an entry pattern over locally synthesised price history and builds the report as JSON.
 * readBacktestRequest checks the body, and fetchBacktestBars collects the market's own bars, so
 * that runBacktest can work from a const Market. The run scans a hash-ordered sample of
 * instruments and measures each signal's trade beside two control entries on the same bars. The
 * results, sorted by entry day, feed the group statistics, a slotted account curve and a manifest
 * of what was run. Controls are drawn from generators seeded by instrument code, so the same bars
 * and request give the same trades.
 */
#include "backtest.h"

#include "crypto.h"
#include "http.h"
#include "rng.h"
#include "strategy.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <set>
#include <numeric>

namespace vtdev {

namespace {

constexpr int kWarmup = 60;           // bars before the first signal can stand
constexpr int kCandidates = 1200;     // synthetic instruments besides the market's own stocks
// Counted in bars; it bounds how far the local control's entry may lie from the real one.
constexpr int kLocalWindow = 63;      // about three months either side of a signal
constexpr int kCurveMaxPoints = 1000;
// Only reported in the manifest: the account curve works in fractions and starts from 1.
constexpr double kInitialCash = 1000000;
constexpr double kCommission = 0.0003;
constexpr double kMinCommission = 5;
constexpr double kSlippage = 0.001;
// Stamp duty as a fraction of the sale, charged once per trade; the exit date picks the rate.
constexpr double kStampNow = 0.0005, kStampBefore = 0.001;
constexpr int kStampSwitch = 20230828;

std::string hex(const std::array<std::uint8_t, 32>& digest) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : digest) {
        // High half first, so the byte 0x2f becomes "2f".
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

ApiError badField(const std::string& field, const std::string& message) { return invalidField(field, message); }

struct Candidate {
    Instrument shape;
    int marketId = -1;  // one of the market's instruments, else a synthetic shape
};

// Picks the n instruments whose codes hash lowest, from the market's own stocks plus kCandidates
// synthetic ones. The order depends on the codes alone, so the 100-instrument sample is contained
// in the 400 one. The stock pool must not be empty, since its first entry is the model for the
// synthetic shapes.
std::vector<Candidate> sampleUniverse(const Market& market, int n) {
    std::vector<Candidate> all;
    for (int id : market.pool(Pool::CnStock, true)) all.push_back({market.instrument(id), id});
    const Instrument& model = market.instrument(market.pool(Pool::CnStock, true).front());
    for (int k = 0; k < kCandidates; ++k) {
        Instrument s = model;
        char code[16];
        // Even k gives a 605 code and odd k a 003 code: k = 0 is 605000.SH, k = 1 is 003000.SZ and
        // k = 1199 is 003599.SZ. Halving k keeps the number within three digits.
        std::snprintf(code, sizeof(code), k % 2 == 0 ? "605%03d.SH" : "003%03d.SZ", k / 2);
        s.code = code;
        s.name = "样本" + std::to_string(k + 1);
        // Seeded from the code, so a synthetic stock has the same price level, volatility and jump
        // rate in every run.
        Rng rng(hashText(s.code));
        s.startPrice = roundTo(rng.uniform(4, 45), 2);
        s.annualVol = rng.uniform(0.28, 0.58);
        s.jumpRate = rng.uniform(0.004, 0.02);
        all.push_back({s, -1});
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const Candidate& a, const Candidate& b) { return hashText(a.shape.code) < hashText(b.shape.code); });
    if (int(all.size()) > n) all.resize(std::size_t(n));
    return all;
}

// The outcome of one entry on one instrument. Days are indexes into the bar vector, not dates. mae
// and mfe are the worst and best excursions in percent, both kept as non-negative sizes.
struct Trade {
    int entryDay = 0;  // fill day (the bar after the signal)
    int exitDay = 0;
    double ret = 0;    // net of costs, percent, direction applied
    double cost = 0;   // percent
    double mae = 0, mfe = 0, runUp = 0;
    std::string exit;
};

// Maps the reason given by StrategyRules to a report key. The match is on the display text, so
// rewording it there would count those trades as "hold" here. A trade that never exited is "end",
// whatever its reason says.
std::string exitKey(const RuleTrade& t) {
    if (!t.exited) return "end";
    if (t.why == "止损") return "stop_loss";
    if (t.why == "止盈") return "take_profit";
    if (t.why == "出场形态") return "pattern";
    return "hold";
}

// Round-trip cost in percent: commission and slippage on both sides, stamp duty on one. That is
// 0.36 for an exit before kStampSwitch and 0.31 from that date on.
double costPct(int exitDate) {
    const double stamp = exitDate >= kStampSwitch ? kStampNow : kStampBefore;
    return (kCommission + kSlippage + kCommission + stamp + kSlippage) * 100;
}

// Turns one entry into a finished trade: StrategyRules decides the exit day, and the return, cost
// and excursions are worked out here. Signals and both controls go through this same path, which
// keeps their numbers comparable.
Trade measure(const StrategyRules& rules, const Instrument& in, const std::vector<DayBar>& bars, int entryDay,
              const std::set<int>& exits) {
    const RuleTrade rt = rules.trade(in, bars, entryDay, exits);
    Trade t;
    t.entryDay = entryDay;
    t.exitDay = rt.exitDay;
    t.exit = exitKey(rt);
    // Both fills are at the close of their bar.
    const double entry = bars[std::size_t(entryDay)].c;
    const double sign = rules.shortSide() ? -1 : 1;
    // A short entered at 10 and left at 9 has -1 * (0.9 - 1) * 100 = 10 percent gross, or 9.69
    // after a cost of 0.31.
    const double gross = sign * (bars[std::size_t(rt.exitDay)].c / entry - 1) * 100;
    t.cost = costPct(bars[std::size_t(rt.exitDay)].date);
    t.ret = gross - t.cost;
    // Starts one bar after entry: the fill is at the close, so the entry bar's own high and low
    // came before the position existed.
    for (int k = entryDay + 1; k <= rt.exitDay; ++k) {
        const DayBar& b = bars[std::size_t(k)];
        const double up = (b.h / entry - 1) * 100, down = (b.l / entry - 1) * 100;
        // For a short the sides swap: a falling low is the gain and a rising high the loss.
        // Starting from 0 means a trade that never went the right way has an mfe of 0.
        t.mfe = std::max(t.mfe, rules.shortSide() ? -down : up);
        t.mae = std::max(t.mae, rules.shortSide() ? up : -down);
    }
    const int signal = entryDay - 1;
    // The price change over the 20 bars up to the signal, not the entry. It is not flipped for
    // shorts, and stays 0 when there is too little history.
    if (signal >= 20) t.runUp = (bars[std::size_t(signal)].c / bars[std::size_t(signal - 20)].c - 1) * 100;
    return t;
}

double mean(const std::vector<double>& v) { return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size()); }

// Sample variance, dividing by n - 1; fewer than two values give 0, which the t-tests and the
// Sharpe ratio treat as no result.
double variance(const std::vector<double>& v) {
    if (v.size() < 2) return 0;
    const double m = mean(v);
    double s = 0;
    for (double x : v) s += (x - m) * (x - m);
    return s / double(v.size() - 1);
}

// Interpolates between neighbours after sorting its own copy. For 1, 2, 3, 4, 10 and p = 0.8 the
// position is 3.2, so the result is 4 + 0.2 * 6 = 5.2.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const double pos = p * double(v.size() - 1);
    const auto lo = std::size_t(std::floor(pos)), hi = std::size_t(std::ceil(pos));
    return v[lo] + (v[hi] - v[lo]) * (pos - double(lo));
}

// Statistics for one group of trades; the signals, both sample halves and both controls all use
// it. Trades are weighted equally, with no regard to whether the account curve had a slot for
// them. An empty group gives zeros, and null for the ratios.
json summary(const std::vector<const Trade*>& trades) {
    std::vector<double> rets, wins, losses, winMae;
    double hold = 0, mae = 0, mfe = 0, cost = 0, runUp = 0, worst = 0;
    std::map<std::string, int> mix;
    for (const Trade* t : trades) {
        rets.push_back(t->ret);
        if (t->ret > 0) {
            wins.push_back(t->ret);
            winMae.push_back(t->mae);
        } else {
            // A trade that ends at exactly 0 after costs counts as a loss of size 0.
            losses.push_back(-t->ret);
        }
        hold += t->exitDay - t->entryDay;
        mae += t->mae;
        mfe += t->mfe;
        cost += t->cost;
        runUp += t->runUp;
        // Starting from 0, worst stays 0 when every trade made money.
        worst = std::min(worst, t->ret);
        ++mix[t->exit];
    }
    // At least 1, so the averages of an empty group come out as 0 instead of dividing by zero.
    const double n = std::max<double>(1, double(trades.size()));
    json exitMix = json::object();
    for (const char* key : {"hold", "stop_loss", "take_profit", "pattern", "end"})
        if (mix.count(key)) exitMix[key] = mix[key];
    const double lossSum = std::accumulate(losses.begin(), losses.end(), 0.0);
    return json{{"n", int(trades.size())},
                {"win_rate", roundTo(double(wins.size()) / n * 100, 2)},
                {"median_ret", roundTo(percentile(rets, 0.5), 4)},
                {"payoff", losses.empty() || wins.empty() ? json() : json(roundTo(mean(wins) / mean(losses), 4))},
                {"expectancy", roundTo(mean(rets), 4)},
                {"avg_ret", roundTo(mean(rets), 4)},
                {"profit_factor", lossSum > 0 ? json(roundTo(std::accumulate(wins.begin(), wins.end(), 0.0) / lossSum, 4)) : json()},
                {"avg_hold", roundTo(hold / n, 2)},
                {"max_dd_of_trade", roundTo(worst, 4)},
                {"avg_mae", roundTo(mae / n, 4)},
                {"avg_mfe", roundTo(mfe / n, 4)},
                {"win_mae_p80", roundTo(percentile(winMae, 0.8), 4)},
                {"cost_drag", roundTo(cost / n, 4)},
                {"exit_mix", exitMix},
                {"run_up", roundTo(runUp / n, 4)}};
}

// Welch's t of two samples' means.
std::optional<double> welchT(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() < 2 || b.size() < 2) return std::nullopt;
    const double se = std::sqrt(variance(a) / double(a.size()) + variance(b) / double(b.size()));
    // Written as a negation so that a NaN is turned away along with 0.
    if (!(se > 0)) return std::nullopt;
    return (mean(a) - mean(b)) / se;
}

// Tests whether the mean of per-signal differences departs from 0. Pairing suits the local
// control, where each signal has its own nearby entry to be compared with.
std::optional<double> pairedT(const std::vector<double>& d) {
    if (d.size() < 2) return std::nullopt;
    const double se = std::sqrt(variance(d) / double(d.size()));
    if (!(se > 0)) return std::nullopt;
    return mean(d) / se;
}

json optNumber(const std::optional<double>& v, int decimals) { return v ? json(roundTo(*v, decimals)) : json(); }

// An open position in the slotted account: alloc is in units of the starting account, ret in
// percent.
struct Held {
    int exitDay;
    double alloc;
    double ret;
};

}  // namespace

std::string isoNowUtc() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof(buf), "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Checks the body field by field and throws on the first bad one, so a returned request has a
// ready entry pattern and a mode that allows backtests. Optional fields left out keep the defaults
// of BacktestRequest.
BacktestRequest readBacktestRequest(const json& body, const Catalogue& cat) {
    BacktestRequest r;
    const auto entry = optString(body, "entry_pattern");
    if (!entry || entry->empty()) throw badField("entry_pattern", "缺少入场形态");
    const PatternConfig* p = cat.pattern(*entry);
    if (!p || p->side != "entry" || !p->ready) throw badField("entry_pattern", "没有这个入场形态");
    r.entryPattern = *entry;
    const auto mode = optString(body, "mode");
    if (!mode || mode->empty()) throw badField("mode", "缺少品类");
    const ModeConfig* m = cat.mode(*mode);
    if (!m || !m->ready || !m->reply.value("can_backtest", false)) throw badField("mode", "这个品类不做形态回测");
    r.mode = *mode;
    if (const auto d = optString(body, "direction")) {
        if (*d != "long" && *d != "short") throw badField("direction", "direction 只能是 long 或 short");
        // Depends on the mode, so the mode has to be resolved before the direction is read.
        if (*d == "short" && !m->allowShort) throw badField("direction", "这个品类不能做空");
        r.direction = *d;
    }
    const auto hold = optInt(body, "hold_bars");
    if (hold && (*hold < 1 || *hold > 60)) throw badField("hold_bars", "持有根数应在 1 到 60 之间");
    if (hold) r.holdBars = int(*hold);
    const auto stop = optNumber(body, "stop_loss_pct");
    if (stop && (*stop <= 0 || *stop > 100)) throw badField("stop_loss_pct", "止损应在 0 到 100 之间");
    r.stopLossPct = stop;
    const auto take = optNumber(body, "take_profit_pct");
    if (take && (*take <= 0 || *take > 1000)) throw badField("take_profit_pct", "止盈应大于 0");
    r.takeProfitPct = take;
    if (const auto exit = optString(body, "exit_pattern")) {
        const PatternConfig* e = cat.pattern(*exit);
        if (!e || e->side != "exit") throw badField("exit_pattern", "没有这个出场形态");
        r.exitPattern = *exit;
    }
    if (const auto n = optInt(body, "universe_n")) {
        if (*n != 100 && *n != 400 && *n != 1000) throw badField("universe_n", "标的数只能是 100、400 或 1000");
        r.universeN = int(*n);
    }
    if (const auto s = optInt(body, "max_concurrent")) {
        if (*s != 5 && *s != 10 && *s != 20 && *s != 50) throw badField("max_concurrent", "并发只能是 5、10、20 或 50");
        r.maxConcurrent = int(*s);
    }
    if (const auto y = optInt(body, "year_from")) {
        if (*y < 2000 || *y > 2100) throw badField("year_from", "起始年份不合理");
        r.yearFrom = int(*y);
    }
    return r;
}

// The size of the list sampleUniverse draws from, before it is cut to n; the two must count the
// same pool.
int backtestCandidates(const Market& market) { return kCandidates + int(market.pool(Pool::CnStock, true).size()); }

// Looks up all stock bars through the non-const Market before the run. The result holds pointers
// into the market's storage, which must stay in place until runBacktest has finished.
BacktestBars fetchBacktestBars(Market& market) {
    BacktestBars out;
    for (int id : market.pool(Pool::CnStock, true)) out.stocks[id] = &market.bars(id);
    const int benchmark = market.instrument(market.pool(Pool::CnStock, true).front()).benchmark;
    if (benchmark >= 0) out.index = &market.bars(benchmark);
    return out;
}

// Expects a request that was read against the same catalogue and bars fetched from the same
// market. The steps run in a fixed order: scan, sort, statistics, curve, manifest, and each uses
// what the one before left behind.
json runBacktest(const BacktestRequest& req, const BacktestRun& run, const Market& market, const BacktestBars& marketBars,
                 const Catalogue& cat, const BacktestProgress& progress, const std::atomic<bool>& cancelled) {
    json spec = {{"mode", req.mode}, {"side", req.direction}, {"entry", {{"kind", "pattern"}, {"id", req.entryPattern}}}};
    if (req.exitPattern) spec["exit"] = {{"kind", "pattern"}, {"id", *req.exitPattern}};
    else spec["exit"] = {{"kind", "rule"}, {"rule", "hold"}, {"params", {{"hold_bars", req.holdBars}}}};
    // The holding limit goes into the risk block even when an exit pattern is set, so a pattern
    // that never shows still has a cap beside it.
    json risk = {{"max_hold_bars", req.holdBars}};
    if (req.stopLossPct) risk["stop_pct"] = *req.stopLossPct;
    if (req.takeProfitPct) risk["take_pct"] = *req.takeProfitPct;
    spec["risk"] = risk;
    const StrategyRules rules(spec, cat);

    // A day index serves both this list and every bar vector, so the bars must line up with it one
    // to one.
    const std::vector<int>& days = market.days();
    const int size = int(days.size());
    int first = kWarmup;
    // Days are yyyymmdd numbers, so 2021 becomes 20210101. If the history ends before that, first
    // reaches size and no signal is taken.
    if (req.yearFrom)
        while (first < size && days[std::size_t(first)] < *req.yearFrom * 10000 + 101) ++first;

    const std::vector<DayBar>* index = marketBars.index;
    const std::vector<Candidate> universe = sampleUniverse(market, req.universeN);
    const int n = int(universe.size());

    struct Found {
        int instrument;
        Trade trade;
        Trade random;
        Trade local;
    };
    std::vector<Found> found;
    std::vector<std::string> scanned, signalCodes, tradedCodes;
    int signalCount = 0;
    std::vector<DayBar> own;
    for (int i = 0; i < n; ++i) {
        // Polled once per instrument; after the scan the run goes on to its end.
        if (cancelled) throw std::runtime_error("cancelled");
        const Candidate& c = universe[std::size_t(i)];
        const std::vector<DayBar>* bars = nullptr;
        if (c.marketId >= 0) {
            bars = marketBars.stocks.at(c.marketId);
        } else {
            // The buffer is reused for the next synthetic instrument, so nothing may keep a
            // pointer into it. Trades store only indexes and numbers.
            own = market.makeBars(c.shape, index);
            bars = &own;
        }
        scanned.push_back(c.shape.code);
        const std::set<int> exits = rules.exitSignals(c.shape, *bars);
        bool any = false, traded = false;
        // Mixing in a constant gives the controls a different stream from the one that shaped the
        // synthetic stock, while keeping them repeatable.
        Rng rng(hashCombine(hashText(c.shape.code), 0xb7));
        for (int s : rules.entries(c.shape, *bars)) {
            // The entry is the bar after the signal and needs at least one bar behind it to exit
            // on. With 500 bars the last usable signal is 497, filled on 498.
            if (s < first || s + 1 >= size - 1) continue;
            any = true;
            ++signalCount;
            const int e = s + 1;
            // The first control enters anywhere in the range open to real entries, which shows
            // what the same exits earn without the pattern.
            const int r = int(rng.between(std::max(first, kWarmup) + 1, size - 2));
            // The second control stays within kLocalWindow bars of the real entry, so both see a
            // similar market. It is drawn again if it hits the real entry, which would make the
            // difference 0 by construction.
            int l = e;
            while (l == e) l = int(rng.between(std::max(first + 1, e - kLocalWindow), std::min(size - 2, e + kLocalWindow)));
            found.push_back({i, measure(rules, c.shape, *bars, e, exits), measure(rules, c.shape, *bars, r, exits),
                             measure(rules, c.shape, *bars, l, exits)});
            traded = true;
        }
        if (any) signalCodes.push_back(c.shape.code);
        if (traded) tradedCodes.push_back(c.shape.code);
        // The scan covers progress from 0.05 to 0.90: instrument 50 of 100 reports 0.475.
        progress("扫描信号 " + std::to_string(i + 1) + "/" + std::to_string(n) + " 只", 0.05 + 0.85 * double(i + 1) / n);
    }

    progress("对照组：随机入场", 0.92);
    // Entry order is needed by the 70/30 split and by the account below. The stable sort keeps
    // same-day trades in universe order, which decides who gets the last free slot. The pointers
    // collected next refer into found, so it must not change after this.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.trade.entryDay < b.trade.entryDay; });
    std::vector<const Trade*> all, random, local;
    std::vector<double> rets, randomRets, diffs;
    for (const Found& f : found) {
        all.push_back(&f.trade);
        random.push_back(&f.random);
        local.push_back(&f.local);
        rets.push_back(f.trade.ret);
        randomRets.push_back(f.random.ret);
        diffs.push_back(f.trade.ret - f.local.ret);
    }
    // The earlier 70 percent by trade count, not by calendar time: 25 trades split into 17 and 8.
    const std::size_t split = std::size_t(std::floor(double(all.size()) * 0.7));
    const std::vector<const Trade*> inSample(all.begin(), all.begin() + std::ptrdiff_t(split));
    const std::vector<const Trade*> outSample(all.begin() + std::ptrdiff_t(split), all.end());
    const json overall = summary(all);
    // Random entries are treated as an independent sample, so Welch's test fits; the local ones
    // are paired with their signals and tested on the differences.
    const auto edgeT = welchT(rets, randomRets);
    const auto edgeLocalT = pairedT(diffs);

    progress("资金曲线", 0.96);
    // The slotted account: each trade takes a free slot's share of the account at entry;
    // with every slot taken the signal is skipped.
    std::vector<std::pair<int, double>> points;
    double equity = 1;
    int skipped = 0;
    std::vector<Held> open;
    std::vector<int> busy(std::size_t(size) + 1, 0);
    // Books every position due by the given day, in exit order. A gain reaches the account only at
    // exit, so open positions are not marked to market in the curve. Several exits on one day
    // share a single point.
    auto closeUpTo = [&](int day) {
        std::sort(open.begin(), open.end(), [](const Held& a, const Held& b) { return a.exitDay < b.exitDay; });
        while (!open.empty() && open.front().exitDay <= day) {
            const Held h = open.front();
            open.erase(open.begin());
            equity += h.alloc * h.ret / 100;
            if (!points.empty() && points.back().first == h.exitDay) points.back().second = equity;
            else points.emplace_back(h.exitDay, equity);
        }
    };
    for (const Trade* t : all) {
        // Exits on the entry day are booked first, so their slots and proceeds are available to
        // the new trade.
        closeUpTo(t->entryDay);
        if (int(open.size()) >= req.maxConcurrent) {
            ++skipped;
            continue;
        }
        // The curve starts at 1 on the first entry, not at the start of the history.
        if (points.empty()) points.emplace_back(t->entryDay, 1.0);
        // With 5 slots and an account of 1 the stake is 0.2, so a 10 percent gain lifts the
        // account to 1.02.
        open.push_back({t->exitDay, equity / req.maxConcurrent, t->ret});
        // Marks changes only; the running sum further down turns them into the number of open
        // positions. A trade from day 100 to 103 counts on 100, 101 and 102.
        ++busy[std::size_t(t->entryDay)];
        --busy[std::size_t(t->exitDay)];
    }
    // No bar index reaches size, so this books whatever is still open.
    closeUpTo(size);
    json curve;
    {
        const int original = int(points.size());
        std::vector<std::pair<int, double>> shown = points;
        if (original > kCurveMaxPoints) {
            shown.clear();
            // Picks evenly spaced points and keeps both ends: of 2000 points, k = 0 takes index 0
            // and k = 999 takes 1999. Only the emitted curve is thinned; the figures below use all
            // points.
            for (int k = 0; k < kCurveMaxPoints; ++k)
                shown.push_back(points[std::size_t(std::llround(double(k) * (original - 1) / (kCurveMaxPoints - 1)))]);
        }
        json dates = json::array(), nav = json::array();
        for (const auto& [day, value] : shown) {
            dates.push_back(Market::dateText(days[std::size_t(day)]));
            nav.push_back(roundTo(value, 6));
        }
        double ann = 0, maxDd = 0, exposure = 0;
        std::optional<double> sharpe;
        if (points.size() >= 2) {
            const int from = points.front().first, to = points.back().first;
            // Counts 244 bars to a year, with one bar as the least, so a very short run cannot
            // divide by zero.
            const double years = std::max(1.0 / 244, double(to - from) / 244);
            // The floor keeps the base of the power positive if losses have used up the account.
            // As an example, 1.21 after two years gives 10 percent a year.
            ann = (std::pow(std::max(1e-9, points.back().second), 1 / years) - 1) * 100;
            double peak = points.front().second;
            std::vector<double> steps;
            for (std::size_t k = 1; k < points.size(); ++k) {
                peak = std::max(peak, points[k].second);
                maxDd = std::min(maxDd, (points[k].second / peak - 1) * 100);
                steps.push_back(points[k].second / points[k - 1].second - 1);
            }
            // Steps lie between booked exits, not between days, so the scaling uses steps per
            // year: 50 steps in two years give a factor of 5. Fewer than 10 steps leave the ratio
            // null.
            if (steps.size() >= 10 && variance(steps) > 0)
                sharpe = mean(steps) / std::sqrt(variance(steps)) * std::sqrt(double(steps.size()) / years);
            int held = 0, covered = 0, level = 0;
            // Both ends are included. A lone trade from day 100 to 103 is held on 3 of 4 days, an
            // exposure of 75 percent.
            for (int d = from; d <= to; ++d) {
                level += busy[std::size_t(d)];
                ++covered;
                if (level > 0) ++held;
            }
            exposure = covered ? 100.0 * held / covered : 0;
        }
        curve = json{{"dates", dates},
                     {"nav", nav},
                     {"annual_return", roundTo(ann, 4)},
                     {"max_drawdown", roundTo(maxDd, 4)},
                     {"sharpe", optNumber(sharpe, 4)},
                     {"exposure", roundTo(exposure, 2)},
                     {"skipped", skipped},
                     {"total_return", points.empty() ? 0.0 : roundTo((points.back().second - 1) * 100, 4)}};
        // Carried along only until the manifest has read the counts, then erased so that it does
        // not reach the reply.
        curve["_points"] = json{{"original", original}, {"emitted", int(shown.size())}};
    }

    const std::string firstEntry = all.empty() ? "" : Market::dateText(days[std::size_t(all.front()->entryDay)]);
    const std::string lastEntry = all.empty() ? "" : Market::dateText(days[std::size_t(all.back()->entryDay)]);
    int lastExitDay = -1;
    // Trades are sorted by entry, so the last one need not be the last to exit.
    for (const Trade* t : all) lastExitDay = std::max(lastExitDay, t->exitDay);
    const std::string lastExit = lastExitDay < 0 ? "" : Market::dateText(days[std::size_t(lastExitDay)]);
    auto textOrNull = [](const std::string& s) { return s.empty() ? json() : json(s); };

    json warnings = json::array();
    if (all.size() < 30)
        warnings.push_back("只成交了 " + std::to_string(all.size()) + " 笔 —— 样本太少，下面的数字随便一两笔就能变样。");
    if (req.yearFrom && all.size() < 200)
        warnings.push_back("从 " + std::to_string(*req.yearFrom) + " 年起只剩 " + std::to_string(all.size()) + " 笔，说服力跟着变弱。");
    // Strictly more than half: 6 skipped out of 10 warns, 5 does not. Skipped trades still count
    // in the statistics and are missing only from the curve.
    if (skipped * 2 > int(all.size()) && !all.empty())
        warnings.push_back("一半以上的信号因为并发上限没做成，资金曲线只代表其中一部分。");
    if (req.direction == "short") warnings.push_back("做空按融券算，没有计融券利息，也没管借不到券的日子。");

    // Percentage points over the local control. Both groups have one trade per signal, so this
    // equals the mean of the paired differences up to rounding.
    const double edgeLocalPp = mean(rets) - [&] {
        std::vector<double> v;
        for (const Trade* t : local) v.push_back(t->ret);
        return mean(v);
    }();
    // The entry must exist, as it is dereferenced below; the mode may be null and then falls back
    // to defaults.
    const PatternConfig* entry = cat.pattern(req.entryPattern);
    const ModeConfig* mode = cat.mode(req.mode);
    json scope{{"symbols", n},
               {"symbols_with_signal", int(signalCodes.size())},
               {"signals", signalCount},
               {"trades", int(all.size())},
               {"first_entry", textOrNull(firstEntry)},
               {"last_entry", textOrNull(lastEntry)},
               {"survivorship", "样本是本地合成的行情，没有退市股：这里不受幸存者偏差影响，真实市场里的数要打折看。"},
               {"market", "A股"},
               {"adjust_skipped", json::array()},
               {"flat_skipped", json::array()},
               {"edge_t", optNumber(edgeT, 3)},
               {"edge_pp", all.empty() ? json() : json(roundTo(mean(rets) - mean(randomRets), 4))},
               {"edge_local_pp", all.empty() ? json() : json(roundTo(edgeLocalPp, 4))},
               {"edge_local_t", optNumber(edgeLocalT, 3)},
               {"universe_note", "从 " + std::to_string(backtestCandidates(market)) +
                                     " 只候选里按代码哈希取了 " + std::to_string(n) + " 只"}};

    json exit = {{"hold_bars", req.holdBars}};
    if (req.takeProfitPct) exit["take_profit_pct"] = *req.takeProfitPct;
    if (req.stopLossPct) exit["stop_loss_pct"] = *req.stopLossPct;
    if (req.exitPattern) exit["exit_pattern"] = *req.exitPattern;
    const json effective = {{"entry_pattern", req.entryPattern}, {"mode", req.mode}, {"direction", req.direction},
                            {"position_pct", roundTo(1.0 / req.maxConcurrent, 4)}, {"leverage", 1}, {"exit", exit},
                            {"fill_delay", 1}, {"max_concurrent", req.maxConcurrent}};
    auto patternRef = [](const PatternConfig* p) {
        // The hash covers the detector and its condition, so a changed definition shows even when
        // id and name stay the same.
        return json{{"id", p->id}, {"name", p->name}, {"definition_sha256", hex(sha256(p->detector + "|" + p->cond))}};
    };
    std::string joined;
    // Codes are joined in scan order, so the hash changes with the order as well as with the set.
    for (const auto& code : scanned) joined += code + "\n";
    const json manifest{
        {"schema_version", 1},
        {"source_job_id", run.jobId},
        {"submitted_at_utc", run.submittedAt},
        {"started_at_utc", run.startedAt},
        {"completed_at_utc", isoNowUtc()},
        {"request", run.request},
        {"effective",
         {{"strategy", effective},
          {"start", Market::dateText(days[std::size_t(std::min(first, size - 1))])},
          {"end", Market::dateText(days.back())},
          {"universe_n", n},
          {"initial_cash", kInitialCash}}},
        {"strategy_definition",
         {{"entry", patternRef(entry)},
          {"exit", req.exitPattern ? patternRef(cat.pattern(*req.exitPattern)) : json()},
          {"parameters_sha256", hex(sha256(effective.dump()))}}},
        {"engine_rules",
         {{"engine", "vt-devserver"},
          {"implementation_version", "1"},
          {"lot_size", mode ? json(mode->reply.value("lot_size", 100)) : json(100)},
          {"t_plus_one", mode ? mode->tPlusOne : true},
          {"fill_delay", 1},
          {"slippage_rate", kSlippage},
          {"commission", {{"rate", kCommission}, {"minimum", kMinCommission}}},
          {"stamp_tax",
           {{"enabled", true},
            {"sides", "sell"},
            {"date_basis", "trade_date"},
            {"current_rate", kStampNow},
            {"legacy_rate", kStampBefore},
            {"switch_date", Market::dateText(kStampSwitch)}}}}},
        {"universe",
         {{"scanned_codes", scanned},
          {"signal_codes", signalCodes},
          {"loaded_codes", scanned},
          {"traded_codes", tradedCodes},
          {"scanned_count", int(scanned.size())},
          {"signal_count", int(signalCodes.size())},
          {"loaded_count", int(scanned.size())},
          {"traded_count", int(tradedCodes.size())},
          {"scanned_codes_sha256", hex(sha256(joined))}}},
        {"coverage",
         {{"requested_start", req.yearFrom ? json(std::to_string(*req.yearFrom) + "-01-01") : json(Market::dateText(days.front()))},
          {"requested_end", json()},
          {"loaded_first_date", Market::dateText(days.front())},
          {"loaded_last_date", Market::dateText(days.back())},
          {"loaded_bars", n * size},
          {"first_entry", textOrNull(firstEntry)},
          {"last_entry", textOrNull(lastEntry)},
          {"last_exit", textOrNull(lastExit)}}},
        {"data",
         {{"frozen", false},
          {"version", json()},
          {"price_source", "本地合成行情（种子 " + std::to_string(market.seed()) + "）"},
          {"cache_policy", "unversioned"},
          {"original_read_at_utc", run.startedAt},
          {"note", "合成行情由种子决定：同一个种子、同一段历史重跑给同样的数；历史往后长了，数字会跟着变。"}}},
        {"result_format",
         {{"curve_original_points", curve["_points"]["original"]},
          {"curve_emitted_points", curve["_points"]["emitted"]},
          {"curve_max_points", kCurveMaxPoints},
          {"curve_downsampled", curve["_points"]["original"].get<int>() > kCurveMaxPoints},
          {"trade_ledger_included", false}}}};
    // Must come after the manifest, which reads these counts.
    curve.erase("_points");

    progress("整理报告", 0.99);
    return json{{"strategy", {{"entry_pattern", req.entryPattern}, {"entry_name", entry->name}, {"mode", req.mode},
                              {"mode_label", mode ? mode->label : req.mode}}},
                {"scope", scope},
                {"overall", overall},
                {"in_sample", summary(inSample)},
                {"out_of_sample", summary(outSample)},
                {"baseline", summary(random)},
                {"baseline_local", summary(local)},
                {"curve", curve},
                {"warnings", warnings},
                {"run_manifest", manifest}};
}

}  // namespace vtdev
