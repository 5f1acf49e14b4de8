#pragma once
// Seeded synthetic market history: one trading calendar, a few dozen instruments across
// the markets the modes draw from, daily bars built lazily and cached, minute bars
// derived on demand from a day's bar.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vtdev {

using json = nlohmann::ordered_json;

enum class Pool { CnStock, CnIndex, CnEtf, CnCb, Futures, Hk, Us, Benchmark };

Pool poolFromName(const std::string& name);  // throws std::invalid_argument

struct Instrument {
    int id = 0;
    Pool pool = Pool::CnStock;
    std::string code;
    std::string name;
    bool st = false;
    int decimals = 2;        // price precision
    double limit = 0;        // daily price limit as a fraction; 0 for none
    int lot = 100;
    double multiplier = 1;   // money per price point and unit
    double startPrice = 10;
    double annualVol = 0.4;
    double beta = 1;
    double jumpRate = 0;     // chance per day of a news jump
    int benchmark = -1;      // instrument id of the market it moves with
    int minuteFrom = 0;      // first date (yyyymmdd) with minute data; 0 for none
    double baseVolume = 1e6;
};

struct DayBar {
    int date = 0;  // yyyymmdd
    double o = 0, h = 0, l = 0, c = 0, v = 0, a = 0;
    double oi = 0;       // open interest, futures only
    std::uint8_t flags = 0;  // 1 week start, 2 month start
    bool onePrice() const { return o == h && h == l && l == c; }
};

struct MinuteBar {
    int minute = 0;  // minutes since midnight, the bar's end time
    double o = 0, h = 0, l = 0, c = 0, v = 0, avg = 0;
};

class Market {
public:
    // historyEnd (yyyymmdd): the last day of history; 0 means yesterday. instruments: the
    // table of data/instruments.json.
    Market(unsigned seed, int historyEnd, const json& instruments);

    // Trading days, oldest first; every instrument has one bar per day.
    const std::vector<int>& days() const { return days_; }
    const std::vector<Instrument>& instruments() const { return instruments_; }
    const Instrument& instrument(int id) const { return instruments_.at(std::size_t(id)); }
    std::vector<int> pool(Pool p, bool excludeSt = false) const;

    // Built on first use and kept; callers hold the server lock.
    const std::vector<DayBar>& bars(int instrumentId);
    // The day's one-minute bars (240 for the A-share session), derived from its daily bar.
    std::vector<MinuteBar> minutes(int instrumentId, int dayIndex);
    bool hasMinutes(int instrumentId, int dayIndex) const;

    // Price limit prices for a day given the previous close.
    static double limitUp(const Instrument& in, double prevClose);
    static double limitDown(const Instrument& in, double prevClose);

    static std::string dateText(int yyyymmdd);
    static std::string minuteText(int minuteOfDay);
    static int yearOf(int yyyymmdd) { return yyyymmdd / 10000; }
    static int todayDate();

    unsigned seed() const { return seed_; }

private:
    void buildCalendar(int historyEnd);
    void defineInstruments(const json& table);
    void generate(int id);

    unsigned seed_;
    std::vector<int> days_;
    std::vector<Instrument> instruments_;
    std::vector<std::unique_ptr<std::vector<DayBar>>> bars_;
};

}  // namespace vtdev
