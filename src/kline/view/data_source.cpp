/*
 * Serves the lowest and highest value of chosen columns over a span of rows without reading each
 * row every time. valueRange splits the span into blocks of kBlock rows, takes whole blocks from a
 * cache through blockRange and reads the ragged ends directly. A cached block counts only while
 * its generation equals generation_, so one increment drops the lot and a zero drops one block.
 * ChartTable keeps its rows in parallel arrays and drops ranges as it clears or appends.
 */
#include "kline/view/data_source.h"

#include <algorithm>

namespace vt {
namespace {
constexpr int kBlock = 64;  // rows per cached min/max block
}

// ---- source ------------------------------------------------------------------------

ChartDataSource::~ChartDataSource() = default;

QString ChartDataSource::pointLabelAt(int row) const {
    auto p = pointValue(row);
    return p ? QString::number(*p) : QString();
}

void ChartDataSource::notifyListeners() {
    invalidateRanges();
    Listenable::notifyListeners();
}

void ChartDataSource::invalidateRanges() const { ++generation_; }

// Row 130 lies in block 2, so blocks 0 and 1 stay valid. Zero marks a block stale because
// generation_ starts at 1.
void ChartDataSource::dropRangesFrom(int row) const {
    const size_t first = static_cast<size_t>(std::max(row, 0) / kBlock);
    if (first >= cachedBlocks_) return;  // nothing cached that far (the usual append)
    for (auto& blocks : ranges_) {
        for (size_t b = first; b < blocks.size(); ++b) blocks[b].generation = 0;
    }
}

// The column must be in range, which valueRange checks before it calls.
ChartValueRange ChartDataSource::blockRange(int column, int block) const {
    if (ranges_.size() < static_cast<size_t>(seriesCount())) ranges_.resize(static_cast<size_t>(seriesCount()));
    auto& blocks = ranges_[static_cast<size_t>(column)];
    if (blocks.size() <= static_cast<size_t>(block)) {
        blocks.resize(static_cast<size_t>(block) + 1);
        cachedBlocks_ = std::max(cachedBlocks_, blocks.size());
    }
    Block& b = blocks[static_cast<size_t>(block)];
    if (b.generation != generation_) {
        ChartValueRange r;
        const int end = (block + 1) * kBlock;
        for (int row = block * kBlock; row < end; ++row) r.include(seriesValue(column, row));
        b.range = r;
        b.generation = generation_;
    }
    return b.range;
}

ChartValueRange ChartDataSource::valueRange(std::span<const int> columns, int first, int last) const {
    ChartValueRange out;
    first = std::max(first, 0);
    last = std::min(last, rowCount() - 1);
    if (last < first) return out;
    // Only full blocks are cached, so appending a row to the last, partial block leaves no stale
    // range behind. With 210 rows, a request for 10..200 reads 10..63 singly, takes blocks 1 and 2
    // from the cache and reads 192..200 singly.
    const int completeBlocks = rowCount() / kBlock;
    for (int column : columns) {
        if (column < 0 || column >= seriesCount()) continue;
        int row = first;
        while (row <= last) {
            const int block = row / kBlock;
            const int blockEnd = (block + 1) * kBlock - 1;
            if (row == block * kBlock && blockEnd <= last && block < completeBlocks) {
                out.include(blockRange(column, block));
                row = blockEnd + 1;
            } else {
                const int stop = std::min(blockEnd, last);
                for (; row <= stop; ++row) out.include(seriesValue(column, row));
            }
        }
    }
    return out;
}

// ---- table -------------------------------------------------------------------------

ChartTable::ChartTable(std::vector<ChartSeriesProperty> properties) : properties_(std::move(properties)) {
    // emplace keeps the first entry, so a duplicate key finds its leftmost column.
    for (int i = 0; i < seriesCount(); ++i) keyIndex_.emplace(properties_[static_cast<size_t>(i)].key, i);
}

void ChartTable::replaceSeriesProperty(int index, const ChartSeriesProperty& property) {
    if (index < 0 || index >= seriesCount()) return;
    // The key is left alone because keyIndex_ is built only in the constructor.
    auto& p = properties_[static_cast<size_t>(index)];
    p.label = property.label;
    p.decimals = property.decimals;
}

int ChartTable::indexOfKey(const QString& key) const {
    auto it = keyIndex_.find(key);
    return it == keyIndex_.end() ? -1 : it->second;
}

std::optional<int> ChartTable::pointValue(int row) const {
    if (row < 0 || row >= rowCount() || !hasPoint_[static_cast<size_t>(row)]) return std::nullopt;
    return points_[static_cast<size_t>(row)];
}

QString ChartTable::pointLabelAt(int row) const {
    if (pointLabel_) return pointLabel_(row);
    return ChartDataSource::pointLabelAt(row);
}

void ChartTable::clearRows() {
    points_.clear();
    hasPoint_.clear();
    values_.clear();
    invalidateRanges();
}

void ChartTable::reserveRows(int rows) {
    points_.reserve(static_cast<size_t>(rows));
    hasPoint_.reserve(static_cast<size_t>(rows));
    values_.reserve(static_cast<size_t>(rows) * properties_.size());
}

double* ChartTable::appendRowInPlace(std::optional<int> point) {
    const int row = rowCount();
    // The 0 is filler for a row without a point; hasPoint_ tells it from a real 0.
    points_.push_back(point.value_or(0));
    hasPoint_.push_back(point.has_value() ? 1 : 0);
    values_.resize(values_.size() + properties_.size(), kNaN);
    dropRangesFrom(row);
    // The pointer holds only until the next append, which may move values_. Fill the row before
    // asking for ranges, since nothing drops them after this call.
    return values_.data() + static_cast<size_t>(row) * properties_.size();
}

void ChartTable::appendRow(std::optional<int> point, std::span<const double> values) {
    double* dst = appendRowInPlace(point);
    const size_t n = std::min(values.size(), properties_.size());
    std::copy_n(values.data(), n, dst);
}

}  // namespace vt
