#pragma once
// Running state of each indicator: one push per position, O(1) amortised, so a chart can
// grow bar by bar and a full series is the same pushes from the start.
//
// A push at position i reads its inputs from whole series (x[0] … x[i]): windows take the
// value leaving them from there instead of keeping a ring of their own, so the states are a
// few scalars and cheap to save and restore.
//
// Non-finite inputs never enter a recursion: such a position yields NaN and the state
// carries on from the last good position. Windowed sums are NaN while a bad value is inside
// the window; windowed extremes simply skip it. Each push comes in two forms: Checked
// handles non-finite values, the other one may assume every value it reads is finite and
// does the same arithmetic without the tests, so both give identical results on finite data.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace vt::detail {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();
// Divisors below this are treated as zero.
inline constexpr double kTiny = 1e-12;

inline bool finite(double x) {
    return std::abs(x) <= std::numeric_limits<double>::max();
}

// Two lanes of doubles (GCC and Clang vector extensions), for loops the compiler will not
// vectorise on its own: each lane does exactly what the scalar code does.
namespace simd {

using V2 = double __attribute__((vector_size(16)));
using M2 = long long __attribute__((vector_size(16)));  // lane masks: all ones or zero

inline V2 load(const double* p) {
    V2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store(double* p, V2 v) {
    std::memcpy(p, &v, sizeof v);
}
inline V2 splat(double x) {
    return V2{x, x};
}
inline V2 abs(V2 v) {
    return reinterpret_cast<V2>(reinterpret_cast<M2>(v) & M2{0x7fffffffffffffffLL, 0x7fffffffffffffffLL});
}
inline V2 select(M2 mask, V2 a, V2 b) {
    return reinterpret_cast<V2>((reinterpret_cast<M2>(a) & mask) | (reinterpret_cast<M2>(b) & ~mask));
}
inline M2 finite(V2 v) {
    return abs(v) <= splat(std::numeric_limits<double>::max());
}

}  // namespace simd

// Sum (and with Squares the sum of squares) of the last n values.
//
// The sums are kept relative to a pivot taken from the window and rebuilt from the inputs
// every so often, so rounding cannot pile up over a long series and a flat window comes out
// exactly flat.
template <bool Squares>
class WindowSums {
public:
    WindowSums() = default;
    explicit WindowSums(int n)
        : n_(n), inv_(n > 0 ? 1.0 / n : 0), rebuildEvery_(std::max(n, 64)), untilRebuild_(n) {}

    bool valid() const { return n_ > 0; }
    int length() const { return n_; }
    double inverseLength() const { return inv_; }

    template <bool Checked>
    void push(const double* x, std::size_t i) {
        const double in = x[i];
        if (i >= static_cast<std::size_t>(n_)) [[likely]] {
            const double out = x[i - n_];
            if (!Checked || (finite(in) && finite(out))) {
                const double d = in - out;
                s1_ += d;
                if constexpr (Squares) {
                    s2_ += d * (in + out - twicePivot_);
                    s2Peak_ = std::max(s2Peak_, s2_);
                }
            } else if (finite(in)) {
                add(in - pivot_);
                --bad_;
            } else if (finite(out)) {
                add(pivot_ - out, -1);
                ++bad_;
            }
        } else if (!Checked || finite(in)) {
            add(in - pivot_);
        } else {
            ++bad_;
        }
        if (--untilRebuild_ == 0) [[unlikely]] {
            untilRebuild_ = rebuildEvery_;
            rebuild<Checked>(x, i, !Checked || finite(in) ? in : pivot_);
        }
    }

    // The window at i is complete and every value in it finite.
    template <bool Checked>
    bool ready(std::size_t i) const {
        return (!Checked || bad_ == 0) && i + 1 >= static_cast<std::size_t>(n_);
    }

    double mean() const { return pivot_ + s1_ * inv_; }

    // Population variance at i (when ready).
    template <bool Checked>
    double variance(const double* x, std::size_t i) {
        static_assert(Squares);
        double m1 = s1_ * inv_;
        double v = s2_ * inv_ - m1 * m1;
        // Next to the largest sum of squares since the last rebuild, this variance is down
        // in its rounding (a nearly flat window far from the pivot, or one that went flat):
        // start again around the newest value.
        if (v < 1e-6 * (s2Peak_ * inv_)) [[unlikely]] {
            rebuild<Checked>(x, i, x[i]);
            m1 = s1_ * inv_;
            v = s2_ * inv_ - m1 * m1;
        }
        return v > 0 ? v : 0;
    }

private:
    // d = value − pivot entering (sign 1) or leaving (sign −1) on its own.
    void add(double d, double sign = 1) {
        s1_ += d;
        if constexpr (Squares) {
            s2_ += sign * d * d;
            s2Peak_ = std::max(s2Peak_, s2_);
        }
    }

    template <bool Checked>
    void rebuild(const double* x, std::size_t i, double pivot) {
        pivot_ = pivot;
        twicePivot_ = 2 * pivot;
        double s1 = 0;
        double s2 = 0;
        int bad = 0;
        for (std::size_t j = i + 1 - n_; j <= i; ++j) {
            if (!Checked || finite(x[j])) {
                const double d = x[j] - pivot;
                s1 += d;
                if constexpr (Squares) s2 += d * d;
            } else {
                ++bad;
            }
        }
        s1_ = s1;
        s2_ = s2;
        s2Peak_ = s2;
        bad_ = bad;
    }

    int n_ = 0;
    double inv_ = 0;
    int rebuildEvery_ = 64;
    int untilRebuild_ = 0;  // the first rebuild comes with the first full window
    int bad_ = 0;
    double pivot_ = 0, twicePivot_ = 0;
    double s1_ = 0;
    double s2_ = 0;
    double s2Peak_ = 0;
};

// Highest high and lowest low of the last n positions (van Herk / Gil-Werman blocks: a few
// comparisons per push, O(1) amortised). Non-finite values take no part; a window without a
// finite value gives -inf / +inf.
class WindowExtremes {
public:
    WindowExtremes() = default;
    explicit WindowExtremes(int n) : n_(n) {}

    template <bool Checked>
    static double hi(double v) {
        return !Checked || finite(v) ? v : -kInf;
    }
    template <bool Checked>
    static double lo(double v) {
        return !Checked || finite(v) ? v : kInf;
    }

    template <bool Checked>
    void push(const double* highs, const double* lows, std::size_t i) {
        preHi_ = std::max(preHi_, hi<Checked>(highs[i]));
        preLo_ = std::min(preLo_, lo<Checked>(lows[i]));
        if (pos_ == n_ - 1) {
            high_ = preHi_;
            low_ = preLo_;
            closeBlock<Checked>(highs, lows, i);
        } else {
            // Until the first block closes the suffixes are ∓inf and the window not full yet.
            high_ = std::max(sufHi_[pos_ + 1], preHi_);
            low_ = std::min(sufLo_[pos_ + 1], preLo_);
            ++pos_;
        }
    }

    double high() const { return high_; }
    double low() const { return low_; }

    // Sizes the suffix store for this many positions before a run of pushes, so that no
    // push allocates (which would also keep the running values out of registers).
    void prepare(std::size_t positions) {
        const std::size_t need = std::min(positions, static_cast<std::size_t>(n_ - 1)) + 1;
        if (sufHi_.size() < need) {
            sufHi_.resize(need, -kInf);
            sufLo_.resize(need, kInf);
        }
    }

private:
    // Suffix extremes of the block that ends at i, for the windows that start inside it.
    template <bool Checked>
    void closeBlock(const double* highs, const double* lows, std::size_t i) {
        const std::size_t start = i + 1 - n_;
        double h = -kInf;
        double l = kInf;
        for (int j = n_ - 1; j >= 0; --j) {
            h = std::max(h, hi<Checked>(highs[start + j]));
            l = std::min(l, lo<Checked>(lows[start + j]));
            sufHi_[j] = h;
            sufLo_[j] = l;
        }
        preHi_ = -kInf;
        preLo_ = kInf;
        pos_ = 0;
    }

private:
    int n_ = 1;
    int pos_ = 0;
    std::vector<double> sufHi_, sufLo_;
    double preHi_ = -kInf, preLo_ = kInf;
    double high_ = -kInf, low_ = kInf;
};

// ---- one state per indicator -------------------------------------------------------------

class MaState {
public:
    MaState() = default;
    explicit MaState(int n) : w_(n) {}
    template <bool Checked>
    double push(const double* x, std::size_t i) {
        if (!w_.valid()) return kNaN;
        w_.template push<Checked>(x, i);
        return w_.template ready<Checked>(i) ? w_.mean() : kNaN;
    }

private:
    WindowSums<false> w_;
};

class EmaState {
public:
    EmaState() = default;
    explicit EmaState(int n) : valid_(n > 0), alpha_(2.0 / (n + 1.0)), keep_(1.0 - alpha_) {}
    template <bool Checked>
    double push(double x) {
        if constexpr (Checked) {
            if (!valid_ || !finite(x)) return kNaN;
        } else {
            if (!valid_) return kNaN;
        }
        value_ = seeded_ ? x * alpha_ + value_ * keep_ : x;
        seeded_ = true;
        return value_;
    }

private:
    bool valid_ = false;
    bool seeded_ = false;
    double alpha_ = 0, keep_ = 0;
    double value_ = 0;
};

struct BollValue {
    double lower, middle, upper;
};

class BollState {
public:
    BollState() = default;
    BollState(int n, double k) : w_(n), k_(k) {}
    template <bool Checked>
    BollValue push(const double* x, std::size_t i) {
        if (!w_.valid()) return {kNaN, kNaN, kNaN};
        w_.template push<Checked>(x, i);
        if (!w_.template ready<Checked>(i)) return {kNaN, kNaN, kNaN};
        const double sd = std::sqrt(w_.template variance<Checked>(x, i));
        const double m = w_.mean();
        return {m - k_ * sd, m, m + k_ * sd};
    }

private:
    WindowSums<true> w_;
    double k_ = 2;
};

struct MacdValue {
    double dea, dif, hist;
};

class MacdState {
public:
    MacdState() = default;
    MacdState(int fast, int slow, int signal)
        : valid_(fast > 0 && slow > 0 && signal > 0), fast_(fast), slow_(slow),
          beta_(2.0 / (signal + 1.0)), keep_(1.0 - beta_) {}
    template <bool Checked>
    MacdValue push(double x) {
        if (!valid_) return {kNaN, kNaN, kNaN};
        const double ef = fast_.push<Checked>(x);
        const double es = slow_.template push<Checked>(x);
        if constexpr (Checked) {
            if (!finite(ef) || !finite(es)) return {kNaN, kNaN, kNaN};
        }
        const double dif = ef - es;
        dea_ = seeded_ ? dif * beta_ + dea_ * keep_ : dif;
        seeded_ = true;
        return {dea_, dif, 2 * (dif - dea_)};
    }

private:
    bool valid_ = false;
    EmaState fast_, slow_;
    double beta_ = 0, keep_ = 0;
    bool seeded_ = false;
    double dea_ = 0;
};

struct KdjValue {
    double d, j, k;
};

class KdjState {
public:
    KdjState() = default;
    explicit KdjState(int n) : n_(n), ext_(n > 0 ? n : 1) {}
    void prepare(std::size_t positions) { ext_.prepare(positions); }
    template <bool Checked>
    KdjValue push(const double* highs, const double* lows, const double* closes, std::size_t i) {
        if (n_ <= 0) return {kNaN, kNaN, kNaN};
        ext_.push<Checked>(highs, lows, i);
        if (i + 1 < static_cast<std::size_t>(n_)) return {kNaN, kNaN, kNaN};
        const double hh = ext_.high();
        const double ll = ext_.low();
        const double close = closes[i];
        if constexpr (Checked) {
            if (hh == -kInf || ll == kInf || !finite(close)) return {kNaN, kNaN, kNaN};
        }
        const double range = hh - ll;
        // (2K + rsv) / 3 split so that the loop-carried part is one multiply and one add;
        // a flat window (rsv = K) leaves K exactly where it is, and D = K stays put too.
        if (std::abs(range) >= kTiny) k_ = k_ * kTwoThirds + ((close - ll) / range * 100) * kThird;
        d_ += (k_ - d_) * kThird;
        return {d_, 3 * k_ - 2 * d_, k_};
    }

private:
    static constexpr double kThird = 1.0 / 3.0;
    static constexpr double kTwoThirds = 2.0 / 3.0;
    int n_ = 0;
    WindowExtremes ext_;
    double k_ = 50, d_ = 50;
};

class RsiState {
public:
    RsiState() = default;
    explicit RsiState(int n) : n_(n), inv_(n > 0 ? 1.0 / n : 0), keep_(n > 0 ? (n - 1.0) / n : 0) {}
    template <bool Checked>
    double push(double x) {
        if constexpr (Checked) {
            if (!finite(x)) return kNaN;
        }
        if (n_ <= 0) return kNaN;
        if (!havePrev_) {
            prev_ = x;
            havePrev_ = true;
            return kNaN;
        }
        const double diff = x - prev_;
        prev_ = x;
        const double g = diff > 0 ? diff : 0;
        const double l = diff < 0 ? -diff : 0;
        if (diffs_ < n_) {
            ++diffs_;
            gain_ += g;
            loss_ += l;
            if (diffs_ < n_) return kNaN;
            gain_ /= n_;
            loss_ /= n_;
        } else {
            gain_ = gain_ * keep_ + g * inv_;
            loss_ = loss_ * keep_ + l * inv_;
        }
        // 100 − 100 / (gain / loss + 1), with one division
        return loss_ >= kTiny ? 100 * gain_ / (gain_ + loss_) : 100;
    }

private:
    int n_ = 0;
    double inv_ = 0, keep_ = 0;
    bool havePrev_ = false;
    double prev_ = 0;
    int diffs_ = 0;               // counted up to n only
    double gain_ = 0, loss_ = 0;  // sums while seeding, then the averages
};

struct SarValue {
    bool rising;
    double value;
};

class SarState {
public:
    static constexpr double kStep = 0.02;
    static constexpr double kMaxStep = 0.2;

    template <bool Checked>
    SarValue push(double high, double low) {
        if constexpr (Checked) {
            if (!finite(high) || !finite(low)) return {true, kNaN};
        }
        const bool defined = seen_ < 5 ? warmup(high, low) : (step(high, low), true);
        h2_ = h1_;
        h1_ = high;
        l2_ = l1_;
        l1_ = low;
        return {rising_, defined ? sar_ : kNaN};
    }

private:
    // The first five bars: the trend from the first to the fifth low, the SAR from the
    // lowest low (or highest high) among them. True on the fifth.
    bool warmup(double high, double low) {
        if (seen_ == 0) {
            firstLow_ = low;
            lowest_ = low;
            highest_ = high;
        } else {
            lowest_ = low < lowest_ ? low : lowest_;
            highest_ = high > highest_ ? high : highest_;
        }
        if (++seen_ < 5) return false;
        rising_ = low > firstLow_;
        ep_ = rising_ ? high : low;
        sar_ = rising_ ? lowest_ : highest_;
        af_ = kStep;
        return true;
    }

    void step(double high, double low) {
        // sar + af (ep − sar), arranged so that only one multiply and one add wait on sar.
        sar_ = sar_ * (1 - af_) + af_ * ep_;
        if (rising_) {
            sar_ = std::min(std::min(sar_, l1_), l2_);
            if (low < sar_) [[unlikely]] {
                rising_ = false;
                sar_ = ep_;
                ep_ = low;
                af_ = kStep;
            } else {
                // A new extreme speeds the SAR up; written without a branch, as it is a coin toss.
                const bool further = high > ep_;
                af_ = further ? std::min(af_ + kStep, kMaxStep) : af_;
                ep_ = further ? high : ep_;
            }
        } else {
            sar_ = std::max(std::max(sar_, h1_), h2_);
            if (high > sar_) [[unlikely]] {
                rising_ = true;
                sar_ = ep_;
                ep_ = high;
                af_ = kStep;
            } else {
                const bool further = low < ep_;
                af_ = further ? std::min(af_ + kStep, kMaxStep) : af_;
                ep_ = further ? low : ep_;
            }
        }
    }

    int seen_ = 0;
    double firstLow_ = 0, lowest_ = 0, highest_ = 0;
    bool rising_ = true;
    double sar_ = 0, ep_ = 0, af_ = kStep;
    double h1_ = 0, h2_ = 0, l1_ = 0, l2_ = 0;  // the two previous good bars
};

// True range against the last finite close.
class TrueRangeState {
public:
    template <bool Checked>
    double push(double high, double low, double close) {
        if constexpr (Checked) {
            double tr = kNaN;
            if (finite(high) && finite(low)) tr = haveClose_ ? range(high, low) : high - low;
            if (finite(close)) {
                prevClose_ = close;
                haveClose_ = true;
            }
            return tr;
        } else {
            const double tr = haveClose_ ? range(high, low) : high - low;
            prevClose_ = close;
            haveClose_ = true;
            return tr;
        }
    }

private:
    double range(double high, double low) const {
        return std::max(std::max(high - low, std::abs(high - prevClose_)), std::abs(low - prevClose_));
    }

    bool haveClose_ = false;
    double prevClose_ = 0;
};

class AtrState {
public:
    AtrState() = default;
    explicit AtrState(int n) : n_(n), inv_(n > 0 ? 1.0 / n : 0), keep_(n > 0 ? (n - 1.0) / n : 0) {}
    template <bool Checked>
    double push(double high, double low, double close) {
        const double tr = tr_.push<Checked>(high, low, close);
        if constexpr (Checked) {
            if (!finite(tr)) return kNaN;
        }
        if (n_ <= 0) return kNaN;
        if (count_ < n_) [[unlikely]] {
            value_ += tr;
            if (++count_ < n_) return kNaN;
            value_ /= n_;
        } else {
            value_ = value_ * keep_ + tr * inv_;
        }
        return value_;
    }

private:
    int n_ = 0;
    double inv_ = 0, keep_ = 0;
    TrueRangeState tr_;
    int count_ = 0;     // counted up to n only
    double value_ = 0;  // the seed sum, then the average
};

// Reads typical prices, (high + low + close) / 3, prepared by the caller. The sequential
// part yields the window's mean and mean deviation; `finish` turns them into the value.
class CciState {
public:
    struct Parts {
        double mean, deviation;  // mean is NaN where the value is not defined
    };

    CciState() = default;
    explicit CciState(int n) : w_(n) {}

    template <bool Checked>
    Parts step(const double* tp, std::size_t i) {
        if (!w_.valid()) return {kNaN, 0};
        w_.template push<Checked>(tp, i);
        if (!w_.template ready<Checked>(i)) return {kNaN, 0};
        const std::size_t n = static_cast<std::size_t>(w_.length());
        const double* win = tp + (i + 1 - n);
        double m = w_.mean();
        double dev = deviationSum(win, n, m) * w_.inverseLength();
        // A deviation at the level of m's own rounding is noise: measure again around the
        // current value, so that an exactly flat window gives exactly 0.
        if (dev < 1e-9 * std::abs(m) && dev >= kTiny) [[unlikely]] {
            const double x = tp[i];
            m = x + deviationFrom(win, n, x) * w_.inverseLength();
            dev = deviationSum(win, n, m) * w_.inverseLength();
        }
        return {m, dev};
    }

    static double finish(double tp, double mean, double deviation) {
        const double v = (tp - mean) / (0.015 * deviation);
        return !finite(mean) ? kNaN : deviation >= kTiny ? v : 0;
    }
    static simd::V2 finish(simd::V2 tp, simd::V2 mean, simd::V2 deviation) {
        const simd::V2 v = (tp - mean) / (simd::splat(0.015) * deviation);
        const simd::V2 w = simd::select(deviation >= simd::splat(kTiny), v, simd::splat(0));
        return simd::select(simd::finite(mean), w, simd::splat(kNaN));
    }

    template <bool Checked>
    double push(const double* tp, std::size_t i) {
        const Parts p = step<Checked>(tp, i);
        return finish(tp[i], p.mean, p.deviation);
    }

    static double typical(double high, double low, double close) { return (high + low + close) / 3; }

private:
    // Σ |v[j] − m|, two lanes at a time; the order of the additions is fixed, so every
    // caller gets the same bits.
    static double deviationSum(const double* v, std::size_t n, double m) {
        const simd::V2 mm = simd::splat(m);
        simd::V2 a = simd::splat(0);
        simd::V2 b = simd::splat(0);
        std::size_t j = 0;
        for (; j + 4 <= n; j += 4) {
            a += simd::abs(simd::load(v + j) - mm);
            b += simd::abs(simd::load(v + j + 2) - mm);
        }
        double s = (a[0] + b[0]) + (a[1] + b[1]);
        for (; j < n; ++j) s += std::abs(v[j] - m);
        return s;
    }

    static double deviationFrom(const double* v, std::size_t n, double pivot) {
        double s = 0;
        for (std::size_t j = 0; j < n; ++j) s += v[j] - pivot;
        return s;
    }

    WindowSums<false> w_;
};

class BiasState {
public:
    BiasState() = default;
    explicit BiasState(int n) : ma_(n) {}

    // The moving average; `finish` turns it into the value.
    template <bool Checked>
    double step(const double* x, std::size_t i) {
        return ma_.template push<Checked>(x, i);
    }

    static double finish(double x, double mean) {
        const double v = (x - mean) / mean * 100;
        return std::abs(mean) >= kTiny ? v : kNaN;  // NaN fails the test too
    }
    static simd::V2 finish(simd::V2 x, simd::V2 mean) {
        const simd::V2 v = (x - mean) / mean * simd::splat(100);
        return simd::select(simd::abs(mean) >= simd::splat(kTiny), v, simd::splat(kNaN));
    }

    template <bool Checked>
    double push(const double* x, std::size_t i) {
        return finish(x[i], step<Checked>(x, i));
    }

private:
    MaState ma_;
};

class WilliamsRState {
public:
    struct Parts {
        double high, low;  // NaN where the value is not defined
    };

    WilliamsRState() = default;
    explicit WilliamsRState(int n) : n_(n), ext_(n > 0 ? n : 1) {}
    void prepare(std::size_t positions) { ext_.prepare(positions); }

    // The window's extremes; `finish` turns them into the value.
    template <bool Checked>
    Parts step(const double* highs, const double* lows, std::size_t i) {
        if (n_ <= 0) return {kNaN, kNaN};
        ext_.template push<Checked>(highs, lows, i);
        if (i + 1 < static_cast<std::size_t>(n_)) return {kNaN, kNaN};
        return {ext_.high(), ext_.low()};
    }

    // ±inf extremes (a window without a finite value) give NaN like NaN ones.
    static double finish(double hh, double ll, double close) {
        const double range = hh - ll;
        const double v = -(hh - close) / range * 100;
        const double w = std::abs(range) >= kTiny ? v : -50;
        return finite(hh) && finite(ll) && finite(close) ? w : kNaN;
    }
    static simd::V2 finish(simd::V2 hh, simd::V2 ll, simd::V2 close) {
        const simd::V2 range = hh - ll;
        const simd::V2 v = -(hh - close) / range * simd::splat(100);
        const simd::V2 w = simd::select(simd::abs(range) >= simd::splat(kTiny), v, simd::splat(-50));
        return simd::select(simd::finite(hh) & simd::finite(ll) & simd::finite(close), w, simd::splat(kNaN));
    }

    template <bool Checked>
    double push(const double* highs, const double* lows, const double* closes, std::size_t i) {
        const Parts p = step<Checked>(highs, lows, i);
        return finish(p.high, p.low, closes[i]);
    }

private:
    int n_ = 0;
    WindowExtremes ext_;
};

// Running volume-weighted average of the closes; positions before the game are skipped.
class AveragePriceState {
public:
    double push(double close, double volume, bool counted) {
        if (!counted || !finite(close)) return kNaN;
        const double v = finite(volume) && volume > 0 ? volume : 0;
        ++count_;
        sumClose_ += close;
        sumVolume_ += v;
        sumPriceVolume_ += close * v;
        return sumVolume_ > 0 ? sumPriceVolume_ / sumVolume_ : sumClose_ / static_cast<double>(count_);
    }

private:
    std::int64_t count_ = 0;
    double sumClose_ = 0, sumVolume_ = 0, sumPriceVolume_ = 0;
};

}  // namespace vt::detail
