/*
 * Derives seeded pseudo-random numbers and hashes from one bit mixer, and rounds values for
 * output. Rng passes a plain counter through mix64, so its sequence depends only on the seed and
 * the calls made, and callers must keep their order of draws to get the same values again.
 */
#pragma once
// A small deterministic generator: the same seed gives the same market on every platform.

#include <cmath>
#include <cstdint>
#include <string_view>

namespace vtdev {

inline std::uint64_t mix64(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

inline std::uint64_t hashCombine(std::uint64_t a, std::uint64_t b) { return mix64(a ^ mix64(b)); }

inline std::uint64_t hashText(std::string_view s) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
    return mix64(h);
}

class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() { return mix64(state_++); }
    // Uniform in [0, 1).
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Uniform integer in [lo, hi].
    long long between(long long lo, long long hi) {
        if (hi <= lo) return lo;
        return lo + static_cast<long long>(next() % std::uint64_t(hi - lo + 1));
    }
    // The Box-Muller method gives two values from one pair of uniforms; the second is kept for the
    // next call. u must stay above zero because its logarithm is taken.
    double normal() {
        if (hasSpare_) {
            hasSpare_ = false;
            return spare_;
        }
        double u = 0;
        while (u <= 1e-300) u = uniform();
        const double v = uniform();
        const double r = std::sqrt(-2.0 * std::log(u));
        spare_ = r * std::sin(2 * M_PI * v);
        hasSpare_ = true;
        return r * std::cos(2 * M_PI * v);
    }

private:
    std::uint64_t state_;
    double spare_ = 0;
    bool hasSpare_ = false;
};

// decimals indexes the table and must be 0 to 6. Halves go away from zero.
inline double roundTo(double x, int decimals) {
    static constexpr double kPow[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    const double p = kPow[decimals];
    return std::round(x * p) / p;
}

}  // namespace vtdev
