/*
 * Makes up a repeatable market: a trading calendar, a table of instruments, daily bars and minute
 * bars, all drawn from random streams fixed by the seed. The constructor builds the calendar and
 * the instruments, then leaves one empty slot per instrument, which bars() fills on first request.
 * An instrument that follows a benchmark has the benchmark's bars generated first and adds its
 * daily moves to its own. Minute bars are built from a finished day bar and are not stored. The
 * order and number of random draws are part of the result, so an extra draw changes every price
 * after it.
 */
#include "market.h"

#include "rng.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace vtdev {

namespace {

namespace chr = std::chrono;

// Days since 1970-01-01 of a civil date, and back.
long daysFromCivil(int y, int m, int d) {
    return chr::sys_days{chr::year{y} / chr::month(unsigned(m)) / chr::day(unsigned(d))}.time_since_epoch().count();
}

void civilFromDays(long z, int& y, int& m, int& d) {
    const chr::year_month_day ymd{chr::sys_days{chr::days{z}}};
    y = int(ymd.year());
    m = int(unsigned(ymd.month()));
    d = int(unsigned(ymd.day()));
}

// 0 Monday .. 6 Sunday
int weekday(long n) { return int(chr::weekday{chr::sys_days{chr::days{n}}}.iso_encoding()) - 1; }

// First day of the Spring Festival holiday per year; later years fall back to early February.
long springFestival(int y) {
    static const int kTable[][3] = {{2010, 2, 14}, {2011, 2, 3},  {2012, 1, 23}, {2013, 2, 10}, {2014, 1, 31},
                                    {2015, 2, 19}, {2016, 2, 8},  {2017, 1, 28}, {2018, 2, 16}, {2019, 2, 5},
                                    {2020, 1, 25}, {2021, 2, 12}, {2022, 2, 1},  {2023, 1, 22}, {2024, 2, 10},
                                    {2025, 1, 29}, {2026, 2, 17}, {2027, 2, 6},  {2028, 1, 26}, {2029, 2, 13},
                                    {2030, 2, 3}};
    for (const auto& row : kTable)
        if (row[0] == y) return daysFromCivil(y, row[1], row[2]);
    return daysFromCivil(y, 2, 1);
}

// Fixed dates plus a window of seven days around the Spring Festival, from the day before to five
// days after. For 2024-02-10 that is February 9 to 15.
bool isHoliday(long n) {
    int y, m, d;
    civilFromDays(n, y, m, d);
    if (m == 1 && d <= 3) return true;
    if (m == 4 && d >= 4 && d <= 6) return true;
    if (m == 5 && d <= 5) return true;
    if (m == 10 && d <= 7) return true;
    const long sf = springFestival(y);
    return n >= sf - 1 && n <= sf + 5;
}

// The packed form compares in date order as a plain integer, which hasMinutes() relies on.
int dateOf(long n) {
    int y, m, d;
    civilFromDays(n, y, m, d);
    return y * 10000 + m * 100 + d;
}

// The reverse of dateOf(): 20240210 splits into 2024, 2 and 10. A day past the end of its month
// runs on into the next, so 20230230 counts as March 2.
long dayNumber(int yyyymmdd) { return daysFromCivil(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100); }

// The smallest price is one step of the last decimal, 0.01 for two decimals, so that no price
// reaches zero and the divisions by a previous close stay valid.
double roundPrice(const Instrument& in, double p) {
    const double floor = std::pow(10.0, -in.decimals);
    return std::max(floor, roundTo(p, in.decimals));
}

}  // namespace

// "benchmark" is not accepted here; defineInstruments() handles that group name itself before
// calling this.
Pool poolFromName(const std::string& name) {
    if (name == "cn_stock") return Pool::CnStock;
    if (name == "cn_index") return Pool::CnIndex;
    if (name == "cn_etf") return Pool::CnEtf;
    if (name == "cn_cb") return Pool::CnCb;
    if (name == "futures") return Pool::Futures;
    if (name == "hk") return Pool::Hk;
    if (name == "us") return Pool::Us;
    throw std::invalid_argument("unknown pool " + name);
}

// Uses the local time zone of the process, so the date changes at local midnight.
int Market::todayDate() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

// The order matters: the instruments must be known before the bar slots are sized. The slots start
// empty and are filled by bars().
Market::Market(unsigned seed, int historyEnd, const json& instruments) : seed_(seed) {
    buildCalendar(historyEnd);
    defineInstruments(instruments);
    bars_.resize(instruments_.size());
}

void Market::buildCalendar(int historyEnd) {
    // A fixed first day, so a seed always gives the same price for the same date;
    // the history grows by the days that have passed unless its end is pinned.
    const long first = daysFromCivil(2010, 1, 4);
    // A pinned end is included if it is a trading day. Otherwise the history stops at yesterday,
    // so that an unfinished day has no bar.
    const long last = historyEnd > 0 ? dayNumber(historyEnd) : dayNumber(todayDate()) - 1;
    for (long n = first; n <= last; ++n) {
        if (weekday(n) >= 5 || isHoliday(n)) continue;
        days_.push_back(dateOf(n));
    }
}

// Reads each group's shape first and then lets every row override it, so a row need only give what
// differs.
void Market::defineInstruments(const json& table) {
    // A group's shape and a row's own values; anything not given keeps Instrument's default.
    auto read = [this](Instrument& in, const json& j) {
        in.decimals = j.value("decimals", in.decimals);
        in.limit = j.value("limit", in.limit);
        in.lot = j.value("lot", in.lot);
        in.multiplier = j.value("multiplier", in.multiplier);
        in.startPrice = j.value("price", in.startPrice);
        in.annualVol = j.value("annual_vol", in.annualVol);
        in.beta = j.value("beta", in.beta);
        in.jumpRate = j.value("jump_rate", in.jumpRate);
        in.minuteFrom = j.value("minute_from", in.minuteFrom);
        in.baseVolume = j.value("base_volume", in.baseVolume);
        in.st = j.value("st", in.st);
        if (auto it = j.find("benchmark"); it != j.end()) {
            const std::string code = it->get<std::string>();
            // Searches only the instruments added so far. This guarantees that a benchmark has a
            // lower id than its followers, which also ends the recursion in generate().
            const auto found = std::find_if(instruments_.begin(), instruments_.end(),
                                            [&](const Instrument& x) { return x.code == code; });
            // A benchmark must come before the instruments that move with it.
            if (found == instruments_.end()) throw std::invalid_argument("unknown benchmark " + code);
            in.benchmark = found->id;
        }
    };
    for (const auto& group : table.at("groups")) {
        const std::string pool = group.at("pool").get<std::string>();
        Instrument shape;
        shape.pool = pool == "benchmark" ? Pool::Benchmark : poolFromName(pool);
        read(shape, group.value("shape", json::object()));
        for (const auto& row : group.at("rows")) {
            Instrument in = shape;
            read(in, row);
            // The id is the position in instruments_, and the same number indexes the bar slots.
            in.id = int(instruments_.size());
            in.code = row.at("code").get<std::string>();
            in.name = row.at("name").get<std::string>();
            instruments_.push_back(std::move(in));
        }
    }
}

std::vector<int> Market::pool(Pool p, bool excludeSt) const {
    std::vector<int> out;
    for (const auto& in : instruments_) {
        if (in.pool != p || (excludeSt && in.st)) continue;
        // The index pool trades the broad indices only, not the benchmark of the whole market.
        if (p == Pool::CnIndex && in.benchmark < 0) continue;
        out.push_back(in.id);
    }
    return out;
}

// Returns 0 for an instrument without a price limit, so test `limit` before using the result as a
// bound. A previous close of 10.00 with a limit of 0.1 gives 11.00.
double Market::limitUp(const Instrument& in, double prevClose) {
    return in.limit > 0 ? roundTo(prevClose * (1 + in.limit), in.decimals) : 0;
}

double Market::limitDown(const Instrument& in, double prevClose) {
    return in.limit > 0 ? roundTo(prevClose * (1 - in.limit), in.decimals) : 0;
}

// An id out of range throws. The bars sit behind a pointer in a slot table that the constructor
// sized, so filling other slots does not move them.
const std::vector<DayBar>& Market::bars(int id) {
    if (!bars_.at(std::size_t(id))) generate(id);
    return *bars_[std::size_t(id)];
}

void Market::generate(int id) {
    const Instrument& in = instrument(id);
    // Generating the benchmark first is what allows its bars to be read at the same index `k`:
    // both series have one bar per entry of days_.
    const std::vector<DayBar>* market = in.benchmark >= 0 ? &bars(in.benchmark) : nullptr;
    // The stream depends on the seed and the code, not on the id, so moving a row within the table
    // does not change its random draws.
    Rng rng(hashCombine(seed_, hashText(in.code)));
    // Scales yearly volatility to one day, counting 244 trading days a year: 0.30 becomes about
    // 0.0192.
    const double dayVol = in.annualVol / std::sqrt(244.0);
    auto out = std::make_unique<std::vector<DayBar>>();
    out->reserve(days_.size());

    double prev = in.startPrice;
    // The open interest draw is made for every instrument, though only futures use it. Making it
    // conditional would shift the random stream of all the others.
    double drift = 0, volMult = 1, oi = 80000 + 40000 * rng.uniform();
    int regimeLeft = 0;
    long prevDay = 0;
    for (std::size_t k = 0; k < days_.size(); ++k) {
        // Trend and volatility hold for a stretch of days and are then drawn afresh. `drift` is a
        // yearly rate, divided by 244 below, and `volMult` is an exponential so that it stays
        // positive.
        if (regimeLeft <= 0) {
            regimeLeft = int(rng.between(15, 110));
            drift = rng.normal() * (in.pool == Pool::CnStock || in.pool == Pool::Hk || in.pool == Pool::Us ? 0.55 : 0.25);
            volMult = std::exp(rng.normal() * 0.35);
        }
        --regimeLeft;
        const double sigma = dayVol * volMult;
        double z = rng.normal();
        // About 3 days in 100 get a shock 2.5 times as large, which fattens the tails.
        if (rng.uniform() < 0.03) z *= 2.5;
        double marketMove = 0;
        if (market && k > 0) marketMove = (*market)[k].c / (*market)[k - 1].c - 1;
        // The day's return is trend, plus the benchmark's move times beta, plus the instrument's
        // own noise, which is cut to 0.8 for followers. With a beta of 1.2, a 1% benchmark day
        // adds 1.2%.
        double r = drift / 244 + in.beta * marketMove + sigma * z * (market ? 0.8 : 1.0);
        double jump = 0;
        if (in.jumpRate > 0 && rng.uniform() < in.jumpRate) {
            jump = (rng.uniform() < 0.7 ? 1 : -1) * rng.uniform(0.05, 0.13);
            r += jump;
        }
        // Keep prices within a sane band around where they started.
        const bool stockLike = in.pool == Pool::CnStock || in.pool == Pool::Hk || in.pool == Pool::Us;
        // These are nudges of 0.4% a day, not hard bounds: a price can still go beyond the band
        // for a while.
        if (prev < in.startPrice * (stockLike ? 0.25 : 0.55)) r += 0.004;
        if (prev > in.startPrice * (stockLike ? 6 : 2.2)) r -= 0.004;

        const double up = limitUp(in, prev), down = limitDown(in, prev);
        auto clampLimits = [&](double p) {
            p = roundPrice(in, p);
            // Without a limit both bounds are 0, and clamping to them would flatten every price to
            // 0.
            if (in.limit > 0) p = std::clamp(p, down, up);
            return p;
        };
        DayBar b;
        b.date = days_[k];
        b.c = clampLimits(prev * (1 + r));
        // Half of a jump shows up at the open and the rest comes during the day.
        b.o = clampLimits(prev * (1 + rng.normal() * sigma * 0.35 + jump * 0.5));
        b.h = clampLimits(std::max(b.o, b.c) * (1 + std::fabs(rng.normal()) * sigma * 0.45));
        b.l = clampLimits(std::min(b.o, b.c) * (1 - std::fabs(rng.normal()) * sigma * 0.45));
        b.h = std::max({b.h, b.o, b.c});
        b.l = std::min({b.l, b.o, b.c});
        const bool sealedUp = in.limit > 0 && b.c == up, sealedDown = in.limit > 0 && b.c == down;
        // A close at the limit turns into a day with a single price in about a quarter of cases.
        if ((sealedUp || sealedDown) && rng.uniform() < 0.25) b.o = b.h = b.l = b.c;

        double volume = in.baseVolume * std::exp(0.8 * std::fabs(z)) * volMult * (1 + 10 * std::fabs(jump));
        if (b.onePrice()) volume *= 0.15;
        const double volUnit = in.lot >= 100 ? 100 : 1;
        // Volume is in whole units of 100 for lots of 100 or more, and at least one unit: 12345
        // becomes 12300.
        b.v = std::max(volUnit, std::round(volume / volUnit) * volUnit);
        b.a = std::round(b.v * (b.o + b.h + b.l + b.c) / 4 * in.multiplier);
        if (in.pool == Pool::Futures) {
            oi = std::max(20000.0, oi * (1 + rng.normal() * 0.02));
            b.oi = std::round(oi);
        }
        const long n = dayNumber(b.date);
        // Subtracting the weekday gives the Monday of that week, so bit 1 marks the first trading
        // day of a week even when Monday is a holiday. Bit 2 does the same for months, by
        // comparing yyyymm.
        if (k == 0 || n - weekday(n) != prevDay - weekday(prevDay)) b.flags |= 1;
        if (k == 0 || b.date / 100 != (*out)[k - 1].date / 100) b.flags |= 2;
        prevDay = n;
        out->push_back(b);
        // The next day's limits and returns start from this close, after rounding and clamping.
        prev = b.c;
    }
    bars_[std::size_t(id)] = std::move(out);
}

// `minuteFrom` is a yyyymmdd date; 0 or less means that the instrument has no minute bars.
bool Market::hasMinutes(int id, int dayIndex) const {
    const Instrument& in = instrument(id);
    return in.minuteFrom > 0 && dayIndex >= 0 && std::size_t(dayIndex) < days_.size() && days_[std::size_t(dayIndex)] >= in.minuteFrom;
}

// Repeated calls give the same bars, since the stream is seeded from seed, code and day alone. An
// index outside the history throws; hasMinutes() is not consulted here.
std::vector<MinuteBar> Market::minutes(int id, int dayIndex) {
    const Instrument& in = instrument(id);
    const DayBar& day = bars(id).at(std::size_t(dayIndex));
    Rng rng(hashCombine(hashCombine(seed_, hashText(in.code)), std::uint64_t(dayIndex) + 0x51ed));
    constexpr int kCount = 240;

    // The path passes through the open, the day's high and low (at random minutes) and the close.
    int tHigh = int(rng.between(0, kCount - 1)), tLow = int(rng.between(0, kCount - 1));
    // High and low need different minutes. The shift wraps round the day: 230 becomes 27.
    if (tHigh == tLow) tLow = (tLow + 37) % kCount;
    struct Anchor {
        int t;
        double p;
    };
    // The open sits at -1, just before the first minute, so that the first segment also fills
    // minute 0.
    std::vector<Anchor> anchors = {{-1, day.o}, {tHigh, day.h}, {tLow, day.l}, {kCount - 1, day.c}};
    std::sort(anchors.begin(), anchors.end(), [](const Anchor& a, const Anchor& b) { return a.t < b.t; });
    std::vector<double> path(kCount, day.c);
    const double step = (day.h - day.l) * 0.035;
    for (std::size_t s = 0; s + 1 < anchors.size(); ++s) {
        const Anchor a = anchors[s], b = anchors[s + 1];
        // When the high or the low falls on the last minute it shares that time with the close,
        // leaving an empty segment that would divide by zero.
        if (b.t <= a.t) continue;
        const int len = b.t - a.t;
        std::vector<double> walk(std::size_t(len) + 1, 0.0);
        for (int i = 1; i <= len; ++i) walk[std::size_t(i)] = walk[std::size_t(i - 1)] + rng.normal() * step;
        for (int i = 1; i <= len; ++i) {
            const double f = double(i) / len;
            // Subtracting the walk's final value in proportion makes the noise zero at the end of
            // the segment, so the path lands on the next anchor.
            const double bridge = walk[std::size_t(i)] - f * walk[std::size_t(len)];
            path[std::size_t(a.t + i)] = std::clamp(roundPrice(in, a.p + (b.p - a.p) * f + bridge), day.l, day.h);
        }
    }
    // Clamping and rounding may have moved the anchors, so they are set again. The close comes
    // last and wins if the high or low is also at the final minute.
    path[std::size_t(tHigh)] = day.h;
    path[std::size_t(tLow)] = day.l;
    path[kCount - 1] = day.c;

    std::vector<double> weights(kCount);
    double total = 0;
    for (int k = 0; k < kCount; ++k) {
        // Trading is heaviest at the open and the close: before the random factor the weight is
        // about 2.5 in the first minute, 1 around midday and 2 in the last.
        weights[std::size_t(k)] = (1 + 1.5 * std::exp(-k / 20.0) + std::exp(-(kCount - 1 - k) / 20.0)) * std::exp(rng.normal() * 0.3);
        total += weights[std::size_t(k)];
    }
    std::vector<MinuteBar> out(kCount);
    double cumVol = 0, cumAmount = 0;
    for (int k = 0; k < kCount; ++k) {
        MinuteBar& m = out[std::size_t(k)];
        // Bars are labelled by the minute they end in, with a lunch break in between: k 0 is 9:31,
        // 119 is 11:30, 120 is 13:01 and 239 is 15:00.
        m.minute = k < 120 ? 9 * 60 + 31 + k : 13 * 60 + 1 + (k - 120);
        m.o = k == 0 ? day.o : path[std::size_t(k - 1)];
        m.c = path[std::size_t(k)];
        const double wiggle = (day.h - day.l) * 0.01;
        m.h = std::min(day.h, roundPrice(in, std::max(m.o, m.c) + std::fabs(rng.normal()) * wiggle));
        m.l = std::max(day.l, roundPrice(in, std::min(m.o, m.c) - std::fabs(rng.normal()) * wiggle));
        // Makes the extremes of the minute bars match the day bar, even where the close has
        // replaced the path value.
        if (k == tHigh) m.h = day.h;
        if (k == tLow) m.l = day.l;
        const double volUnit = in.lot >= 100 ? 100 : 1;
        m.v = std::round(day.v * weights[std::size_t(k)] / total / volUnit) * volUnit;
        cumVol += m.v;
        cumAmount += m.v * (m.o + m.h + m.l + m.c) / 4;
        // The running average price carries one decimal more than the price, up to four. Until
        // something has traded, the close stands in, which avoids dividing by zero.
        m.avg = cumVol > 0 ? roundTo(cumAmount / cumVol, std::min(in.decimals + 1, 4)) : m.c;
    }
    return out;
}

std::string Market::dateText(int yyyymmdd) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d", yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
    return buf;
}

// Takes minutes since midnight: 571 gives 09:31.
std::string Market::minuteText(int minuteOfDay) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%02d:%02d", minuteOfDay / 60, minuteOfDay % 60);
    return buf;
}

}  // namespace vtdev
