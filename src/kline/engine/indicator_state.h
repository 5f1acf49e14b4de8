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
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Correctly rounded per lane, like std::sqrt.
inline V2 sqrt(V2 v) {
#if defined(__SSE2__)
    return reinterpret_cast<V2>(_mm_sqrt_pd(reinterpret_cast<__m128d>(v)));
#else
    return V2{std::sqrt(v[0]), std::sqrt(v[1])};
#endif
}
// a > b ? a : b per lane, which is exactly what the SSE2 instruction does.
inline V2 max(V2 a, V2 b) {
#if defined(__SSE2__)
    return reinterpret_cast<V2>(_mm_max_pd(reinterpret_cast<__m128d>(a), reinterpret_cast<__m128d>(b)));
#else
    return select(a > b, a, b);
#endif
}

}  // namespace simd

// The same state code runs on one value (double) or on two independent lanes (simd::V2):
// per lane it does exactly the operations of the one-value form, so the results agree to
// the bit.
template <class T>
inline constexpr int kLanes = 1;
template <>
inline constexpr int kLanes<simd::V2> = 2;

inline double lane(double v, int) {
    return v;
}
inline double lane(simd::V2 v, int k) {
    return v[k];
}
inline void setLane(double& v, int, double x) {
    v = x;
}
inline void setLane(simd::V2& v, int k, double x) {
    v[k] = x;
}
template <class T>
T broadcast(double x) {
    if constexpr (std::is_same_v<T, double>) {
        return x;
    } else {
        return simd::splat(x);
    }
}
inline double pick(bool c, double a, double b) {
    return c ? a : b;
}
inline simd::V2 pick(simd::M2 c, simd::V2 a, simd::V2 b) {
    return simd::select(c, a, b);
}
// NaN in the lanes whose period is not usable.
template <class T>
T maskLanes(T v, const std::array<bool, kLanes<T>>& ok) {
    for (int k = 0; k < kLanes<T>; ++k) {
        if (!ok[k]) setLane(v, k, kNaN);
    }
    return v;
}

// Sum (and with Squares the sum of squares) of the last n values.
//
// The sums are kept relative to a pivot taken from the window and rebuilt from the inputs
// every so often, so rounding cannot pile up over a long series and a flat window comes out
// exactly flat.
template <bool Squares>
class WindowSums {
public:
    WindowSums() = default;
    explicit WindowSums(int n) : n_(n), inv_(n > 0 ? 1.0 / n : 0) {}

    // Rebuilt with the first full window and then at every 64th position, so that any number
    // of windows over one series rebuild together.
    static constexpr std::size_t kRebuildStride = 64;
    bool rebuildsAt(std::size_t i) const {
        return i + 1 == static_cast<std::size_t>(n_) ||
               ((i + 1) % kRebuildStride == 0 && i >= static_cast<std::size_t>(n_));
    }

    bool valid() const { return n_ > 0; }
    int length() const { return n_; }
    double inverseLength() const { return inv_; }

    template <bool Checked>
    void push(const double* x, std::size_t i) {
        const double in = x[i];
        if (i >= static_cast<std::size_t>(n_)) [[likely]] {
            const double out = x[i - n_];
            if (!Checked || (finite(in) && finite(out))) {
                slide(in, out);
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
        if (rebuildsAt(i)) [[unlikely]] rebuild<Checked>(x, i, !Checked || finite(in) ? in : pivot_);
    }

    // Positions from … to − 1, all at or past position n and finite: push without its
    // tests, stretch by stretch between the rebuild positions. each(i) follows each update.
    template <class Each>
    void runSteady(const double* x, std::size_t from, std::size_t to, Each&& each) {
        const std::size_t n = static_cast<std::size_t>(n_);
        for (std::size_t i = from; i < to;) {
            const std::size_t boundary = (i / kRebuildStride + 1) * kRebuildStride - 1;
            const std::size_t stop = std::min(to, boundary);
            for (; i < stop; ++i) {
                slide(x[i], x[i - n]);
                each(i);
            }
            if (i == to) break;
            slide(x[i], x[i - n]);
            rebuild<false>(x, i, x[i]);
            each(i);
            ++i;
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
    // One value in, one out.
    void slide(double in, double out) {
        const double d = in - out;
        s1_ += d;
        if constexpr (Squares) {
            s2_ += d * (in + out - twicePivot_);
            s2Peak_ = std::max(s2Peak_, s2_);
        }
    }

    // d = value − pivot entering (sign 1) or leaving (sign −1) on its own.
    void add(double d, double sign = 1) {
        s1_ += d;
        if constexpr (Squares) {
            s2_ += sign * d * d;
            s2Peak_ = std::max(s2Peak_, s2_);
        }
    }

    template <bool BiasA, bool BiasB>
    friend void runMeanPair(WindowSums<false>& a, WindowSums<false>& b, const double* x, std::size_t from,
                            std::size_t to, double* outA, double* outB);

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
    int bad_ = 0;
    double pivot_ = 0, twicePivot_ = 0;
    double s1_ = 0;
    double s2_ = 0;
    double s2Peak_ = 0;
};

// Highest high and lowest low of the last n positions (van Herk / Gil-Werman blocks: a few
// comparisons per push, O(1) amortised). The pair runs as one two-lane maximum of
// {high, −low}. Non-finite values take no part; a window without a finite value gives
// -inf / +inf.
class WindowExtremes {
public:
    WindowExtremes() = default;
    explicit WindowExtremes(int n) : n_(n) {}

    template <bool Checked>
    static simd::V2 entry(double high, double low) {
        if constexpr (Checked) {
            return simd::V2{finite(high) ? high : -kInf, finite(low) ? -low : -kInf};
        } else {
            return simd::V2{high, -low};
        }
    }

    template <bool Checked>
    void push(const double* highs, const double* lows, std::size_t i) {
        pre_ = simd::max(pre_, entry<Checked>(highs[i], lows[i]));
        if (pos_ == n_ - 1) {
            cur_ = pre_;
            closeBlock<Checked>(highs, lows, i);
        } else {
            // Until the first block closes the suffixes are -inf and the window not full yet.
            cur_ = simd::max(suf_[pos_ + 1], pre_);
            ++pos_;
        }
    }

    double high() const { return cur_[0]; }
    double low() const { return -cur_[1]; }

    // Sizes the suffix store for this many positions before a run of pushes, so that no
    // push allocates (which would also keep the running values out of registers).
    void prepare(std::size_t positions) {
        const std::size_t need = std::min(positions, static_cast<std::size_t>(n_ - 1)) + 1;
        if (suf_.size() < need) suf_.resize(need, simd::splat(-kInf));
    }

private:
    // Suffix extremes of the block that ends at i, for the windows that start inside it.
    template <bool Checked>
    void closeBlock(const double* highs, const double* lows, std::size_t i) {
        const std::size_t start = i + 1 - n_;
        simd::V2 m = simd::splat(-kInf);
        for (int j = n_ - 1; j >= 0; --j) {
            m = simd::max(m, entry<Checked>(highs[start + j], lows[start + j]));
            suf_[j] = m;
        }
        pre_ = simd::splat(-kInf);
        pos_ = 0;
    }

    int n_ = 1;
    int pos_ = 0;
    std::vector<simd::V2> suf_;  // suffix extremes of the previous block
    simd::V2 pre_ = simd::splat(-kInf);
    simd::V2 cur_ = simd::splat(-kInf);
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

    template <bool Checked>
    double mean(const double* x, std::size_t i) {
        return push<Checked>(x, i);
    }

    WindowSums<false>& window() { return w_; }

private:
    WindowSums<false> w_;
};

// Exponential moving averages of one input, one period per lane.
template <class T>
class EmaT {
public:
    EmaT() = default;
    explicit EmaT(const std::array<int, kLanes<T>>& periods) {
        for (int k = 0; k < kLanes<T>; ++k) {
            ok_[k] = periods[k] > 0;
            allOk_ = allOk_ && ok_[k];
            setLane(alpha_, k, 2.0 / (periods[k] + 1.0));
            setLane(keep_, k, 1.0 - lane(alpha_, k));
        }
    }

    template <bool Checked>
    T push(double x) {
        if constexpr (Checked) {
            if (!finite(x)) return broadcast<T>(kNaN);
        }
        if (!seeded_) [[unlikely]] {
            value_ = broadcast<T>(x);
            seeded_ = true;
        } else {
            value_ = broadcast<T>(x) * alpha_ + value_ * keep_;
        }
        return allOk_ ? value_ : maskLanes(value_, ok_);
    }

    // Seeded and every period usable: push is then just the recursion.
    bool steady() const { return seeded_ && allOk_; }
    T pushSteady(double x) {
        value_ = broadcast<T>(x) * alpha_ + value_ * keep_;
        return value_;
    }

private:
    std::array<bool, kLanes<T>> ok_{};
    bool allOk_ = true;
    bool seeded_ = false;
    T alpha_{}, keep_{}, value_{};
};

using EmaState = EmaT<double>;

struct BollValue {
    double lower, middle, upper;
};

class BollState {
public:
    BollState() = default;
    BollState(int n, double k) : w_(n), k_(k) {}

    double width() const { return k_; }

    // The window's mean (NaN until it is complete and clean) and variance; `finish` turns
    // them into the bands.
    template <bool Checked>
    double step(const double* x, std::size_t i, double& variance) {
        variance = 0;
        if (!w_.valid()) return kNaN;
        w_.template push<Checked>(x, i);
        if (!w_.template ready<Checked>(i)) return kNaN;
        variance = w_.template variance<Checked>(x, i);
        return w_.mean();
    }

    // From position n on, with finite inputs: step without its tests, for a stretch.
    int length() const { return w_.length(); }
    template <class Each>
    void runSteady(const double* x, std::size_t from, std::size_t to, Each&& each) {
        w_.runSteady(x, from, to, [&](std::size_t i) { each(i, w_.mean(), w_.template variance<false>(x, i)); });
    }

    static BollValue finish(double mean, double variance, double k) {
        const double sd = std::sqrt(variance);
        return {mean - k * sd, mean, mean + k * sd};
    }

    template <bool Checked>
    BollValue push(const double* x, std::size_t i) {
        double variance;
        const double m = step<Checked>(x, i, variance);
        return finish(m, variance, k_);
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
        : valid_(fast > 0 && slow > 0 && signal > 0), pair_({fast, slow}), beta_(2.0 / (signal + 1.0)),
          keep_(1.0 - beta_) {}
    template <bool Checked>
    MacdValue push(double x) {
        if (!valid_) return {kNaN, kNaN, kNaN};
        const simd::V2 e = pair_.template push<Checked>(x);  // {fast, slow}
        if constexpr (Checked) {
            if (!finite(e[0])) return {kNaN, kNaN, kNaN};
        }
        const double dif = e[0] - e[1];
        dea_ = seeded_ ? dif * beta_ + dea_ * keep_ : dif;
        seeded_ = true;
        return {dea_, dif, 2 * (dif - dea_)};
    }

    bool steady() const { return valid_ && seeded_ && pair_.steady(); }
    MacdValue pushSteady(double x) {
        const simd::V2 e = pair_.pushSteady(x);
        const double dif = e[0] - e[1];
        dea_ = dif * beta_ + dea_ * keep_;
        return {dea_, dif, 2 * (dif - dea_)};
    }

private:
    bool valid_ = false;
    EmaT<simd::V2> pair_;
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

    // From position n − 1 on, with finite inputs: the same steps without the tests.
    int length() const { return n_; }
    KdjValue pushSteady(const double* highs, const double* lows, const double* closes, std::size_t i) {
        ext_.push<false>(highs, lows, i);
        const double hh = ext_.high();
        const double ll = ext_.low();
        const double range = hh - ll;
        if (std::abs(range) >= kTiny) k_ = k_ * kTwoThirds + ((closes[i] - ll) / range * 100) * kThird;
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

// Wilder's RSI of one input, one period per lane.
template <class T>
class RsiT {
public:
    RsiT() = default;
    explicit RsiT(const std::array<int, kLanes<T>>& periods) {
        for (int k = 0; k < kLanes<T>; ++k) {
            n_[k] = periods[k];
            ok_[k] = periods[k] > 0;
            allOk_ = allOk_ && ok_[k];
            if (ok_[k]) warmup_ = std::max(warmup_, periods[k]);
            setLane(inv_, k, ok_[k] ? 1.0 / periods[k] : 0);
            setLane(keep_, k, ok_[k] ? (periods[k] - 1.0) / periods[k] : 0);
        }
    }

    template <bool Checked>
    T push(double x) {
        if constexpr (Checked) {
            if (!finite(x)) return broadcast<T>(kNaN);
        }
        if (!havePrev_) [[unlikely]] {
            prev_ = x;
            havePrev_ = true;
            return broadcast<T>(kNaN);
        }
        const auto gl = gainAndLoss(x - prev_);
        prev_ = x;
        if (diffs_ < warmup_) [[unlikely]] return seed(gl[0], gl[1]);
        const T v = advance(gl[0], gl[1]);
        return allOk_ ? v : maskLanes(v, ok_);
    }

    // Past the seeding, every period usable, and every value finite from here on.
    bool steady() const { return havePrev_ && diffs_ >= warmup_ && allOk_; }
    T pushSteady(double x) {
        const auto gl = gainAndLoss(x - prev_);
        prev_ = x;
        return advance(gl[0], gl[1]);
    }

private:
    // {diff > 0 ? diff : 0, diff < 0 ? −diff : 0} as maxima, which compile without a branch:
    // whether a bar rises is a coin toss, and the plain tests became one.
    static std::array<double, 2> gainAndLoss(double diff) { return {std::max(0.0, diff), std::max(0.0, -diff)}; }

    T advance(double g, double l) {
        gain_ = gain_ * keep_ + broadcast<T>(g) * inv_;
        loss_ = loss_ * keep_ + broadcast<T>(l) * inv_;
        return value(gain_, loss_);
    }

    // 100 − 100 / (gain / loss + 1), with one division.
    static T value(T gain, T loss) {
        return pick(loss >= broadcast<T>(kTiny), broadcast<T>(100) * gain / (gain + loss), broadcast<T>(100));
    }

    // The first n differences are summed (per lane, as the periods differ).
    T seed(double g, double l) {
        ++diffs_;
        T out = broadcast<T>(kNaN);
        for (int k = 0; k < kLanes<T>; ++k) {
            if (!ok_[k]) continue;
            double gain = lane(gain_, k), loss = lane(loss_, k);
            if (diffs_ <= n_[k]) {
                gain += g;
                loss += l;
                if (diffs_ == n_[k]) {
                    gain /= n_[k];
                    loss /= n_[k];
                }
            } else {
                gain = gain * lane(keep_, k) + g * lane(inv_, k);
                loss = loss * lane(keep_, k) + l * lane(inv_, k);
            }
            setLane(gain_, k, gain);
            setLane(loss_, k, loss);
            if (diffs_ >= n_[k]) setLane(out, k, RsiT<double>::value(gain, loss));
        }
        return out;
    }

    template <class>
    friend class RsiT;

    std::array<int, kLanes<T>> n_{};
    std::array<bool, kLanes<T>> ok_{};
    bool allOk_ = true;
    int warmup_ = 0;  // differences summed before the averages run
    T inv_{}, keep_{};
    bool havePrev_ = false;
    double prev_ = 0;
    int diffs_ = 0;      // counted up to the longest period only
    T gain_{}, loss_{};  // sums while seeding, then the averages
};

using RsiState = RsiT<double>;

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

    bool steady() const { return seen_ >= 5; }
    SarValue pushSteady(double high, double low) {
        step(high, low);
        h2_ = h1_;
        h1_ = high;
        l2_ = l1_;
        l1_ = low;
        return {rising_, sar_};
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
            sar_ = std::min(sar_, std::min(l1_, l2_));  // the inner min waits on nothing
            if (low < sar_) [[unlikely]] {
                rising_ = false;
                sar_ = ep_;
                ep_ = low;
                af_ = kStep;
            } else {
                extend(high > ep_);
                ep_ = std::max(ep_, high);
            }
        } else {
            sar_ = std::max(sar_, std::max(h1_, h2_));
            if (high > sar_) [[unlikely]] {
                rising_ = true;
                sar_ = ep_;
                ep_ = high;
                af_ = kStep;
            } else {
                extend(low < ep_);
                ep_ = std::min(ep_, low);
            }
        }
    }

    // A new extreme speeds the SAR up. Whether a bar makes one is a coin toss, so this is
    // arithmetic rather than a test (a plain ?: compiled into a branch): af never exceeds
    // kMaxStep, so without a new extreme it comes out unchanged.
    void extend(bool further) { af_ = std::min(af_ + kStep * static_cast<double>(further), kMaxStep); }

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

    bool steady() const { return haveClose_; }
    double pushSteady(double high, double low, double close) {
        const double tr = range(high, low);
        prevClose_ = close;
        return tr;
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

    bool steady() const { return n_ > 0 && count_ >= n_ && tr_.steady(); }
    double pushSteady(double high, double low, double close) {
        value_ = value_ * keep_ + tr_.pushSteady(high, low, close) * inv_;
        return value_;
    }

private:
    int n_ = 0;
    double inv_ = 0, keep_ = 0;
    TrueRangeState tr_;
    int count_ = 0;     // counted up to n only
    double value_ = 0;  // the seed sum, then the average
};

// Reads typical prices, (high + low + close) / 3, prepared by the caller. A value takes
// three steps: the window's mean (running), its mean deviation (a rescan of the window),
// and the finishing formula; a full series runs each step over all positions in turn.
class CciState {
public:
    CciState() = default;
    explicit CciState(int n) : w_(n) {}

    int length() const { return w_.length(); }
    double inverseLength() const { return w_.inverseLength(); }

    // NaN until the window is complete and clean.
    template <bool Checked>
    double mean(const double* tp, std::size_t i) {
        if (!w_.valid()) return kNaN;
        w_.template push<Checked>(tp, i);
        return w_.template ready<Checked>(i) ? w_.mean() : kNaN;
    }

    // From position n on, with finite inputs: the means of a stretch without the tests.
    void runSteadyMeans(const double* tp, std::size_t from, std::size_t to, double* out) {
        w_.runSteady(tp, from, to, [&](std::size_t i) { out[i] = w_.mean(); });
    }

    // Σ |v − m| over the window in order.
    static double deviationSum(const double* window, std::size_t n, double m) {
        double s = 0;
        for (std::size_t j = 0; j < n; ++j) s += std::abs(window[j] - m);
        return s;
    }

    // A deviation at the level of m's own rounding is noise: measure again around the
    // current value, so that an exactly flat window gives exactly 0.
    static bool needsRefining(double m, double dev) { return dev < 1e-9 * std::abs(m) && dev >= kTiny; }
    static void refine(const double* window, std::size_t n, double inv, double& m, double& dev) {
        const double x = window[n - 1];
        double s = 0;
        for (std::size_t j = 0; j < n; ++j) s += window[j] - x;
        m = x + s * inv;
        dev = deviationSum(window, n, m) * inv;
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
        double m = mean<Checked>(tp, i);
        if (!finite(m)) return kNaN;
        const std::size_t n = static_cast<std::size_t>(w_.length());
        const double* window = tp + (i + 1 - n);
        double dev = deviationSum(window, n, m) * w_.inverseLength();
        if (needsRefining(m, dev)) [[unlikely]] refine(window, n, w_.inverseLength(), m, dev);
        return finish(tp[i], m, dev);
    }

    static double typical(double high, double low, double close) { return (high + low + close) / 3; }

private:
    WindowSums<false> w_;
};

class BiasState {
public:
    BiasState() = default;
    explicit BiasState(int n) : ma_(n) {}

    // The moving average; `finish` turns it into the value.
    template <bool Checked>
    double mean(const double* x, std::size_t i) {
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
        return finish(x[i], mean<Checked>(x, i));
    }

    WindowSums<false>& window() { return ma_.window(); }

private:
    MaState ma_;
};

// Two moving means of one input over positions from … to − 1, all past both windows'
// first fill and all finite: the steady part of push for two windows at once, each lane
// doing exactly what push does. A lane marked Bias is finished into the bias on the way.
template <bool BiasA, bool BiasB>
void runMeanPair(WindowSums<false>& a, WindowSums<false>& b, const double* x, std::size_t from, std::size_t to,
                 double* outA, double* outB) {
    using Sums = WindowSums<false>;
    simd::V2 s1{a.s1_, b.s1_};
    simd::V2 pivot{a.pivot_, b.pivot_};
    const simd::V2 inv{a.inv_, b.inv_};
    const std::size_t na = static_cast<std::size_t>(a.n_), nb = static_cast<std::size_t>(b.n_);
    const auto put = [&](std::size_t i, double in) {
        const simd::V2 m = pivot + s1 * inv;
        if constexpr (BiasA || BiasB) {
            const simd::V2 bias = BiasState::finish(simd::splat(in), m);
            outA[i] = BiasA ? bias[0] : m[0];
            outB[i] = BiasB ? bias[1] : m[1];
        } else {
            outA[i] = m[0];
            outB[i] = m[1];
        }
    };
    // Stretches up to the next rebuild position, where both windows rebuild together.
    for (std::size_t i = from; i < to;) {
        const std::size_t boundary = (i / Sums::kRebuildStride + 1) * Sums::kRebuildStride - 1;
        const std::size_t stop = std::min(to, boundary);
        for (; i < stop; ++i) {
            const double in = x[i];
            s1 += simd::splat(in) - simd::V2{x[i - na], x[i - nb]};
            put(i, in);
        }
        if (i == to) break;
        const double in = x[i];  // i == boundary
        s1 += simd::splat(in) - simd::V2{x[i - na], x[i - nb]};
        a.s1_ = s1[0];
        b.s1_ = s1[1];
        a.template rebuild<false>(x, i, in);
        b.template rebuild<false>(x, i, in);
        s1 = simd::V2{a.s1_, b.s1_};
        pivot = simd::V2{a.pivot_, b.pivot_};
        put(i, in);
        ++i;
    }
    a.s1_ = s1[0];
    b.s1_ = s1[1];
}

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

    // From position n − 1 on, with finite inputs.
    int length() const { return n_; }
    Parts stepSteady(const double* highs, const double* lows, std::size_t i) {
        ext_.push<false>(highs, lows, i);
        return {ext_.high(), ext_.low()};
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
