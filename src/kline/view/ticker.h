#pragma once
// Which values and rows an axis labels.

#include <vector>

namespace vt {

class PointViewport;
class ValueViewport;

class ValueTicker {
public:
    virtual ~ValueTicker() = default;
    // Values to label on an axis `size` px long, ascending.
    virtual std::vector<double> valueTicks(const ValueViewport& viewport, double size) const = 0;
};

class PointTicker {
public:
    virtual ~PointTicker() = default;
    // Rows to label on an axis `size` px long, ascending.
    virtual std::vector<int> pointTicks(const PointViewport& viewport, double size) const = 0;
};

// Round values (1, 2, 2.5 or 5 times a power of ten) at least `minSpacing` px apart.
std::vector<double> roundTicks(double start, double end, double size, double minSpacing);

class StandardValueTicker : public ValueTicker {
public:
    explicit StandardValueTicker(double minSpacing = 60) : minSpacing_(minSpacing) {}
    std::vector<double> valueTicks(const ValueViewport& viewport, double size) const override;
    double minSpacing() const { return minSpacing_; }

private:
    double minSpacing_;
};

// Rows at multiples of a round step, at least `minSpacing` px apart.
class StandardPointTicker : public PointTicker {
public:
    explicit StandardPointTicker(double minSpacing = 80) : minSpacing_(minSpacing) {}
    std::vector<int> pointTicks(const PointViewport& viewport, double size) const override;

private:
    double minSpacing_;
};

}  // namespace vt
