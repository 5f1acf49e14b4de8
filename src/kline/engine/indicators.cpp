/*
 * Computes technical indicators from price and volume series, either one at a time over whole
 * series or all together in a set that can grow. The free functions each create a rolling state,
 * feed it the positions in ascending order with the checked push and collect the results.
 * IndicatorSet keeps its inputs, outputs and one scratch column in a single allocation, with
 * column objects pointing into it. Both push and compute write inputs first, update the first
 * non-finite position, then call advanceBlock, which resumes every state where the previous block
 * ended. The checkpoint saves states and a length, so rollback can drop later positions without
 * recomputing.
 */
#include "kline/engine/indicators.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vt {

using detail::kNaN;

namespace {

// Inputs of unequal length read as missing past their end.
Series padded(const Series& s, std::size_t n) {
    // The NaN fill supplies the tail and the min cuts a longer input: with n = 5, three values
    // give those three and two NaN, while eight values give the first five.
    Series out(n, kNaN);
    std::copy_n(s.begin(), std::min(n, s.size()), out.begin());
    return out;
}

// For states that look back over a window: they get the whole array plus an index, so the
// positions must come in ascending order. The state is taken by value, which leaves the caller's
// copy untouched.
template <class StateT>
Series runOnSeries(const Series& values, StateT state) {
    Series out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) out[i] = state.template push<true>(values.data(), i);
    return out;
}

// For recursions that carry their whole past in the state, so the newest value is enough. Like
// runOnSeries it uses push<true>, the variant that keeps the tests for missing values.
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
    // The period goes in as a list because the two-lane form of this state, used in makeState,
    // takes two periods at once.
    return runOnValues(values, detail::EmaState({n}));
}

BollSeries boll(const Series& values, int n, double k) {
    const std::size_t len = values.size();
    BollSeries out{Series(len), Series(len), Series(len)};
    detail::BollState state(n, k);
    for (std::size_t i = 0; i < len; ++i) {
        const auto b = state.template push<true>(values.data(), i);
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

// The closes set the output length. Highs and lows are padded to it first because the state
// indexes their raw pointers up to len - 1 and would otherwise read past a shorter input.
KdjSeries kdj(const Series& highs, const Series& lows, const Series& closes, int n) {
    const std::size_t len = closes.size();
    const Series h = padded(highs, len);
    const Series l = padded(lows, len);
    KdjSeries out{Series(len), Series(len), Series(len)};
    detail::KdjState state(n);
    // Has to come before the first push and takes the end of the range that will be pushed;
    // advanceRanges does the same with the end of its block.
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
    return runOnValues(values, detail::RsiState({n}));
}

// Here the highs set the length, as closes play no part; only the lows need padding.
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
    // The window runs over typical prices, so the whole column is built before the state sees its
    // first position.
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
        // A missing volume reads as 0 here, unlike a missing price, which reads as NaN.
        const double v = i < volumes.size() ? volumes[i] : 0;
        // The index is cast to a signed type so that a negative start counts every position.
        // Compared as unsigned, -1 would become a huge number and no position would count.
        out[i] = state.push(closes[i], v, static_cast<long long>(i) >= start);
    }
    return out;
}

// ---- IndicatorSet -------------------------------------------------------------------------

IndicatorSet::IndicatorSet(const VtIndicatorParams& params)
    : params_(params), state_(makeState(params)) {}

// Every column of a set, in store order.
template <class Self>
auto IndicatorSet::doubleColumnsOf(Self& self) {
    // Self is deduced as const or non-const, so one list serves both the source and the
    // destination of a copy.
    auto& in = self.in_;
    auto& out = self.out_;
    // The place in this list is the column's slot in the store: bindColumns puts entry k at k
    // strides from the base. Copying and growing pair columns by the same index, so every user of
    // the layout must go through this list.
    std::array all{&in.high,        &in.low,         &in.close,       &in.volume,  &in.typical,
                   &out.ma[0],      &out.ma[1],      &out.ma[2],      &out.ema[0], &out.ema[1],
                   &out.ema[2],     &out.bias[0],    &out.bias[1],    &out.bias[2], &out.bollUpper,
                   &out.bollMiddle, &out.bollLower,  &out.dif,        &out.dea,    &out.hist,
                   &out.k,          &out.d,          &out.j,          &out.rsi[0], &out.rsi[1],
                   &out.sar,        &out.atr,        &out.cci,        &out.wr,     &out.avg,
                   &self.scratch_};
    // The constant sizes the allocation, so a column added to the list without raising it must
    // fail to compile rather than be bound beyond the block.
    static_assert(std::tuple_size_v<decltype(all)> == kDoubleColumns);
    return all;
}

template <class Self>
auto IndicatorSet::byteColumnsOf(Self& self) {
    std::array all{&self.in_.inAverage, &self.out_.sarRising};
    static_assert(std::tuple_size_v<decltype(all)> == kByteColumns);
    return all;
}

IndicatorSet::IndicatorSet(const IndicatorSet& other)
    : params_(other.params_),
      firstNonFinite_(other.firstNonFinite_),
      state_(other.state_),
      saved_(other.saved_),
      hasCheckpoint_(other.hasCheckpoint_),
      checkpointSize_(other.checkpointSize_) {
    // Reserved before size_ is set, because reserveStore copies size_ old positions and there are
    // none to copy yet. It asks for the other set's size, not its capacity, so spare room is not
    // duplicated.
    reserveStore(other.size_);
    size_ = other.size_;
    // Binds again because the columns took their length from size_ before it was assigned.
    bindColumns();
    const auto src = doubleColumnsOf(other);
    const auto dst = doubleColumnsOf(*this);
    for (std::size_t k = 0; k < kDoubleColumns; ++k) std::copy_n(src[k]->data(), size_, dst[k]->data());
    const auto srcBytes = byteColumnsOf(other);
    const auto dstBytes = byteColumnsOf(*this);
    for (std::size_t k = 0; k < kByteColumns; ++k) std::copy_n(srcBytes[k]->data(), size_, dstBytes[k]->data());
}

// Starts from a default set so that the move assignment has valid members to replace.
IndicatorSet::IndicatorSet(IndicatorSet&& other) noexcept : IndicatorSet() { *this = std::move(other); }

IndicatorSet& IndicatorSet::operator=(const IndicatorSet& other) {
    // The full copy is built in a temporary first; if its allocation throws, this set is still
    // unchanged.
    if (this != &other) *this = IndicatorSet(other);
    return *this;
}

IndicatorSet& IndicatorSet::operator=(IndicatorSet&& other) noexcept {
    // Without this test the other.clear() below would empty the very object being assigned.
    if (this == &other) return *this;
    params_ = other.params_;
    firstNonFinite_ = other.firstNonFinite_;
    state_ = std::move(other.state_);
    saved_ = std::move(other.saved_);
    hasCheckpoint_ = other.hasCheckpoint_;
    checkpointSize_ = other.checkpointSize_;
    store_ = std::move(other.store_);
    capacity_ = std::exchange(other.capacity_, 0);
    size_ = std::exchange(other.size_, 0);
    // Columns hold raw pointers, which do not follow the store by themselves. This set's columns
    // are pointed at the block it took over, then the other's are set to null since its store is
    // gone, and clear() gives it fresh states in place of the moved-from ones.
    bindColumns();
    other.bindColumns();
    other.clear();
    return *this;
}

// The store comes from std::aligned_alloc, which must be paired with std::free and not with
// delete.
void IndicatorSet::FreeStore::operator()(void* p) const { std::free(p); }

namespace {

// Multiples stay as they are and other values go up: roundUp(513, 512) is 1024, roundUp(512, 512)
// is 512 and roundUp(0, 512) is 0.
constexpr std::size_t roundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// Doubles between the starts of two columns: whole pages plus one cache line, so that
// column k starts k lines into a page and columns walked side by side fall in different sets.
std::size_t doubleStride(std::size_t capacity) { return roundUp(capacity, 512) + 8; }
// The byte columns are spaced by whole cache lines plus one more: capacity 1000 rounds to 1024 and
// gives a stride of 1088 bytes.
std::size_t byteStride(std::size_t capacity) { return roundUp(capacity, 64) + 64; }

// 2 shifted left by 20 is 2,097,152 bytes, or 2 MiB.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

// Derives every column's pointer and length from store_, capacity_ and size_. It must run after
// the store or the capacity changes, since the strides depend on the capacity; a change of size
// alone needs only the new lengths, as in resize.
void IndicatorSet::bindColumns() {
    auto* base = static_cast<std::byte*>(store_.get());
    // Capacity 1000 gives 1024 + 8 = 1032 doubles, or 8256 bytes: two 4096-byte pages and one
    // 64-byte line.
    const std::size_t sd = doubleStride(capacity_);
    const std::size_t sb = byteStride(capacity_);
    std::size_t k = 0;
    for (Column* c : doubleColumnsOf(*this)) {
        c->p_ = base ? reinterpret_cast<double*>(base) + k * sd : nullptr;
        c->n_ = size_;
        ++k;
    }
    // The byte columns follow the last double column. With no store the pointers stay null instead
    // of being computed from a null base.
    std::byte* bytes = base ? base + kDoubleColumns * sd * sizeof(double) : nullptr;
    k = 0;
    for (auto* c : byteColumnsOf(*this)) {
        c->p_ = bytes ? reinterpret_cast<std::uint8_t*>(bytes + k * sb) : nullptr;
        c->n_ = size_;
        ++k;
    }
}

// Grows the store and carries the current positions over; it does not shrink. Memory past size_ is
// left uninitialised, so whoever extends the size has to write the new positions before reading
// them.
void IndicatorSet::reserveStore(std::size_t capacity) {
    if (capacity <= capacity_) return;
    const std::size_t bytes =
        kDoubleColumns * doubleStride(capacity) * sizeof(double) + kByteColumns * byteStride(capacity);
    // Long histories go on huge pages where the system offers them: dozens of columns walked
    // side by side otherwise cost a page-table walk per column every few hundred positions.
    const bool huge = bytes >= 2 * kHugePage;
    // Two huge pages, 4,194,304 bytes, are the threshold. Capacity 16384 needs 4,098,112 bytes and
    // keeps 64-byte alignment; 16385 crosses a stride step, needs 4,225,216 and is aligned to a
    // huge page.
    const std::size_t align = huge ? kHugePage : 64;
    // The size is rounded up because aligned_alloc expects a multiple of the alignment.
    void* p = std::aligned_alloc(align, roundUp(bytes, align));
    if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // This is a hint to the kernel: if it is refused the block still works on ordinary pages, so
    // the result is not looked at.
    if (huge) ::madvise(p, roundUp(bytes, align), MADV_HUGEPAGE);
#endif
    std::unique_ptr<void, FreeStore> fresh(p);
    const auto oldDoubles = doubleColumnsOf(*this);
    const auto oldBytes = byteColumnsOf(*this);
    // The old addresses are saved as raw pointers because oldDoubles and oldBytes point at the
    // column objects, which bindColumns is about to redirect. After that call,
    // oldDoubles[k]->data() is the destination in the new block.
    std::array<const double*, kDoubleColumns> fromD{};
    std::array<const std::uint8_t*, kByteColumns> fromB{};
    for (std::size_t k = 0; k < kDoubleColumns; ++k) fromD[k] = oldDoubles[k]->data();
    for (std::size_t k = 0; k < kByteColumns; ++k) fromB[k] = oldBytes[k]->data();
    const std::size_t keep = size_;
    // After the swap fresh owns the old block, which keeps the copy sources alive until the
    // function returns and then frees them.
    std::swap(store_, fresh);
    capacity_ = capacity;
    bindColumns();
    // A set that had no store yet has null sources, and there is nothing to copy.
    if (keep > 0) {
        for (std::size_t k = 0; k < kDoubleColumns; ++k) std::copy_n(fromD[k], keep, oldDoubles[k]->data());
        for (std::size_t k = 0; k < kByteColumns; ++k) std::copy_n(fromB[k], keep, oldBytes[k]->data());
    }
}

IndicatorSet::State IndicatorSet::makeState(const VtIndicatorParams& p) {
    State s;
    for (int i = 0; i < 3; ++i) {
        s.ma[i] = detail::MaState(p.ma[i]);
        s.bias[i] = detail::BiasState(p.bias[i]);
    }
    // The first two periods share one two-lane state and the third runs as a scalar.
    // advanceCloseRecursions depends on this split when it writes lanes 0 and 1 to columns 0 and
    // 1; the RSI pair below works the same way.
    s.emaPair = detail::EmaT<detail::simd::V2>({p.ema[0], p.ema[1]});
    s.ema = detail::EmaState({p.ema[2]});
    // The band width is fixed at 2 here, while the free function boll takes it as an argument.
    s.boll = detail::BollState(p.boll, 2);
    s.macd = detail::MacdState(p.macd[0], p.macd[1], p.macd[2]);
    s.kdj = detail::KdjState(p.kdj);
    s.rsi = detail::RsiT<detail::simd::V2>({p.rsi[0], p.rsi[1]});
    s.atr = detail::AtrState(p.atr);
    s.cci = detail::CciState(p.cci);
    s.wr = detail::WilliamsRState(p.wr);
    return s;
}

// Drops all positions, the checkpoint and the memory of bad input, and starts new states. The
// store and its capacity stay, so the next run can reuse the allocation.
void IndicatorSet::clear(const VtIndicatorParams& params) {
    params_ = params;
    state_ = makeState(params);
    hasCheckpoint_ = false;
    checkpointSize_ = 0;
    firstNonFinite_ = kNone;
    resize(0);
}

void IndicatorSet::resize(std::size_t size) {
    // Growing a position at a time doubles the store, so appends stay O(1) on average.
    if (size > capacity_) reserveStore(std::max({size, 2 * capacity_, std::size_t{256}}));
    size_ = size;
    for (Column* c : doubleColumnsOf(*this)) c->n_ = size;
    for (auto* c : byteColumnsOf(*this)) c->n_ = size;
}

// Appends one position by running the block passes over a range of length one, so it goes through
// the same code as compute.
void IndicatorSet::push(double high, double low, double close, double volume, bool inAverage) {
    const std::size_t i = size();
    resize(i + 1);
    in_.high[i] = high;
    in_.low[i] = low;
    in_.close[i] = close;
    in_.volume[i] = volume;
    in_.typical[i] = detail::CciState::typical(high, low, close);
    in_.inAverage[i] = inAverage ? 1 : 0;
    // Must be settled before advanceBlock, which picks its variant from it. Only the first bad
    // position is kept, because rollback needs to know whether any remains before the cut. The
    // volume is not part of this test.
    if (!detail::finite(in_.typical[i]) && firstNonFinite_ == kNone) firstNonFinite_ = i;
    advanceBlock(i, i + 1);
}

void IndicatorSet::compute(const Series& highs, const Series& lows, const Series& closes,
                           const Series& volumes, int averageStart) {
    clear();
    const std::size_t n = closes.size();
    resize(n);
    // Clamping as signed values turns -3 into 0, so every position counts, and turns anything
    // above n into n, so none does. The result is then fit for the unsigned comparison below.
    const std::size_t start = std::clamp<long long>(averageStart, 0, static_cast<long long>(n));
    // The inputs are copied block by block right before the passes that read them, so a long
    // history goes through the cache once and not once more for the copies.
    const auto fill = [](const Series& from, Column& to, std::size_t a, std::size_t b) {
        // m is where the available input ends within the block: for a = 100, b = 200 and 150
        // values, 100 to 149 are copied and 150 to 199 become NaN.
        const std::size_t m = std::clamp(from.size(), a, b);
        std::copy(from.begin() + static_cast<std::ptrdiff_t>(a), from.begin() + static_cast<std::ptrdiff_t>(m),
                  to.begin() + static_cast<std::ptrdiff_t>(a));
        std::fill(to.begin() + static_cast<std::ptrdiff_t>(m), to.begin() + static_cast<std::ptrdiff_t>(b), kNaN);
    };
    // The states live in state_ between blocks, so each block continues the previous one and its
    // windows may reach back into earlier blocks. That is why blocks must run in ascending order.
    for (std::size_t a = 0; a < n; a += kBlock) {
        const std::size_t b = std::min(n, a + kBlock);
        fill(highs, in_.high, a, b);
        fill(lows, in_.low, a, b);
        fill(closes, in_.close, a, b);
        fill(volumes, in_.volume, a, b);
        const double* h = in_.high.data();
        const double* l = in_.low.data();
        const double* c = in_.close.data();
        double* tp = in_.typical.data();
        for (std::size_t i = a; i < b; ++i) tp[i] = detail::CciState::typical(h[i], l[i], c[i]);
        std::uint8_t* counted = in_.inAverage.data();
        for (std::size_t i = a; i < b; ++i) counted[i] = i >= start ? 1 : 0;
        // Once a bad position is found it is kept, and this block and all later ones take the
        // checked path, even if their own values are finite.
        if (firstNonFinite_ == kNone) firstNonFinite_ = firstNonFinite(a, b);
        advanceBlock(a, b);
    }
}

// The typical price is non-finite exactly when the high, the low or the close is (or when
// their sum overflows, which deserves the careful path as well).
std::size_t IndicatorSet::firstNonFinite(std::size_t from, std::size_t n) const {
    // x · 0 is 0 for every finite x and NaN otherwise: a cheap test of a whole stretch first.
    double a = 0, b = 0;
    // Two accumulators keep two independent addition chains that the processor can overlap.
    const double* tp = in_.typical.data();
    std::size_t i = from;
    for (; i + 2 <= n; i += 2) {
        a += tp[i] * 0.0;
        b += tp[i + 1] * 0.0;
    }
    if (i < n) a += tp[i] * 0.0;
    // A NaN in either sum makes this comparison false. Negative prices give -0, which still equals
    // 0. For {10, infinity} b becomes NaN, and the scan below returns the second position. The
    // test relies on IEEE NaN rules and would break under compiler options that assume finite
    // math.
    if (a + b == 0) return kNone;
    for (i = from; i < n; ++i) {
        if (!detail::finite(tp[i])) return i;
    }
    return kNone;
}

// Saves the states but no columns: later blocks write only at their own positions, so everything
// before the saved size stays valid. A new checkpoint replaces the old one.
void IndicatorSet::checkpoint() {
    saved_ = state_;
    checkpointSize_ = size();
    hasCheckpoint_ = true;
}

// Without a checkpoint this does nothing. The saved states are copied, not moved, so the same
// checkpoint can be returned to repeatedly. With a checkpoint at 100 and two pushes after it,
// rollback goes from 102 to 100 and the next push rewrites position 100.
void IndicatorSet::rollback() {
    if (!hasCheckpoint_) return;
    state_ = saved_;
    resize(checkpointSize_);
    // A bad value at or after the cut no longer exists, so the unchecked path may resume; one
    // before the cut is still in the history and must stay recorded.
    if (firstNonFinite_ >= checkpointSize_) firstNonFinite_ = kNone;
}

// Independent recursions share a loop so that their dependency chains overlap; the states
// live in locals meanwhile, where the compiler can keep them in registers.
template <bool Checked>
void IndicatorSet::advanceCloseRecursions(std::size_t from, std::size_t to) {
    auto ep = state_.emaPair;
    auto e2 = state_.ema;
    auto m = state_.macd;
    auto r = state_.rsi;
    const double* c = in_.close.data();
    double* oe0 = out_.ema[0].data();
    double* oe1 = out_.ema[1].data();
    double* oe2 = out_.ema[2].data();
    double* odif = out_.dif.data();
    double* odea = out_.dea.data();
    double* ohist = out_.hist.data();
    double* or0 = out_.rsi[0].data();
    double* or1 = out_.rsi[1].data();
    std::size_t i = from;
    // Full pushes until every recursion is seeded (a few dozen positions at most), then
    // the recursions alone: the same arithmetic without the tests.
    for (; i < to && (Checked || !(ep.steady() && e2.steady() && m.steady() && r.steady())); ++i) {
        // With Checked set, this loop runs through the whole range. Otherwise it ends as soon as
        // all four states report steady, since a single unseeded one still needs its full push.
        const double x = c[i];
        const auto e = ep.template push<Checked>(x);
        oe0[i] = e[0];
        oe1[i] = e[1];
        oe2[i] = e2.template push<Checked>(x);
        const auto v = m.template push<Checked>(x);
        odif[i] = v.dif;
        odea[i] = v.dea;
        ohist[i] = v.hist;
        const auto rs = r.template push<Checked>(x);
        or0[i] = rs[0];
        or1[i] = rs[1];
    }
    // Has work left only in the unchecked variant, and continues at the position where the first
    // loop stopped.
    for (; i < to; ++i) {
        const double x = c[i];
        const auto e = ep.pushSteady(x);
        oe0[i] = e[0];
        oe1[i] = e[1];
        oe2[i] = e2.pushSteady(x);
        const auto v = m.pushSteady(x);
        odif[i] = v.dif;
        odea[i] = v.dea;
        ohist[i] = v.hist;
        const auto rs = r.pushSteady(x);
        or0[i] = rs[0];
        or1[i] = rs[1];
    }
    // The locals have to be written back, or the next block would resume from the states as they
    // were before this one.
    state_.emaPair = ep;
    state_.ema = e2;
    state_.macd = m;
    state_.rsi = r;
}

namespace {

// Applies a finishing formula to positions from … to − 1, two at a time: the divisions
// there depend on nothing that runs around the loop.
template <class F>
void finishColumns(std::size_t from, std::size_t to, F&& f) {
    // The second argument carries only a type: V2 means positions i and i + 1, double means i
    // alone. From 3 to 8 the calls are pairs at 3 and 5, then a single one at 7.
    std::size_t i = from;
    for (; i + 2 <= to; i += 2) f(i, detail::simd::V2{});
    if (i < to) f(i, 0.0);
}

// Together with put, lets one lambda body serve both widths: T decides whether one double or two
// adjacent ones are read.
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
    // Three pairs of means: {ma0, ma1}, {ma2, bias0}, {bias1, bias2}. Biases keep their mean
    // and are finished afterwards.
    const auto pair = [&](auto& stateA, auto& stateB, double* outA, double* outB) {
        using A = std::decay_t<decltype(stateA)>;
        using B = std::decay_t<decltype(stateB)>;
        // Works on copies, stored back at the end, so the loop does not have to go through state_.
        auto a = stateA;
        auto b = stateB;
        const int na = a.window().length(), nb = b.window().length();
        std::size_t i = from;
        // The paired path needs two positive lengths and finite input; any other case uses single
        // pushes for the whole range.
        if (!Checked && na > 0 && nb > 0) {
            // Single pushes until both windows have filled once, then the pair.
            const std::size_t warm = std::min(to, static_cast<std::size_t>(std::max(na, nb)));
            for (; i < warm; ++i) {
                outA[i] = a.template push<false>(c, i);
                outB[i] = b.template push<false>(c, i);
            }
            if (i < to) {
                // The flags tell which side belongs to a BiasState: neither for the first pair,
                // the second side for {ma2, bias0} and both for {bias1, bias2}.
                detail::runMeanPair<std::is_same_v<A, detail::BiasState>, std::is_same_v<B, detail::BiasState>>(
                    a.window(), b.window(), c, i, to, outA, outB);
            }
        } else {
            for (; i < to; ++i) {
                outA[i] = a.template push<Checked>(c, i);
                outB[i] = b.template push<Checked>(c, i);
            }
        }
        stateA = a;
        stateB = b;
    };
    // Moving averages and the biases' averages, two windows at a time.
    pair(state_.ma[0], state_.ma[1], out_.ma[0].data(), out_.ma[1].data());
    pair(state_.ma[2], state_.bias[0], out_.ma[2].data(), out_.bias[0].data());
    pair(state_.bias[1], state_.bias[2], out_.bias[1].data(), out_.bias[2].data());
    // Bollinger: mean and variance along the series, the square root and bands after.
    auto bb = state_.boll;
    double* ou = out_.bollUpper.data();
    double* om = out_.bollMiddle.data();
    double* ol = out_.bollLower.data();
    // The scratch column holds the variance until the bands are finished. Later passes reuse the
    // same column for other intermediates, so its contents must be consumed before this function
    // returns.
    double* ovar = scratch_.data();
    {
        std::size_t i = from;
        // Negative lengths become 0 before the cast, which would otherwise turn them into huge
        // unsigned values.
        const std::size_t warm = static_cast<std::size_t>(std::max(bb.length(), 0));
        // A length of zero or less has no steady phase, so such a window stays in this loop to the
        // end. The step returns the mean and leaves the variance in the scratch column.
        for (; i < to && (Checked || bb.length() <= 0 || i < warm); ++i) om[i] = bb.template step<Checked>(c, i, ovar[i]);
        if (i < to) {
            bb.runSteady(c, i, to, [&](std::size_t p, double mean, double variance) {
                om[p] = mean;
                ovar[p] = variance;
            });
        }
    }
    state_.boll = bb;
    const double k = bb.width();
    finishColumns(from, to, [&](std::size_t i, auto tag) {
        using T = decltype(tag);
        if constexpr (std::is_same_v<T, double>) {
            const auto v = detail::BollState::finish(om[i], ovar[i], k);
            ou[i] = v.upper;
            ol[i] = v.lower;
        } else {
            namespace simd = detail::simd;
            // Both lanes at once: with a mean of 10, a variance of 4 and a width of 2, the
            // deviation is 2 and the bands are 6 and 14.
            const simd::V2 m = simd::load(om + i);
            const simd::V2 sd = simd::sqrt(simd::load(ovar + i));
            simd::store(ol + i, m - simd::splat(k) * sd);
            simd::store(ou + i, m + simd::splat(k) * sd);
        }
    });
}

template <bool Checked>
void IndicatorSet::advanceRanges(std::size_t from, std::size_t to) {
    const double* h = in_.high.data();
    const double* l = in_.low.data();
    const double* c = in_.close.data();
    {
        // KDJ and SAR: two long dependency chains that overlap well in one loop.
        state_.kdj.prepare(to);
        // Moved out rather than copied like the SAR state, so state_.kdj must not be used until it
        // is moved back after the loops.
        auto kd = std::move(state_.kdj);
        auto sr = state_.sar;
        double* ok = out_.k.data();
        double* od = out_.d.data();
        double* oj = out_.j.data();
        double* os = out_.sar.data();
        std::uint8_t* orise = out_.sarRising.data();
        // Full pushes through the warm-ups, then the same steps without their tests.
        const std::size_t warm = static_cast<std::size_t>(std::max(kd.length(), 1)) - 1;
        std::size_t i = from;
        for (; i < to && (Checked || kd.length() <= 0 || i < warm || !sr.steady()); ++i) {
            const auto v = kd.template push<Checked>(h, l, c, i);
            ok[i] = v.k;
            od[i] = v.d;
            oj[i] = v.j;
            const auto s = sr.template push<Checked>(h[i], l[i]);
            os[i] = s.value;
            orise[i] = s.rising ? 1 : 0;
        }
        // Runs once the window is full and the SAR state is steady as well, since both share the
        // loop and the later one decides.
        for (; i < to; ++i) {
            const auto v = kd.pushSteady(h, l, c, i);
            ok[i] = v.k;
            od[i] = v.d;
            oj[i] = v.j;
            const auto s = sr.pushSteady(h[i], l[i]);
            os[i] = s.value;
            orise[i] = s.rising ? 1 : 0;
        }
        state_.kdj = std::move(kd);
        state_.sar = sr;
    }
    {
        state_.wr.prepare(to);
        auto wr = std::move(state_.wr);
        auto atr = state_.atr;
        // The output column serves as working space: it holds the window's high until the
        // finishing step, with the low in scratch.
        double* ow = out_.wr.data();
        double* oa = out_.atr.data();
        double* olow = scratch_.data();
        const std::size_t warm = static_cast<std::size_t>(std::max(wr.length(), 1)) - 1;
        std::size_t i = from;
        // ATR needs nothing from the window and merely shares the loop, but its seeding can delay
        // the switch to steady steps.
        for (; i < to && (Checked || wr.length() <= 0 || i < warm || !atr.steady()); ++i) {
            const auto p = wr.template step<Checked>(h, l, i);
            ow[i] = p.high;
            olow[i] = p.low;
            oa[i] = atr.template push<Checked>(h[i], l[i], c[i]);
        }
        for (; i < to; ++i) {
            const auto p = wr.stepSteady(h, l, i);
            ow[i] = p.high;
            olow[i] = p.low;
            oa[i] = atr.pushSteady(h[i], l[i], c[i]);
        }
        state_.wr = std::move(wr);
        state_.atr = atr;
        finishColumns(from, to, [&](std::size_t i, auto tag) {
            using T = decltype(tag);
            // Finishing in place works because the stored high is read before the result
            // overwrites it at the same position.
            put(ow, i, detail::WilliamsRState::finish(at<T>(ow, i), at<T>(olow, i), at<T>(c, i)));
        });
    }
}

template <bool Checked>
void IndicatorSet::advanceTypicalAndAverage(std::size_t from, std::size_t to) {
    const double* tp = in_.typical.data();
    {
        // The means run along the series; the deviations are independent per position and
        // go two positions at a time, each lane adding its window in order.
        auto cc = state_.cci;
        // Holds the mean until the last step replaces it with the final value, while scratch holds
        // the mean deviation.
        double* om = out_.cci.data();
        double* odev = scratch_.data();
        {
            std::size_t i = from;
            const std::size_t warm = static_cast<std::size_t>(std::max(cc.length(), 0));
            for (; i < to && (Checked || cc.length() <= 0 || i < warm); ++i) om[i] = cc.template mean<Checked>(tp, i);
            if (i < to) cc.runSteadyMeans(tp, i, to, om);
        }
        state_.cci = cc;
        // At least 1, so that n - 1 below cannot wrap around.
        const std::size_t n = static_cast<std::size_t>(std::max(cc.length(), 1));
        const double inv = cc.inverseLength();
        // The first position in the range with a whole window behind it: for a length of 14 and a
        // range from 0, that is 13.
        std::size_t i = std::max(from, n - 1);
        // In that example positions 0 to 12 are zeroed. The min calls make the fill empty once
        // from is past the warm-up, and stop it at to when the range ends before the window is
        // full.
        std::fill(odev + std::min(from, i), odev + std::min(i, to), 0.0);  // no window yet
        for (; i + 2 <= to; i += 2) {
            const detail::simd::V2 m = detail::simd::load(om + i);
            // Start of the first lane's window. Loading at w + j gives the second lane the next
            // value, so its window is shifted by one: for n = 14 and i = 13 the lanes cover 0 to
            // 13 and 1 to 14.
            const double* w = tp + (i + 1 - n);
            // Unrolled, each lane still adding its window in order.
            namespace simd = detail::simd;
            simd::V2 acc = simd::splat(0);
            std::size_t j = 0;
            // All four steps add to the same accumulator. Floating-point sums depend on their
            // order, so four partial sums could change the last digits.
            for (; j + 4 <= n; j += 4) {
                acc += simd::abs(simd::load(w + j) - m);
                acc += simd::abs(simd::load(w + j + 1) - m);
                acc += simd::abs(simd::load(w + j + 2) - m);
                acc += simd::abs(simd::load(w + j + 3) - m);
            }
            for (; j < n; ++j) acc += simd::abs(simd::load(w + j) - m);
            detail::simd::store(odev + i, acc * detail::simd::splat(inv));
        }
        // Handles the odd last position, which is also the whole range when a single position is
        // pushed after the warm-up.
        if (i < to) odev[i] = detail::CciState::deviationSum(tp + (i + 1 - n), n, om[i]) * inv;
        // Must come before finishColumns, which overwrites the means that this test and the
        // refinement work with.
        for (std::size_t k = from; k < to; ++k) {
            if (detail::CciState::needsRefining(om[k], odev[k])) [[unlikely]] {
                detail::CciState::refine(tp + (k + 1 - n), n, inv, om[k], odev[k]);
            }
        }
        finishColumns(from, to, [&](std::size_t k, auto tag) {
            using T = decltype(tag);
            put(om, k, detail::CciState::finish(at<T>(tp, k), at<T>(om, k), at<T>(odev, k)));
        });
    }
    {
        auto av = state_.avg;
        const double* c = in_.close.data();
        const double* vol = in_.volume.data();
        const std::uint8_t* counted = in_.inAverage.data();
        double* oa = out_.avg.data();
        // Runs strictly one position after another because the state carries over; the stored flag
        // decides whether a position counts towards the average.
        for (std::size_t i = from; i < to; ++i) oa[i] = av.push(c[i], vol[i], counted[i] != 0);
        state_.avg = av;
    }
}

// While every input so far is finite (the normal case) the pushes can skip their tests.
void IndicatorSet::advanceBlock(std::size_t from, std::size_t to) {
    // The test covers the whole history, not just this block, since an earlier bad value can still
    // sit in a window or a recursion. A NaN at position 50 keeps the checked variant in use until
    // a clear, or a rollback to 50 or less.
    if (firstNonFinite_ == kNone) {
        // The passes write separate output columns, but the last three share the scratch column,
        // so they must run one after another.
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
