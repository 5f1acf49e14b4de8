// The statistics report computed from the caller's scored games: the trend by ISO week
// and by month, the mode by pattern matrix, costs, the daily question against
// self-picked games, skill per pattern and the fixed notes. Settings come from
// data/report.json.

#include "player.h"

#include "rng.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <numeric>

namespace vtdev {

namespace {

// A finished game's figures, read once from its score so that every section works from the same
// numbers. The game itself is only pointed to and has to outlive this.
struct Scored {
    const Game* g = nullptr;
    double excess = 0;  // percentage points over holding
    bool won = false;   // ended above its starting cash
    bool beat = false;  // ahead of holding
    double fee = 0, feePct = 0, drawdown = 0;
    int opens = 0;
};

// Wilson interval at 95 %.
std::pair<double, double> wilson(int hits, int n) {
    // Needs n above zero, as it is a divisor. For 3 hits of 4 the interval is about 0.30 to 0.95,
    // wide because the sample is small.
    const double z = 1.96, p = double(hits) / n, nn = n;
    const double centre = (p + z * z / (2 * nn)) / (1 + z * z / nn);
    const double half = z * std::sqrt(p * (1 - p) / nn + z * z / (4 * nn * nn)) / (1 + z * z / nn);
    // Keeps rounding errors from pushing an end outside 0 to 1 when none or all are hits.
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

// The member pointer picks the field to average, so one function serves both the excess and the
// fee share. An empty group gives 0.
double mean(const std::vector<const Scored*>& games, double Scored::*field) {
    double sum = 0;
    for (const Scored* s : games) sum += s->*field;
    return games.empty() ? 0 : sum / double(games.size());
}

// Win rate with its interval and the mean excess of a group of games.
void putRates(json& out, const std::vector<const Scored*>& games) {
    // Callers pass groups that hold at least one game; the rate and the interval both divide by
    // the size. The rates are fractions from 0 to 1, while the excess is in percentage points.
    int wins = 0;
    for (const Scored* s : games) wins += s->won;
    const int n = int(games.size());
    const auto [lo, hi] = wilson(wins, n);
    out["excess_pp"] = roundTo(mean(games, &Scored::excess), 2);
    out["win_rate"] = roundTo(double(wins) / n, 4);
    out["win_rate_lo"] = roundTo(lo, 4);
    out["win_rate_hi"] = roundTo(hi, 4);
}

// Works in UTC, so a game's week doesn't depend on the server's time zone. %G is the year that
// belongs to the ISO week %V: a last day of December that falls in week 1 gets the next year,
// where %Y would put it in the wrong one.
std::string weekKey(long long epoch) {
    const std::time_t t = std::time_t(epoch);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof(buf), "%G-W%V", &tm);
    return buf;
}

// Also in UTC. The month is padded to two digits, which makes text order the same as time order.
std::string monthKey(long long epoch) {
    const std::time_t t = std::time_t(epoch);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof(buf), "%Y-%m", &tm);
    return buf;
}

// Buckets in time order (the keys sort that way).
json buckets(const std::vector<Scored>& games, std::string (*keyOf)(long long), int minGames) {
    std::map<std::string, std::vector<const Scored*>> byKey;
    // The groups point into games, which has to stay unchanged while they are in use.
    for (const Scored& s : games) byKey[keyOf(s.g->finishedAt)].push_back(&s);
    json out = json::array();
    for (const auto& [key, group] : byKey) {
        json b{{"key", key}, {"games", int(group.size())}};
        // A bucket below the minimum is still listed with its key and count, just without rates
        // and fees.
        if (int(group.size()) >= minGames) {
            putRates(b, group);
            double fees = 0;
            for (const Scored* s : group) fees += s->fee;
            b["fees"] = roundTo(fees, 2);
        }
        out.push_back(std::move(b));
    }
    return out;
}

// The name a report row gives a game's pattern.
std::string patternName(const Catalogue& catalogue, const std::optional<std::string>& id, const std::string& noPattern) {
    if (!id) return noPattern;
    for (const PatternConfig& p : catalogue.patterns())
        if (p.id == *id) return p.name;
    // An id the catalogue doesn't know is shown as it is, so the game keeps a row of its own
    // instead of joining those without a pattern.
    return *id;
}

// The counted scored games of `all` (oldest first); `finished` counts every finished one.
std::vector<Scored> scoredGames(const std::vector<const Game*>& all, int& finished) {
    std::vector<Scored> games;
    for (const Game* g : all) {
        if (g->status != "finished") continue;
        ++finished;
        // Comes after the count, so finished can be larger than the list returned.
        if (!g->counted || !g->score) continue;
        // Reading through a const json neither adds nor replaces a missing key, so a score has to
        // hold every field used below.
        const json& s = *g->score;
        Scored x;
        x.g = g;
        const double ret = s["return_pct"].get<double>();
        // A difference in points, not a ratio: 5 % against 3 % for holding is 2.
        x.excess = ret - s["benchmark_return_pct"].get<double>();
        x.won = ret > 0;
        x.beat = s["beat_benchmark"].get<bool>();
        x.fee = s["total_fee"].get<double>();
        x.feePct = s["fee_pct"].get<double>();
        // Stored as a positive depth, so the deepest one is the maximum in skillJson.
        x.drawdown = std::abs(s["max_drawdown_pct"].get<double>());
        x.opens = s["open_count"].get<int>();
        games.push_back(x);
    }
    return games;
}

// Mode by pattern: modes in the catalogue's order, cells in the order they first occur.
json matrixJson(const std::vector<Scored>& games, const Catalogue& catalogue, const std::string& noPattern, int minN) {
    // The map sorts its keys, so the order of first occurrence is kept separately.
    std::vector<std::pair<std::string, std::string>> cellOrder;
    std::map<std::pair<std::string, std::string>, std::vector<const Scored*>> cells;
    std::vector<std::string> patterns;
    for (const Scored& s : games) {
        const std::pair<std::string, std::string> key{s.g->mode->label, patternName(catalogue, s.g->pattern, noPattern)};
        // Looking up a new key creates an empty group, which marks a first occurrence. The test
        // has to come before the push.
        auto& group = cells[key];
        if (group.empty()) cellOrder.push_back(key);
        group.push_back(&s);
        if (std::find(patterns.begin(), patterns.end(), key.second) == patterns.end()) patterns.push_back(key.second);
    }
    json modes = json::array();
    // Lists only modes that have a cell, by label, since the label is also what the cells are
    // keyed by.
    for (const ModeConfig& m : catalogue.modes())
        if (std::any_of(cellOrder.begin(), cellOrder.end(), [&](const auto& k) { return k.first == m.label; }))
            modes.push_back(m.label);
    json cellList = json::array();
    for (const auto& key : cellOrder) {
        const auto& group = cells[key];
        // A small cell is kept with its count and marked unreliable; the rates are added only from
        // minN games on.
        json c{{"mode", key.first}, {"pattern", key.second}, {"n", int(group.size())}, {"reliable", int(group.size()) >= minN}};
        if (int(group.size()) >= minN) putRates(c, group);
        cellList.push_back(std::move(c));
    }
    return json{{"modes", modes}, {"patterns", patterns}, {"cells", cellList}};
}

// Without games only the slippage rule is present: the averages are left out instead of being
// given as 0.
json costsJson(const std::vector<Scored>& games, const json& settings) {
    const int n = int(games.size());
    json costs = json::object();
    if (n > 0) {
        std::vector<const Scored*> every;
        double total = 0;
        for (const Scored& s : games) {
            every.push_back(&s);
            total += s.fee;
        }
        costs["total_fee"] = roundTo(total, 2);
        costs["fee_pct_avg"] = roundTo(mean(every, &Scored::feePct), 4);
        double opens = 0;
        for (const Scored& s : games) opens += s.opens;
        costs["avg_opens"] = roundTo(opens / n, 2);
    }
    costs["slippage_rule"] = json{{"pct", settings.value("_slippage_pct", 0.0)}, {"note", settings.value("_slippage_note", "")}};
    return costs;
}

// The day's shared question against self-picked games: net games ahead of holding.
json questionSplit(const std::vector<Scored>& games) {
    json same{{"games", 0}, {"net", 0}}, self{{"games", 0}, {"net", 0}};
    for (const Scored& s : games) {
        json& side = s.g->daily ? same : self;
        side["games"] = side["games"].get<int>() + 1;
        // One up for a game ahead of holding and one down for any other, so 3 ahead of 5 gives +1.
        side["net"] = side["net"].get<int>() + (s.beat ? 1 : -1);
    }
    return json{{"same", same}, {"self", self}};
}

// Skill per pattern, for games played on one.
json skillJson(const std::vector<Scored>& games, const Catalogue& catalogue, const std::string& noPattern, int minN) {
    std::vector<std::string> skillOrder;
    std::map<std::string, std::vector<const Scored*>> byPattern;
    for (const Scored& s : games) {
        // Games without a pattern are skipped here, while the matrix lists them under noPattern.
        // Patterns that share a name share a row.
        if (!s.g->pattern) continue;
        const std::string name = patternName(catalogue, s.g->pattern, noPattern);
        auto& group = byPattern[name];
        if (group.empty()) skillOrder.push_back(name);
        group.push_back(&s);
    }
    json skill = json::array();
    for (const std::string& name : skillOrder) {
        const auto& group = byPattern[name];
        const int k = int(group.size());
        json row{{"name", name}, {"n", k}, {"reliable", k >= minN}};
        if (k >= minN) {
            putRates(row, group);
            // Holding time is averaged over the group's trips, not over its games: trips of 2, 4
            // and 12 bars give 6. Seeded trips are not the player's own and stay out of it.
            double bars = 0, deepest = 0;
            int trips = 0;
            for (const Scored* s : group) {
                deepest = std::max(deepest, s->drawdown);
                for (const Trip& t : s->g->trips) {
                    if (t.seeded) continue;
                    bars += t.closeBar - t.openBar;
                    ++trips;
                }
            }
            // A group can lack trips of the player's own; the field is then absent, which also
            // avoids dividing by zero.
            if (trips > 0) row["hold_bars"] = roundTo(bars / trips, 2);
            row["max_drawdown"] = roundTo(deepest, 2);
        }
        skill.push_back(std::move(row));
    }
    return skill;
}

}  // namespace

json PlayerRecords::report(const std::string& owner) {
    const json& settings = catalogue_.file("report");
    // Each setting has a default, so a key missing from the file doesn't stop the report.
    const int minN = settings.value("_min_n", 5);
    const int minBucket = settings.value("_min_bucket_games", 3);
    const std::string noPattern = settings.value("_no_pattern", "不限形态");

    std::vector<const Game*> all = gamesOf(owner);
    // The matrix and skill sections list things in the order they first occur, so this decides the
    // order of their rows.
    std::reverse(all.begin(), all.end());  // oldest first
    int finished = 0;
    // Has to run before the reply is built, as it also fills finished. The sections below keep
    // pointers into games, so it stays alive and unchanged until the end.
    const std::vector<Scored> games = scoredGames(all, finished);
    const int n = int(games.size());

    // games counts the scored ones the statistics use, all_games every finished one.
    json out{{"games", n}, {"all_games", finished}, {"min_n", minN}, {"min_bucket_games", minBucket},
             {"window", settings.value("_window", 28)}};
    out["trend"] = json{{"weekly", buckets(games, weekKey, minBucket)}, {"monthly", buckets(games, monthKey, minBucket)}};
    out["matrix"] = matrixJson(games, catalogue_, noPattern, minN);
    out["costs"] = costsJson(games, settings);
    out["split"] = questionSplit(games);
    out["skill"] = skillJson(games, catalogue_, noPattern, minN);
    out["notes"] = settings.value("_notes", json::array());
    return out;
}

}  // namespace vtdev
