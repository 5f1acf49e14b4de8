#pragma once
// Technical indicators over price series. Every result has the input's length and holds NaN
// where the indicator is not defined; the value at a position depends only on positions up
// to it, so appending data never changes earlier values.

#include "kline/engine/indicator_state.h"
#include "kline/model/indicator_params.h"

#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace vt {

class IndicatorSet;

using Series = std::vector<double>;

namespace detail {

// One column of the set: a stretch of the set's single store. Indexing is unchecked, as with
// a vector.
template <class T>
class ColumnView {
public:
    using value_type = T;
    const T* data() const { return p_; }
    T* data() { return p_; }
    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    const T& operator[](std::size_t i) const { return p_[i]; }
    T& operator[](std::size_t i) { return p_[i]; }
    const T* begin() const { return p_; }
    const T* end() const { return p_ + n_; }
    T* begin() { return p_; }
    T* end() { return p_ + n_; }
    const T& back() const { return p_[n_ - 1]; }

private:
    friend class vt::IndicatorSet;
    T* p_ = nullptr;
    std::size_t n_ = 0;
};

}  // namespace detail

// One value per chart position.
using Column = detail::ColumnView<double>;

struct BollSeries {
    Series lower, middle, upper;
};

struct MacdSeries {
    Series dea, dif, hist;
};

struct KdjSeries {
    Series d, j, k;
};

struct SarPoint {
    bool rising = true;
    double value = detail::kNaN;
};

Series movingAverage(const Series& values, int n);
Series exponentialMovingAverage(const Series& values, int n);
BollSeries boll(const Series& values, int n, double k = 2);
MacdSeries macd(const Series& values, int fast, int slow, int signal);
KdjSeries kdj(const Series& highs, const Series& lows, const Series& closes, int n);
Series rsi(const Series& values, int n);
std::vector<SarPoint> parabolicSar(const Series& highs, const Series& lows);
Series trueRange(const Series& highs, const Series& lows, const Series& closes);
Series atr(const Series& highs, const Series& lows, const Series& closes, int n);
Series cci(const Series& highs, const Series& lows, const Series& closes, int n);
Series bias(const Series& values, int n);
Series williamsR(const Series& highs, const Series& lows, const Series& closes, int n);
// Running volume-weighted average of the closes from `start` on.
Series averagePrice(const Series& closes, const Series& volumes, int start);

// Every indicator the chart offers, kept up to date one position at a time.
//
// A full computation runs the same per-position steps from the first position, so appending
// and recomputing agree exactly. A checkpoint lets the last position be replaced (a week or
// month row that is still growing) without touching the ones before it.
class IndicatorSet {
public:
    struct Outputs {
        std::array<Column, 3> ma, ema, bias;
        Column bollUpper, bollMiddle, bollLower;
        Column dif, dea, hist;
        Column k, d, j;
        std::array<Column, 2> rsi;
        Column sar;
        detail::ColumnView<std::uint8_t> sarRising;
        Column atr, cci, wr, avg;
    };

    explicit IndicatorSet(const VtIndicatorParams& params = VtIndicatorParams::defaults());
    IndicatorSet(const IndicatorSet& other);
    IndicatorSet(IndicatorSet&& other) noexcept;
    IndicatorSet& operator=(const IndicatorSet& other);
    IndicatorSet& operator=(IndicatorSet&& other) noexcept;
    ~IndicatorSet() = default;

    const VtIndicatorParams& params() const { return params_; }
    // Drops every position; the given parameters apply from the next push.
    void clear(const VtIndicatorParams& params);
    void clear() { clear(params_); }

    // Appends one position. `inAverage` is true from the first position that belongs to the
    // game on (the average price starts there).
    void push(double high, double low, double close, double volume, bool inAverage);

    // Replaces everything with whole series; the average price starts at `averageStart`.
    void compute(const Series& highs, const Series& lows, const Series& closes, const Series& volumes,
                 int averageStart);

    // Remembers the state as it is now (before the next push)…
    void checkpoint();
    // …and goes back to it, dropping every position pushed since.
    void rollback();
    bool hasCheckpoint() const { return hasCheckpoint_; }
    std::size_t checkpointSize() const { return checkpointSize_; }

    std::size_t size() const { return size_; }
    const Outputs& out() const { return out_; }

private:
    struct Inputs {
        Column high, low, close, volume, typical;
        detail::ColumnView<std::uint8_t> inAverage;
    };

    struct State {
        std::array<detail::MaState, 3> ma;
        detail::EmaT<detail::simd::V2> emaPair;  // the first two periods
        detail::EmaState ema;                    // the third
        std::array<detail::BiasState, 3> bias;
        detail::BollState boll;
        detail::MacdState macd;
        detail::KdjState kdj;
        detail::RsiT<detail::simd::V2> rsi;
        detail::SarState sar;
        detail::AtrState atr;
        detail::CciState cci;
        detail::WilliamsRState wr;
        detail::AveragePriceState avg;
    };

    static State makeState(const VtIndicatorParams& p);
    void resize(std::size_t size);
    // Every column lives in one allocation, each starting on its own cache-set offset, so a
    // long history takes few pages (huge ones when the system allows) and the columns a pass
    // walks together do not evict one another.
    static constexpr std::size_t kDoubleColumns = 31;
    static constexpr std::size_t kByteColumns = 2;
    template <class Self>
    static auto doubleColumnsOf(Self& self);
    template <class Self>
    static auto byteColumnsOf(Self& self);
    void reserveStore(std::size_t capacity);
    // Points every column at its stretch of the store and gives it the current size.
    void bindColumns();
    struct FreeStore {
        void operator()(void* p) const;
    };
    // Long series go in blocks, so that the columns a block touches stay in cache across the
    // passes; the states simply carry on from one block to the next.
    static constexpr std::size_t kBlock = 512;
    // Brings every series from position `from` up to `to`.
    void advanceBlock(std::size_t from, std::size_t to);
    template <bool Checked>
    void advanceCloseRecursions(std::size_t from, std::size_t to);
    template <bool Checked>
    void advanceCloseWindows(std::size_t from, std::size_t to);
    template <bool Checked>
    void advanceRanges(std::size_t from, std::size_t to);
    template <bool Checked>
    void advanceTypicalAndAverage(std::size_t from, std::size_t to);
    std::size_t firstNonFinite(std::size_t from, std::size_t to) const;

    VtIndicatorParams params_;
    Inputs in_;
    // While every input is finite (the normal case) the pushes may skip their tests.
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t firstNonFinite_ = kNone;
    State state_;
    State saved_;
    bool hasCheckpoint_ = false;
    std::size_t checkpointSize_ = 0;
    Outputs out_;
    Column scratch_;  // intermediate values between a pass and its finishing formula
    std::unique_ptr<void, FreeStore> store_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

}  // namespace vt
