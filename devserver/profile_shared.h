#pragma once
// What the profile's sources share: a counted game as the profile reads it, the helpers
// for its numbers and texts, and the sections computed in files of their own (habits,
// operation cards, abilities).

#include "game.h"

#include <string>
#include <utility>
#include <vector>

namespace vtdev {

class Scorer;

namespace profile {

struct Played {
    const Game* g = nullptr;
    double ret = 0, hold = 0, excess = 0;
    bool beat = false;
    int opens = 0;
    double heavyRate = 0;
    double drawdown = 0, benchDrawdown = 0;
    int holdingDays = 0, lookDays = 0;
    std::vector<const Trip*> trips;  // the player's own, seeded ones left out
};

json pct(double v);
json real(double v, int decimals = 2);
double mean(const std::vector<double>& v);
double median(std::vector<double> v);
// Mean over its standard error; none below two values or without spread.
json tValue(const std::vector<double>& v);
// Wilson interval at 95 %.
std::pair<double, double> wilson(int hits, int n);
std::string fixed(double v, int decimals);
std::string signedFixed(double v, int decimals);
std::string percentText(double share);
double tripPnlPct(const Trip& t);
std::string textOf(const json* j, const char* key, const std::string& fallback);
// A habit finding whose sample is too small yet: how many more are needed.
json progressEvidence(int need, int have, const std::string& unit, const std::string& label);
json rateEvidence(int hits, int n, const std::string& label, const std::string& unit);
json habit(const std::string& id, const std::string& title, const std::string& verdict, const std::string& detail, int sample,
           const std::string& unit, json evidence);

// The habit findings, in reply order (profile_habits.cpp).
json habitsJson(const std::vector<Played>& games, int minGames);
// Operation cards: returns against holding, days in and out, stops (profile_ability.cpp).
json opsJson(const std::vector<Played>& games, const std::vector<double>& rets, const std::vector<double>& holds);
// The ability radar: axes, bands, the total and verdicts (profile_ability.cpp).
json abilityJson(const std::vector<Played>& games, const std::vector<double>& excesses, const Scorer& scorer, int minGames);

}  // namespace profile
}  // namespace vtdev
