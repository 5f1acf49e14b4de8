#include "kline/engine/indicators.h"

#include <algorithm>

namespace vt {

using detail::kNaN;

namespace {

// Inputs of unequal length read as missing past their end.
Series padded(const Series& s, std::size_t n) {
    Series out(n, kNaN);
    std::copy_n(s.begin(), std::min(n, s.size()), out.begin());
    return out;
}

template <class StateT>
Series runOnSeries(const Series& values, StateT state) {
    Series out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) out[i] = state.template push<true>(values.data(), i);
    return out;
}

template <class StateT>
Series runOnValues(const Series& values, StateT state) {
    Series out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) out[i] = state.template push<true>(values[i]);
    return out;
}

}  // namespace

Series movingAverage(const Series& values, int n) {
    return runOnSeries(values, detail::MaState(n));
}

Series exponentialMovingAverage(const Series& values, int n) {
    return runOnValues(values, detail::EmaState(n));
}

BollSeries boll(const Series& values, int n, double k) {
    const std::size_t len = values.size();
    BollSeries out{Series(len), Series(len), Series(len)};
    detail::BollState state(n, k);
    for (std::size_t i = 0; i < len; ++i) {
        const auto b = state.push<true>(values.data(), i);
        out.lower[i] = b.lower;
        out.middle[i] = b.middle;
        out.upper[i] = b.upper;
    }
    return out;
}

MacdSeries macd(const Series& values, int fast, int slow, int signal) {
    const std::size_t len = values.size();
    MacdSeries out{Series(len), Series(len), Series(len)};
    detail::MacdState state(fast, slow, signal);
    for (std::size_t i = 0; i < len; ++i) {
        const auto m = state.push<true>(values[i]);
        out.dea[i] = m.dea;
        out.dif[i] = m.dif;
        out.hist[i] = m.hist;
    }
    return out;
}

KdjSeries kdj(const Series& highs, const Series& lows, const Series& closes, int n) {
    const std::size_t len = closes.size();
    const Series h = padded(highs, len);
    const Series l = padded(lows, len);
    KdjSeries out{Series(len), Series(len), Series(len)};
    detail::KdjState state(n);
    state.prepare(len);
    for (std::size_t i = 0; i < len; ++i) {
        const auto v = state.push<true>(h.data(), l.data(), closes.data(), i);
        out.d[i] = v.d;
        out.j[i] = v.j;
        out.k[i] = v.k;
    }
    return out;
}

Series rsi(const Series& values, int n) {
    return runOnValues(values, detail::RsiState(n));
}

std::vector<SarPoint> parabolicSar(const Series& highs, const Series& lows) {
    const Series l = padded(lows, highs.size());
    std::vector<SarPoint> out(highs.size());
    detail::SarState state;
    for (std::size_t i = 0; i < highs.size(); ++i) {
        const auto s = state.push<true>(highs[i], l[i]);
        out[i] = {s.rising, s.value};
    }
    return out;
}

Series trueRange(const Series& highs, const Series& lows, const Series& closes) {
    const std::size_t len = closes.size();
    const Series h = padded(highs, len);
    const Series l = padded(lows, len);
    Series out(len);
    detail::TrueRangeState state;
    for (std::size_t i = 0; i < len; ++i) out[i] = state.push<true>(h[i], l[i], closes[i]);
    return out;
}

Series atr(const Series& highs, const Series& lows, const Series& closes, int n) {
    const std::size_t len = closes.size();
    const Series h = padded(highs, len);
    const Series l = padded(lows, len);
    Series out(len);
    detail::AtrState state(n);
    for (std::size_t i = 0; i < len; ++i) out[i] = state.push<true>(h[i], l[i], closes[i]);
    return out;
}

Series cci(const Series& highs, const Series& lows, const Series& closes, int n) {
    const std::size_t len = closes.size();
    const Series h = padded(highs, len);
    const Series l = padded(lows, len);
    Series tp(len);
    for (std::size_t i = 0; i < len; ++i) tp[i] = detail::CciState::typical(h[i], l[i], closes[i]);
    return runOnSeries(tp, detail::CciState(n));
}

Series bias(const Series& values, int n) {
    return runOnSeries(values, detail::BiasState(n));
}

Series williamsR(const Series& highs, const Series& lows, const Series& closes, int n) {
    const std::size_t len = closes.size();
    const Series h = padded(highs, len);
    const Series l = padded(lows, len);
    Series out(len);
    detail::WilliamsRState state(n);
    state.prepare(len);
    for (std::size_t i = 0; i < len; ++i) out[i] = state.push<true>(h.data(), l.data(), closes.data(), i);
    return out;
}

Series averagePrice(const Series& closes, const Series& volumes, int start) {
    Series out(closes.size());
    detail::AveragePriceState state;
    for (std::size_t i = 0; i < closes.size(); ++i) {
        const double v = i < volumes.size() ? volumes[i] : 0;
        out[i] = state.push(closes[i], v, static_cast<long long>(i) >= start);
    }
    return out;
}

// ---- IndicatorSet -------------------------------------------------------------------------

IndicatorSet::IndicatorSet(const VtIndicatorParams& params)
    : params_(params), state_(makeState(params)) {}

IndicatorSet::State IndicatorSet::makeState(const VtIndicatorParams& p) {
    State s;
    for (int i = 0; i < 3; ++i) {
        s.ma[i] = detail::MaState(p.ma[i]);
        s.ema[i] = detail::EmaState(p.ema[i]);
        s.bias[i] = detail::BiasState(p.bias[i]);
    }
    s.boll = detail::BollState(p.boll, 2);
    s.macd = detail::MacdState(p.macd[0], p.macd[1], p.macd[2]);
    s.kdj = detail::KdjState(p.kdj);
    s.rsi[0] = detail::RsiState(p.rsi[0]);
    s.rsi[1] = detail::RsiState(p.rsi[1]);
    s.atr = detail::AtrState(p.atr);
    s.cci = detail::CciState(p.cci);
    s.wr = detail::WilliamsRState(p.wr);
    return s;
}

void IndicatorSet::clear(const VtIndicatorParams& params) {
    params_ = params;
    state_ = makeState(params);
    hasCheckpoint_ = false;
    checkpointSize_ = 0;
    allFinite_ = true;
    resize(0);
}

void IndicatorSet::resize(std::size_t size) {
    const auto fit = [size](auto& v) { v.resize(size); };
    fit(in_.high);
    fit(in_.low);
    fit(in_.close);
    fit(in_.volume);
    fit(in_.typical);
    fit(in_.inAverage);
    for (auto& s : out_.ma) fit(s);
    for (auto& s : out_.ema) fit(s);
    for (auto& s : out_.bias) fit(s);
    for (auto& s : out_.rsi) fit(s);
    fit(out_.bollUpper);
    fit(out_.bollMiddle);
    fit(out_.bollLower);
    fit(out_.dif);
    fit(out_.dea);
    fit(out_.hist);
    fit(out_.k);
    fit(out_.d);
    fit(out_.j);
    fit(out_.sar);
    fit(out_.sarRising);
    fit(out_.atr);
    fit(out_.cci);
    fit(out_.wr);
    fit(out_.avg);
    fit(scratch_);
}

void IndicatorSet::push(double high, double low, double close, double volume, bool inAverage) {
    const std::size_t i = size();
    resize(i + 1);
    in_.high[i] = high;
    in_.low[i] = low;
    in_.close[i] = close;
    in_.volume[i] = volume;
    in_.typical[i] = detail::CciState::typical(high, low, close);
    in_.inAverage[i] = inAverage ? 1 : 0;
    allFinite_ = allFinite_ && detail::finite(in_.typical[i]);
    advance(i);
}

void IndicatorSet::compute(const Series& highs, const Series& lows, const Series& closes,
                           const Series& volumes, int averageStart) {
    clear();
    const std::size_t n = closes.size();
    resize(n);
    const auto fill = [n](const Series& from, Column& to) {
        const std::size_t m = std::min(n, from.size());
        std::copy_n(from.begin(), m, to.begin());
        std::fill(to.begin() + static_cast<std::ptrdiff_t>(m), to.end(), kNaN);
    };
    fill(highs, in_.high);
    fill(lows, in_.low);
    fill(closes, in_.close);
    fill(volumes, in_.volume);
    const double* h = in_.high.data();
    const double* l = in_.low.data();
    const double* c = in_.close.data();
    double* tp = in_.typical.data();
    for (std::size_t i = 0; i < n; ++i) tp[i] = detail::CciState::typical(h[i], l[i], c[i]);
    const std::size_t start = std::clamp<long long>(averageStart, 0, static_cast<long long>(n));
    std::fill_n(in_.inAverage.begin(), start, std::uint8_t{0});
    std::fill(in_.inAverage.begin() + static_cast<std::ptrdiff_t>(start), in_.inAverage.end(), std::uint8_t{1});
    allFinite_ = allFiniteFrom(0);
    advance(0);
}

// The typical price is non-finite exactly when the high, the low or the close is (or when
// their sum overflows, which deserves the careful path as well).
bool IndicatorSet::allFiniteFrom(std::size_t from) const {
    // x · 0 is 0 for every finite x and NaN otherwise.
    double a = 0, b = 0;
    const double* tp = in_.typical.data();
    std::size_t i = from;
    const std::size_t n = size();
    for (; i + 2 <= n; i += 2) {
        a += tp[i] * 0.0;
        b += tp[i + 1] * 0.0;
    }
    if (i < n) a += tp[i] * 0.0;
    return a + b == 0;
}

void IndicatorSet::checkpoint() {
    saved_ = state_;
    checkpointSize_ = size();
    hasCheckpoint_ = true;
}

void IndicatorSet::rollback() {
    if (!hasCheckpoint_) return;
    state_ = saved_;
    resize(checkpointSize_);
    if (!allFinite_) allFinite_ = allFiniteFrom(0);
}

// Independent recursions share a loop so that their dependency chains overlap; the states
// live in locals meanwhile, where the compiler can keep them in registers.
template <bool Checked>
void IndicatorSet::advanceCloseRecursions(std::size_t from, std::size_t to) {
    auto e0 = state_.ema[0], e1 = state_.ema[1], e2 = state_.ema[2];
    auto m = state_.macd;
    auto r0 = state_.rsi[0], r1 = state_.rsi[1];
    const double* c = in_.close.data();
    double* oe0 = out_.ema[0].data();
    double* oe1 = out_.ema[1].data();
    double* oe2 = out_.ema[2].data();
    double* odif = out_.dif.data();
    double* odea = out_.dea.data();
    double* ohist = out_.hist.data();
    double* or0 = out_.rsi[0].data();
    double* or1 = out_.rsi[1].data();
    for (std::size_t i = from; i < to; ++i) {
        const double x = c[i];
        oe0[i] = e0.template push<Checked>(x);
        oe1[i] = e1.template push<Checked>(x);
        oe2[i] = e2.template push<Checked>(x);
        const auto v = m.template push<Checked>(x);
        odif[i] = v.dif;
        odea[i] = v.dea;
        ohist[i] = v.hist;
        or0[i] = r0.template push<Checked>(x);
        or1[i] = r1.template push<Checked>(x);
    }
    state_.ema = {e0, e1, e2};
    state_.macd = m;
    state_.rsi = {r0, r1};
}

namespace {

// Applies a finishing formula to positions from … to − 1, two at a time: the divisions
// there depend on nothing that runs around the loop.
template <class F>
void finishColumns(std::size_t from, std::size_t to, F&& f) {
    std::size_t i = from;
    for (; i + 2 <= to; i += 2) f(i, detail::simd::V2{});
    if (i < to) f(i, 0.0);
}

template <class T>
T at(const double* p, std::size_t i) {
    if constexpr (std::is_same_v<T, double>) {
        return p[i];
    } else {
        return detail::simd::load(p + i);
    }
}

template <class T>
void put(double* p, std::size_t i, T v) {
    if constexpr (std::is_same_v<T, double>) {
        p[i] = v;
    } else {
        detail::simd::store(p + i, v);
    }
}

void finishBias(const double* x, double* meanThenValue, std::size_t from, std::size_t to) {
    finishColumns(from, to, [&](std::size_t i, auto tag) {
        using T = decltype(tag);
        put(meanThenValue, i, detail::BiasState::finish(at<T>(x, i), at<T>(meanThenValue, i)));
    });
}

// One window per loop: each is a single short chain, and a shared loop only ran out of
// registers.
template <bool Checked, class StateT>
void runWindow(StateT& state, const double* x, double* out, std::size_t from, std::size_t to) {
    StateT st = state;
    for (std::size_t i = from; i < to; ++i) out[i] = st.template push<Checked>(x, i);
    state = st;
}

}  // namespace

template <bool Checked>
void IndicatorSet::advanceCloseWindows(std::size_t from, std::size_t to) {
    const double* c = in_.close.data();
    for (int k = 0; k < 3; ++k) {
        runWindow<Checked>(state_.ma[k], c, out_.ma[k].data(), from, to);
        auto st = state_.bias[k];
        double* ob = out_.bias[k].data();
        for (std::size_t i = from; i < to; ++i) ob[i] = st.template step<Checked>(c, i);
        state_.bias[k] = st;
        finishBias(c, ob, from, to);
    }
    auto bb = state_.boll;
    double* ou = out_.bollUpper.data();
    double* om = out_.bollMiddle.data();
    double* ol = out_.bollLower.data();
    for (std::size_t i = from; i < to; ++i) {
        const auto v = bb.template push<Checked>(c, i);
        ou[i] = v.upper;
        om[i] = v.middle;
        ol[i] = v.lower;
    }
    state_.boll = bb;
}

template <bool Checked>
void IndicatorSet::advanceRanges(std::size_t from, std::size_t to) {
    const double* h = in_.high.data();
    const double* l = in_.low.data();
    const double* c = in_.close.data();
    {
        state_.kdj.prepare(to);
        auto kd = std::move(state_.kdj);
        auto at = state_.atr;
        double* ok = out_.k.data();
        double* od = out_.d.data();
        double* oj = out_.j.data();
        double* oa = out_.atr.data();
        for (std::size_t i = from; i < to; ++i) {
            const auto v = kd.template push<Checked>(h, l, c, i);
            ok[i] = v.k;
            od[i] = v.d;
            oj[i] = v.j;
            oa[i] = at.template push<Checked>(h[i], l[i], c[i]);
        }
        state_.kdj = std::move(kd);
        state_.atr = at;
    }
    {
        state_.wr.prepare(to);
        auto wr = std::move(state_.wr);
        auto sr = state_.sar;
        double* ow = out_.wr.data();
        double* os = out_.sar.data();
        std::uint8_t* orise = out_.sarRising.data();
        double* olow = scratch_.data();
        for (std::size_t i = from; i < to; ++i) {
            const auto p = wr.template step<Checked>(h, l, i);
            ow[i] = p.high;
            olow[i] = p.low;
            const auto s = sr.template push<Checked>(h[i], l[i]);
            os[i] = s.value;
            orise[i] = s.rising ? 1 : 0;
        }
        state_.wr = std::move(wr);
        state_.sar = sr;
        finishColumns(from, to, [&](std::size_t i, auto tag) {
            using T = decltype(tag);
            put(ow, i, detail::WilliamsRState::finish(at<T>(ow, i), at<T>(olow, i), at<T>(c, i)));
        });
    }
}

template <bool Checked>
void IndicatorSet::advanceTypicalAndAverage(std::size_t from, std::size_t to) {
    const double* tp = in_.typical.data();
    {
        auto cc = state_.cci;
        double* om = out_.cci.data();
        double* odev = scratch_.data();
        for (std::size_t i = from; i < to; ++i) {
            const auto p = cc.template step<Checked>(tp, i);
            om[i] = p.mean;
            odev[i] = p.deviation;
        }
        state_.cci = cc;
        finishColumns(from, to, [&](std::size_t i, auto tag) {
            using T = decltype(tag);
            put(om, i, detail::CciState::finish(at<T>(tp, i), at<T>(om, i), at<T>(odev, i)));
        });
    }
    {
        auto av = state_.avg;
        const double* c = in_.close.data();
        const double* vol = in_.volume.data();
        const std::uint8_t* counted = in_.inAverage.data();
        double* oa = out_.avg.data();
        for (std::size_t i = from; i < to; ++i) oa[i] = av.push(c[i], vol[i], counted[i] != 0);
        state_.avg = av;
    }
}

// While every input so far is finite (the normal case) the pushes can skip their tests.
void IndicatorSet::advance(std::size_t from) {
    const std::size_t to = size();
    if (allFinite_) {
        advanceCloseRecursions<false>(from, to);
        advanceCloseWindows<false>(from, to);
        advanceRanges<false>(from, to);
        advanceTypicalAndAverage<false>(from, to);
    } else {
        advanceCloseRecursions<true>(from, to);
        advanceCloseWindows<true>(from, to);
        advanceRanges<true>(from, to);
        advanceTypicalAndAverage<true>(from, to);
    }
}

}  // namespace vt
