/*
 * Computes each indicator from complete price series with plain loops and no state kept between
 * calls. Results have one entry for each input row, and rows without a value hold NaN, so a caller
 * can compare row by row. The simpler series feed the others: ma is the middle of boll and the
 * base of bias, ema feeds macd, and trueRange feeds atr. High, low and close series must be
 * equally long, because one length drives the loops that index them all. Divisors under 1e-12
 * count as zero, and each indicator has its own answer for that case.
 */
#pragma once
// A second, deliberately plain reading of the indicator formulas: every window is rescanned
// and every formula written the obvious way. The engine is checked against it on data
// without non-finite values.

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace vt::ref {

using Series = std::vector<double>;
inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The first value comes with the first full window: for n = 3 that is row 2, the mean of rows 0 to
// 2.
inline Series ma(const Series& x, int n) {
    Series out(x.size(), NaN);
    if (n <= 0) return out;
    for (std::size_t i = 0; i < x.size(); ++i) {
        // Also protects the unsigned i + 1 - n below, which would wrap round to a huge index on a
        // row before the first full window.
        if (i + 1 < static_cast<std::size_t>(n)) continue;
        double s = 0;
        for (std::size_t j = i + 1 - n; j <= i; ++j) s += x[j];
        out[i] = s / n;
    }
    return out;
}

inline Series ema(const Series& x, int n) {
    Series out(x.size(), NaN);
    if (n <= 0) return out;
    const double a = 2.0 / (n + 1);
    // The first input seeds the average, so there is a value from row 0 and no warm-up as in ma.
    // With n = 3 the weight is 0.5, and inputs 10, 20 give 10, 15.
    for (std::size_t i = 0; i < x.size(); ++i) out[i] = i == 0 ? x[0] : x[i] * a + out[i - 1] * (1 - a);
    return out;
}

struct Boll {
    Series lower, middle, upper;
};

// Uses the population deviation, dividing by n and not n - 1. For n = 2 and inputs 1, 3 the mean
// is 2, the deviation 1, and with k = 2 the bands are 0 and 4.
inline Boll boll(const Series& x, int n, double k = 2) {
    Boll b{Series(x.size(), NaN), ma(x, n), Series(x.size(), NaN)};
    for (std::size_t i = 0; i < x.size(); ++i) {
        // Skips the warm-up rows and, for n <= 0, all rows, since ma then gives only NaN; the
        // window start below needs i + 1 >= n.
        if (std::isnan(b.middle[i])) continue;
        double s = 0;
        for (std::size_t j = i + 1 - n; j <= i; ++j) s += (x[j] - b.middle[i]) * (x[j] - b.middle[i]);
        const double sd = std::sqrt(s / n);
        b.upper[i] = b.middle[i] + k * sd;
        b.lower[i] = b.middle[i] - k * sd;
    }
    return b;
}

struct Macd {
    Series dea, dif, hist;
};

inline Macd macd(const Series& x, int fast, int slow, int signal) {
    Macd m{Series(x.size(), NaN), Series(x.size(), NaN), Series(x.size(), NaN)};
    const Series f = ema(x, fast), s = ema(x, slow);
    const double b = 2.0 / (signal + 1);
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (std::isnan(f[i]) || std::isnan(s[i])) continue;
        m.dif[i] = f[i] - s[i];
        // The signal line starts at the first difference instead of at zero, so the first
        // histogram value is 0. After that it is smoothed in the same way as ema.
        m.dea[i] = (i == 0 || std::isnan(m.dea[i - 1])) ? m.dif[i] : m.dif[i] * b + m.dea[i - 1] * (1 - b);
        m.hist[i] = 2 * (m.dif[i] - m.dea[i]);
    }
    return m;
}

// Both ends are included, and from must be a valid row. A NaN in the first place stays the result
// because comparisons with it fail; a later NaN is passed over.
inline double windowMax(const Series& v, std::size_t from, std::size_t to) {
    double m = v[from];
    for (std::size_t j = from + 1; j <= to; ++j) {
        if (v[j] > m) m = v[j];
    }
    return m;
}

inline double windowMin(const Series& v, std::size_t from, std::size_t to) {
    double m = v[from];
    for (std::size_t j = from + 1; j <= to; ++j) {
        if (v[j] < m) m = v[j];
    }
    return m;
}

struct Kdj {
    Series d, j, k;
};

inline Kdj kdj(const Series& h, const Series& l, const Series& c, int n) {
    Kdj r{Series(c.size(), NaN), Series(c.size(), NaN), Series(c.size(), NaN)};
    if (n < 1 || static_cast<std::size_t>(n) > c.size()) return r;
    double k = 50, d = 50;
    for (std::size_t i = n - 1; i < c.size(); ++i) {
        const double hh = windowMax(h, i + 1 - n, i), ll = windowMin(l, i + 1 - n, i);
        const double range = hh - ll;
        // In a flat window rsv takes the previous k, and (2k + k) / 3 leaves k where it was. A NaN
        // range takes the division, so it spreads to the result instead of passing for flat.
        const double rsv = (std::abs(range) >= 1e-12 || std::isnan(range)) ? (c[i] - ll) / range * 100 : k;
        // From the seeds of 50, a first close at the window's high gives rsv 100, k 66.67, d 55.56
        // and j 88.89. The d line uses the k just updated.
        k = (2 * k + rsv) / 3;
        d = (2 * d + k) / 3;
        r.k[i] = k;
        r.d[i] = d;
        r.j[i] = 3 * k - 2 * d;
    }
    return r;
}

inline Series rsi(const Series& x, int n) {
    Series out(x.size(), NaN);
    // n differences need n + 1 rows, so n equal to the length is already too many.
    if (n <= 0 || static_cast<std::size_t>(n) >= x.size()) return out;
    double gain = 0, loss = 0;
    for (int i = 1; i <= n; ++i) {
        const double diff = x[i] - x[i - 1];
        if (diff >= 0) {
            gain += diff;
        } else {
            loss -= diff;
        }
    }
    gain /= n;
    loss /= n;
    // Captures by reference, so each call sees the current averages. Gain 3 and loss 1 give 100 -
    // 100 / 4 = 75; with no loss the result is 100, even when prices never moved.
    const auto value = [&] { return loss >= 1e-12 ? 100 - 100 / (gain / loss + 1) : 100.0; };
    out[n] = value();
    for (std::size_t i = n + 1; i < x.size(); ++i) {
        const double diff = x[i] - x[i - 1];
        // After the plain mean of the first n differences, the old average weighs n - 1 parts and
        // the new difference one.
        gain = (gain * (n - 1) + (diff > 0 ? diff : 0)) / n;
        loss = (loss * (n - 1) + (diff < 0 ? -diff : 0)) / n;
        out[i] = value();
    }
    return out;
}

struct Sar {
    bool rising = true;
    double value = NaN;
};

inline std::vector<Sar> sar(const Series& h, const Series& l) {
    std::vector<Sar> out(h.size());
    if (h.size() <= 4) return out;
    // The first direction compares the lows of rows 0 and 4, so five rows are needed and rows 0 to
    // 3 keep the default NaN.
    bool rising = l[4] > l[0];
    double ep = rising ? h[4] : l[4];
    double s = rising ? windowMin(l, 0, 4) : windowMax(h, 0, 4);
    double af = 0.02;
    out[4] = {rising, s};
    for (std::size_t i = 5; i < h.size(); ++i) {
        // Moves the stop with the extreme and the factor left by the previous row; this row's high
        // and low change them only afterwards.
        s = s + af * (ep - s);
        if (rising) {
            // A rising stop may not stand above either of the two previous lows; the falling
            // branch mirrors this with highs.
            s = std::fmin(std::fmin(s, l[i - 1]), l[i - 2]);
            if (l[i] < s) {
                rising = false;
                // On a reversal the stop jumps to the extreme of the trend that ended, so it must
                // be read before ep is overwritten on the next line.
                s = ep;
                ep = l[i];
                af = 0.02;
            } else if (h[i] > ep) {
                ep = h[i];
                af = std::fmin(af + 0.02, 0.2);
            }
        } else {
            s = std::fmax(std::fmax(s, h[i - 1]), h[i - 2]);
            if (h[i] > s) {
                rising = true;
                s = ep;
                ep = h[i];
                af = 0.02;
            } else if (l[i] < ep) {
                ep = l[i];
                af = std::fmin(af + 0.02, 0.2);
            }
        }
        out[i] = {rising, s};
    }
    return out;
}

inline Series trueRange(const Series& h, const Series& l, const Series& c) {
    Series out(c.size(), NaN);
    for (std::size_t i = 0; i < c.size(); ++i) {
        // Row 0 has no previous close and uses only its own high less low.
        out[i] = i == 0 ? h[0] - l[0]
                        : std::fmax(std::fmax(h[i] - l[i], std::abs(h[i] - c[i - 1])), std::abs(l[i] - c[i - 1]));
    }
    return out;
}

inline Series atr(const Series& h, const Series& l, const Series& c, int n) {
    Series out(c.size(), NaN);
    if (n <= 0 || static_cast<std::size_t>(n) > c.size()) return out;
    const Series tr = trueRange(h, l, c);
    double s = 0;
    for (int i = 0; i < n; ++i) s += tr[i];
    out[n - 1] = s / n;
    // For n = 2 and true ranges 2, 4, 6 the first value is 3 and the next is (3 * 1 + 6) / 2 =
    // 4.5.
    for (std::size_t i = n; i < c.size(); ++i) out[i] = (out[i - 1] * (n - 1) + tr[i]) / n;
    return out;
}

inline Series cci(const Series& h, const Series& l, const Series& c, int n) {
    Series out(c.size(), NaN);
    if (c.empty() || n <= 0 || static_cast<std::size_t>(n) > c.size()) return out;
    Series tp(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) tp[i] = (h[i] + l[i] + c[i]) / 3;
    for (std::size_t i = n - 1; i < c.size(); ++i) {
        // The mean taken around the current value, so that equal values give it exactly.
        double s = 0;
        for (std::size_t j = i + 1 - n; j <= i; ++j) s += tp[j] - tp[i];
        const double m = tp[i] + s / n;
        double dev = 0;
        for (std::size_t j = i + 1 - n; j <= i; ++j) dev += std::abs(tp[j] - m);
        dev /= n;
        out[i] = (dev >= 1e-12 || std::isnan(dev)) ? (tp[i] - m) / (0.015 * dev) : 0;
    }
    return out;
}

inline Series bias(const Series& x, int n) {
    const Series m = ma(x, n);
    Series out(x.size(), NaN);
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!std::isnan(m[i]) && std::abs(m[i]) >= 1e-12) out[i] = (x[i] - m[i]) / m[i] * 100;
    }
    return out;
}

inline Series williamsR(const Series& h, const Series& l, const Series& c, int n) {
    Series out(c.size(), NaN);
    if (n < 1 || static_cast<std::size_t>(n) > c.size()) return out;
    for (std::size_t i = n - 1; i < c.size(); ++i) {
        const double hh = windowMax(h, i + 1 - n, i), ll = windowMin(l, i + 1 - n, i);
        const double range = hh - ll;
        // Runs from 0 at the window's high to -100 at its low: high 12, low 8 and close 11 give
        // -25. A flat window gives the midpoint.
        out[i] = (std::abs(range) >= 1e-12 || std::isnan(range)) ? -(hh - c[i]) / range * 100 : -50;
    }
    return out;
}

inline Series averagePrice(const Series& c, const Series& v, int start) {
    Series out(c.size(), NaN);
    if (start < 1) start = 0;
    double count = 0, sc = 0, sv = 0, spv = 0;
    for (std::size_t i = start; i < c.size(); ++i) {
        if (!std::isfinite(c[i])) continue;
        double vol = i < v.size() ? v[i] : 0;
        if (!std::isfinite(vol) || vol <= 0) vol = 0;
        ++count;
        sc += c[i];
        sv += vol;
        spv += c[i] * vol;
        // Averages closes plainly until some volume has been seen, then weights by volume. Closes
        // 10, 20 with volumes 0, 5 give 10 and then 100 / 5 = 20, so the first bar no longer
        // counts.
        out[i] = sv > 0 ? spv / sv : sc / count;
    }
    return out;
}

}  // namespace vt::ref
