#pragma once
// What a chart reads: rows, each with a point value and one value per series column,
// looked up by key; change notification; and cached value ranges for auto-scaling.
// ChartTable stores its rows flat, so large histories cost one allocation, not one
// per row; other sources can serve their own storage through the same interface.

#include "state/listenable.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace vt {

// Key, legend label and decimal places of one series column.
struct ChartSeriesProperty {
    QString key;
    QString label;
    int decimals = 2;
    bool operator==(const ChartSeriesProperty&) const = default;
};

// Lowest and highest value of some series over some rows; empty when none was a number.
struct ChartValueRange {
    double min = 0;
    double max = 0;
    bool empty = true;
    void include(double v) {
        if (v != v) return;  // NaN
        if (empty) {
            min = max = v;
            empty = false;
        } else {
            if (v < min) min = v;
            if (v > max) max = v;
        }
    }
    void include(const ChartValueRange& o) {
        if (o.empty) return;
        include(o.min);
        include(o.max);
    }
};

class ChartDataSource : public Listenable {
public:
    ChartDataSource() = default;
    ~ChartDataSource() override;

    virtual int rowCount() const = 0;
    virtual int seriesCount() const = 0;
    // Column of a key, -1 when unknown.
    virtual int indexOfKey(const QString& key) const = 0;
    // The row's point value (a bar index for bar charts); none for rows that carry none.
    virtual std::optional<int> pointValue(int row) const = 0;
    // The value every graph, readout and auto-scale reads; NaN means "nothing here".
    virtual double seriesValue(int column, int row) const = 0;
    double seriesValue(const QString& key, int row) const { return seriesValue(indexOfKey(key), row); }
    // Label of a row for the point axis and the crosshair.
    virtual QString pointLabelAt(int row) const;

    // Lowest and highest value over rows first..last (clamped) of the given columns,
    // through seriesValue. Uses a block cache, so wide views do not rescan every row.
    ChartValueRange valueRange(std::span<const int> columns, int first, int last) const;

protected:
    // Call once per change that alters rows or their look; listeners run synchronously.
    void notifyListeners();
    // Drops cached ranges: all of them, or those of rows from `row` on.
    void invalidateRanges() const;
    void dropRangesFrom(int row) const;

    static constexpr double kNaN = __builtin_nan("");

private:
    struct Block {
        ChartValueRange range;
        uint32_t generation = 0;  // valid while equal to generation_
    };
    ChartValueRange blockRange(int column, int block) const;

    mutable std::vector<std::vector<Block>> ranges_;  // per column, per block of rows
    mutable uint32_t generation_ = 1;
    mutable size_t cachedBlocks_ = 0;  // most blocks any column has cached
};

// Rows stored flat, row after row.
class ChartTable : public ChartDataSource {
public:
    using PointLabelFn = std::function<QString(int row)>;

    // The columns are fixed for the life of the table; their labels may change.
    explicit ChartTable(std::vector<ChartSeriesProperty> properties);

    int rowCount() const override { return static_cast<int>(points_.size()); }
    int seriesCount() const override { return static_cast<int>(properties_.size()); }
    int indexOfKey(const QString& key) const override;
    std::optional<int> pointValue(int row) const override;
    double seriesValue(int column, int row) const override { return storedValue(row, column); }
    using ChartDataSource::seriesValue;
    QString pointLabelAt(int row) const override;

    const std::vector<ChartSeriesProperty>& seriesProperties() const { return properties_; }
    // Replaces the label and decimals of column `index`; the key stays.
    void replaceSeriesProperty(int index, const ChartSeriesProperty& property);

    // The stored value; NaN outside the table.
    double storedValue(int row, int column) const {
        if (row < 0 || row >= rowCount() || column < 0 || column >= seriesCount()) return kNaN;
        return values_[static_cast<size_t>(row) * properties_.size() + static_cast<size_t>(column)];
    }
    const double* rowValues(int row) const { return values_.data() + static_cast<size_t>(row) * properties_.size(); }

    // Row editing. `values` shorter than the column count is padded with NaN.
    void clearRows();
    void reserveRows(int rows);
    void appendRow(std::optional<int> point, std::span<const double> values);
    // Hands the caller the storage of a new row to fill in place (all NaN at first).
    double* appendRowInPlace(std::optional<int> point);

    void setPointLabel(PointLabelFn fn) { pointLabel_ = std::move(fn); }

private:
    std::vector<ChartSeriesProperty> properties_;
    std::unordered_map<QString, int> keyIndex_;
    std::vector<int> points_;
    std::vector<uint8_t> hasPoint_;
    std::vector<double> values_;
    PointLabelFn pointLabel_;
};

}  // namespace vt
