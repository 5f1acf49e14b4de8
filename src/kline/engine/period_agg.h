#pragma once
// Merging bars into week, month or minute groups.

#include "kline/model/kline_bar.h"
#include "kline/model/vt_period.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace vt {

// First and last source position behind one merged bar.
struct RowSpan {
    int first = 0;
    int last = 0;
    bool operator==(const RowSpan&) const = default;
};

struct AggregateResult {
    std::vector<KlineBar> bars;
    std::vector<RowSpan> spans;
};

// Groups start at the period's flag bits, or every barsPerGroup bars when no bar carries
// them; day and min1 return the bars as they are.
AggregateResult aggregate(const std::vector<KlineBar>& bars, VtPeriod period, bool extraAdditive);

// The same grouping, fed bar by bar as a chart grows: only the last group can still change.
class PeriodAggregator {
public:
    // Without mapRaw, rawToRow stays empty (for one-off merges that only want the rows).
    explicit PeriodAggregator(VtPeriod period = VtPeriod::day, bool extraAdditive = true, bool mapRaw = true);

    // Drops every row.
    void reset(VtPeriod period, bool extraAdditive);

    // Takes the source bars past those already fed; the source is `first` followed by
    // `second` and only ever grows between resets. Returns the first row that is new or
    // changed: rows before it are untouched. When the bars newly bring the period's flag
    // (the grouping rule changes for all of them) every row is rebuilt and 0 returned.
    std::size_t feed(std::span<const KlineBar> first, std::span<const KlineBar> second);

    // Hands over the rows and spans and starts afresh (same period).
    AggregateResult release();

    bool merges() const { return merges_; }
    std::size_t fed() const { return fed_; }
    const std::vector<KlineBar>& rows() const { return rows_; }
    const std::vector<RowSpan>& spans() const { return spans_; }
    const std::vector<int>& rawToRow() const { return rawToRow_; }

    // The running values of the row that bars are still joining.
    struct OpenRow {
        double high = 0, low = 0, volume = 0, amount = 0;
        double extra = 0;
        bool hasExtra = false;
        std::size_t first = 0, last = 0;
        bool stored = false;  // rows_ already ends with it
    };

private:
    enum class GroupRule { byFlag, byCount, byDay };
    template <GroupRule Rule>
    void mergeRange(std::span<const KlineBar> first, std::span<const KlineBar> second, std::size_t total,
                    OpenRow& open, std::size_t phaseIn, std::size_t& phaseOut);

    VtPeriod period_ = VtPeriod::day;
    bool additive_ = true;
    bool merges_ = false;
    bool mapRaw_ = true;
    bool minutes_ = false;
    int flag_ = 0;      // the group bit that decides starts when any bar carries it
    int perGroup_ = 1;  // group length without flags
    bool flagSeen_ = false;
    int counter_ = 0;  // bars since the last day start, wrapped at the group length
    std::size_t fed_ = 0;
    std::vector<KlineBar> rows_;
    std::vector<RowSpan> spans_;
    std::vector<int> rawToRow_;
};

}  // namespace vt
