// Drawing a new game's stretch: minute games take whole trading days, daily games a start
// day within the years asked for, on a pattern's signal or passing the setup filters.

#include "stretch.h"

#include "http.h"
#include "patterns.h"
#include "rng.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace vtdev {

// Turns a seed and a player's request into the stretch of bars a game is played on. draw gathers
// the pool, the window lengths and the instruments the owner has played, then hands over to
// drawMinutes or drawDays, which fill in the game. Daily games start from a cached pattern signal
// or from random tries against the filters. The picks share one generator, so adding, dropping or
// reordering one changes what a seed gives. Signals and daily series are kept after first use,
// while minute series are built anew.
const std::vector<std::pair<int, int>>& SignalEvents::of(const PatternConfig& p) {
    auto it = events_.find(p.id);
    if (it != events_.end()) return it->second;
    std::vector<std::pair<int, int>> all;
    for (int id : market_.pool(Pool::CnStock)) {
        for (int day : detectSignals(p.detector, market_.instrument(id), market_.bars(id))) all.emplace_back(id, day);
    }
    // Entries are keyed by pattern id alone and never dropped, so a new detector under an old id
    // would still get the old list. std::map leaves its entries in place, so the returned
    // reference survives later insertions.
    return events_[p.id] = std::move(all);
}

// Passed by reference through one draw, so each pick carries on from where the generator stopped.
struct StretchPicker::Picking {
    Rng rng;
    std::set<int> played;
    bool preferUnseen = true;  // the daily question is the same stretch for everyone

    // Falls back to the full list when nothing is fresh, so a player who has seen everything still
    // gets a game. The full list must not be empty, since the upper bound is its size less one.
    template <typename T>
    const T& oneOf(const std::vector<T>& from, const std::vector<T>& fresh) {
        const auto& use = preferUnseen && !fresh.empty() ? fresh : from;
        return use[std::size_t(rng.between(0, long(use.size()) - 1))];
    }
    int instrument(const std::vector<int>& from) {
        std::vector<int> fresh;
        for (int id : from)
            if (!played.count(id)) fresh.push_back(id);
        return oneOf(from, fresh);
    }
};

// Holds the instrument's whole history, so an index into the series is also a day index. Games
// share the cached series by pointer, which is why it is const.
std::shared_ptr<const std::vector<Bar>> StretchPicker::dailySeries(int instrument, bool withBenchmark) {
    auto key = std::make_pair(instrument, withBenchmark);
    if (auto it = daily_.find(key); it != daily_.end()) return it->second;
    const Instrument& in = market_.instrument(instrument);
    const auto& src = market_.bars(instrument);
    // The benchmark is read at the same position as the instrument's own bar, so the two series
    // must line up day for day.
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

std::shared_ptr<const std::vector<Bar>> StretchPicker::minuteSeries(int instrument, int firstDay, int days) {
    auto out = std::make_shared<std::vector<Bar>>();
    out->reserve(std::size_t(days) * 240);
    for (int d = firstDay; d < firstDay + days; ++d) {
        const auto minutes = market_.minutes(instrument, d);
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
    return out;
}

// A shape value above zero overrides the mode's. With only the total overridden, the context
// shrinks along with it: total 60 against a mode context of 120 gives min(120, 60 / 3) = 20.
StretchPicker::Window StretchPicker::windowOf(const ModeConfig& m) const {
    Window w;
    w.warmup = shape_.warmup > 0 ? shape_.warmup : m.warmup;
    w.total = shape_.total > 0 ? shape_.total : m.context + m.play;
    const int context = shape_.context > 0 ? shape_.context : shape_.total > 0 ? std::min(m.context, std::max(1, w.total / 3)) : m.context;
    // Leaves at least one bar to play after the context whenever the total is 2 or more.
    w.context = std::clamp(context, 1, std::max(1, w.total - 1));
    w.tail = m.tail;
    return w;
}

void StretchPicker::draw(Game& g, const CreateRequest& req, std::uint64_t drawSeed, const std::vector<const Game*>& ownerGames) {
    const ModeConfig& m = *g.mode;
    Picking pick{Rng(drawSeed), {}, !req.daily};
    const std::vector<int> pool = market_.pool(poolFromName(m.pool), req.excludeSt);
    // Must come before any pick, because oneOf cannot draw from an empty list.
    if (pool.empty()) throw ruleRefusal("这个品类暂时没有可出的题", "empty_pool");
    const Window w = windowOf(m);
    for (const Game* other : ownerGames) pick.played.insert(other->instrument);
    if (m.minute) drawMinutes(g, w, pool, pick);
    else drawDays(g, req, w, pool, pick);
}

// Takes no request, so the years and setup filters play no part here. An instrument with too few
// days costs one of the 50 attempts.
void StretchPicker::drawMinutes(Game& g, const Window& w, const std::vector<int>& pool, Picking& pick) {
    const int nDays = int(market_.days().size());
    // Both parts round up to whole days of 240 bars. A warmup of 300 needs 2 days, and a total of
    // 240 with a tail of 10 needs 2 more, so 4 days are fetched.
    const int warmDays = (w.warmup + 239) / 240;
    const int needDays = warmDays + (w.total + w.tail + 239) / 240;
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int inst = pick.instrument(pool);
        // Finds just the first day with minutes; the days after it are taken to have them too.
        int first = 0;
        while (first < nDays && !market_.hasMinutes(inst, first)) ++first;
        if (nDays - first < needDays) continue;
        const int d0 = int(pick.rng.between(first, nDays - needDays));
        g.instrument = inst;
        auto trimmed = std::make_shared<std::vector<Bar>>(*minuteSeries(inst, d0, needDays));
        // Drops the surplus from rounding the warmup up, so the game starts exactly at index
        // w.warmup. With a warmup of 300, 480 - 300 = 180 bars go.
        trimmed->erase(trimmed->begin(), trimmed->begin() + (warmDays * 240 - w.warmup));
        g.series = trimmed;
        g.offset = w.warmup;
        g.warmup = w.warmup;
        g.total = w.total;
        g.context = w.context;
        g.tail = std::min(w.tail, g.seriesSize() - w.warmup - w.total);
        g.novelty = pick.played.count(inst) ? "seen" : "unseen";
        return;
    }
    throw ruleRefusal("分钟线数据不够出这一局", "not_enough_data");
}

// The window comes by value because a short period may cut its total for this game.
void StretchPicker::drawDays(Game& g, const CreateRequest& req, Window w, const std::vector<int>& pool, Picking& pick) {
    const ModeConfig& m = *g.mode;
    const auto& days = market_.days();
    const int nDays = int(days.size());

    // Day range allowed by the years asked for.
    int loDay = 0, hiDay = nDays - 1;
    if (req.yearFrom)
        while (loDay < nDays && Market::yearOf(days[std::size_t(loDay)]) < *req.yearFrom) ++loDay;
    if (req.yearTo)
        while (hiDay >= 0 && Market::yearOf(days[std::size_t(hiDay)]) > *req.yearTo) --hiDay;
    // Keeps a full warmup of bars before the earliest start.
    loDay = std::max(loDay, w.warmup);
    // A recent period leaves less room after it: the game gets shorter rather than failing.
    const int room = hiDay - loDay + 1;
    if (room < w.total) {
        // At least 20 bars must be left to play. With context 60 and total 200, a room of 150
        // gives a 150-bar game, while a room of 70 is refused.
        const int minTotal = w.context + 20;
        if (room < minTotal) throw ruleRefusal("这段年份的行情不够出一局，换一段试试", "not_enough_data");
        w.total = room;
    }
    const int hiStart = hiDay - w.total + 1;

    // The game's own pattern wins; a mode that samples events falls back to its own.
    const PatternConfig* pattern = g.pattern ? catalogue_.pattern(*g.pattern) : nullptr;
    if (!pattern && m.eventSampled) pattern = catalogue_.pattern(m.eventPattern);
    const auto [inst, start] = pattern ? pickSignal(*pattern, pool, loDay, hiStart, w.context, pick)
                                       : pickAny(req, pool, loDay, hiStart, w.context, pick);

    g.instrument = inst;
    g.series = dailySeries(inst, m.benchmark);
    g.offset = start;
    g.warmup = std::min(w.warmup, start);
    g.total = w.total;
    g.context = w.context;
    g.tail = std::min(w.tail, g.seriesSize() - start - w.total);
    g.novelty = pick.played.count(inst) ? "seen" : "unseen";
    // Facts are stored just for a pattern set on the game, not for the mode's fallback. The bar
    // passed is the last context bar, which pickSignal has placed on the signal day.
    if (pattern && g.pattern) {
        json facts = signalFacts(market_.bars(inst), start + w.context - 1);
        facts["cond"] = pattern->cond;
        g.patternFacts = facts;
    }
}

// Picks evenly among signals rather than instruments, so a stock that signals often comes up more
// often.
std::pair<int, int> StretchPicker::pickSignal(const PatternConfig& pattern, const std::vector<int>& pool, int loDay, int hiStart,
                                              int context, Picking& pick) {
    std::vector<std::pair<int, int>> fits;
    const std::set<int> allowed(pool.begin(), pool.end());
    for (const auto& [id, day] : events_.of(pattern)) {
        // Puts the signal on the last context bar: with a context of 60 and a signal on day 500,
        // the start is 441.
        const int s = day - (context - 1);
        if (allowed.count(id) && s >= loDay && s <= hiStart) fits.emplace_back(id, s);
    }
    if (fits.empty()) throw ruleRefusal("这个形态在这段行情里没有信号", "not_enough_data");
    std::vector<std::pair<int, int>> fresh;
    for (const auto& f : fits)
        if (!pick.played.count(f.first)) fresh.push_back(f);
    return pick.oneOf(fits, fresh);
}

std::pair<int, int> StretchPicker::pickAny(const CreateRequest& req, const std::vector<int>& pool, int loDay, int hiStart, int context,
                                           Picking& pick) {
    if (hiStart < loDay) throw ruleRefusal("这段年份的行情不够出一局，换一段试试", "not_enough_data");
    // Instrument and day are drawn again on each try, so narrow filters can run out of tries even
    // though a match exists.
    for (int attempt = 0; attempt < 600; ++attempt) {
        const int cand = pick.instrument(pool);
        const int s = int(pick.rng.between(loDay, hiStart));
        if (fitsFilters(req, cand, s, context)) return {cand, s};
    }
    throw ruleRefusal("找不到符合条件的行情，换个条件试试", "not_enough_data");
}

// The setup asked for (up, down, range) over the context bars, and for a held position
// a close in the last bars that leaves it in profit or at a loss.
bool StretchPicker::fitsFilters(const CreateRequest& req, int inst, int s, int context) {
    const auto& bars = market_.bars(inst);
    const double first = bars[std::size_t(s)].c, last = bars[std::size_t(s + context - 1)].c;
    if (req.setup) {
        // The change runs from the first context close to the last: 10 to 10.9 is 9% and passes as
        // up, while 10 to 10.5 fits neither up nor down.
        const double r = last / first - 1;
        double hi = 0, lo = 1e300;
        for (int k = s; k < s + context; ++k) {
            hi = std::max(hi, bars[std::size_t(k)].c);
            lo = std::min(lo, bars[std::size_t(k)].c);
        }
        if (*req.setup == "up" && r <= 0.08) return false;
        if (*req.setup == "down" && r >= -0.08) return false;
        // A range needs a small net change and also a narrow spread of closes, so a swing that
        // comes back to its start is turned down.
        if (*req.setup == "range" && (std::fabs(r) >= 0.04 || hi / lo - 1 >= 0.15)) return false;
    }
    if (req.hold && req.holdPnl) {
        bool any = false;
        // One possible entry is enough. With a context of 60 it looks at bars 40 to 57, and for a
        // last close of 100 a profit needs a close below 98 there. A context under 3 bars leaves
        // nothing to look at and fails.
        for (int k = std::max(0, context - 20); k <= context - 3 && !any; ++k) {
            const double c = bars[std::size_t(s + k)].c;
            any = *req.holdPnl == "profit" ? c < last * 0.98 : c > last * 1.02;
        }
        if (!any) return false;
    }
    return true;
}

}  // namespace vtdev
