/*
 * Reads the comparison record and works out how many games it still lacks.
 */
#include "features/profile/model/improvement.h"

#include <algorithm>

namespace vt {

Improvement Improvement::fromJson(const json::Obj& r) {
    Improvement m;
    m.n = r.opt<int>("n", 0);
    m.window = r.opt<int>("window", 0);
    r.dropped<double>("first");
    r.dropped<double>("last");
    m.delta = r.maybe<double>("delta");
    m.firstN = r.opt<int>("first_n", 0);
    m.lastN = r.opt<int>("last_n", 0);
    m.reliable = r.opt<bool>("reliable", false);
    return m;
}

int Improvement::shortBy() const {
    if (window < 1) return 0;
    // A window of 10 needs 20 games: n of 14 leaves 6, n of 25 leaves 0. Doubling in long long
    // keeps a large window from overflowing.
    const long long full = 2LL * window;
    return static_cast<int>(std::clamp(full - n, 0LL, full));
}

}  // namespace vt
