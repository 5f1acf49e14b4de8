#pragma once
// Drawing a new game: the instrument and the stretch of bars it is played on, picked by
// a seed from the mode's pool and the filters asked for.

#include "game.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vtdev {

// The days each pattern signals on over the stock pool, found once and kept.
class SignalEvents {
public:
    explicit SignalEvents(Market& market) : market_(market) {}
    // (instrument, day index) of every signal of the pattern.
    const std::vector<std::pair<int, int>>& of(const PatternConfig& p);

private:
    Market& market_;
    std::map<std::string, std::vector<std::pair<int, int>>> events_;  // pattern id -> signals
};

class StretchPicker {
public:
    StretchPicker(Market& market, const Catalogue& catalogue, SignalEvents& events)
        : market_(market), catalogue_(catalogue), events_(events) {}
    // Game length override for tests and benchmarks; {} keeps the modes' own.
    void setShape(GameShape shape) { shape_ = shape; }

    // Sets the game's instrument, series and window (offset, warmup, total, context, tail),
    // its novelty against the owner's other games, and a pattern game's signal facts.
    void draw(Game& g, const CreateRequest& req, std::uint64_t drawSeed, const std::vector<const Game*>& ownerGames);

private:
    struct Window {
        int warmup = 0, total = 0, context = 0, tail = 0;
    };
    struct Picking;  // one draw's random numbers and the instruments the owner has played
    Window windowOf(const ModeConfig& m) const;
    void drawMinutes(Game& g, const Window& w, const std::vector<int>& pool, Picking& pick);
    void drawDays(Game& g, const CreateRequest& req, Window w, const std::vector<int>& pool, Picking& pick);
    std::pair<int, int> pickSignal(const PatternConfig& pattern, const std::vector<int>& pool, int loDay, int hiStart, int context,
                                   Picking& pick);
    std::pair<int, int> pickAny(const CreateRequest& req, const std::vector<int>& pool, int loDay, int hiStart, int context,
                                Picking& pick);
    bool fitsFilters(const CreateRequest& req, int instrument, int start, int context);
    std::shared_ptr<const std::vector<Bar>> minuteSeries(int instrument, int firstDay, int days);
    std::shared_ptr<const std::vector<Bar>> dailySeries(int instrument, bool withBenchmark);

    Market& market_;
    const Catalogue& catalogue_;
    SignalEvents& events_;
    GameShape shape_;
    std::map<std::pair<int, bool>, std::shared_ptr<const std::vector<Bar>>> daily_;
};

}  // namespace vtdev
