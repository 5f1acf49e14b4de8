#pragma once
// The shared horizontal point viewport and the per-pane value viewports.

#include "kline/view/chart_types.h"
#include "state/listenable.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vt {

class Chart;
class ChartPane;
class ChartDataSource;
class PointViewport;

// Decides the point range while the viewport auto-scales.
class PointAutoScale {
public:
    virtual ~PointAutoScale() = default;
    // The range to show, or none to keep the current one.
    virtual std::optional<ChartRange> getScale(const Chart& chart, const ChartPane& pane,
                                               const PointViewport& viewport) const = 0;
};

// Rows sit at positions 0, 1, ..., n - 1, each one position wide, row i centred on i.
class PointViewport : public Listenable {
public:
    explicit PointViewport(std::shared_ptr<const PointAutoScale> autoScale = nullptr)
        : autoScale_(std::move(autoScale)) {}

    const std::optional<ChartRange>& range() const { return range_; }
    bool isValid() const { return range_ && range_->valid(); }
    void setRange(const ChartRange& r);  // notifies when it changes
    void clearRange();

    bool isAutoScaling() const { return autoScaling_; }
    void setAutoScaling(bool on) { autoScaling_ = on; }
    const PointAutoScale* autoScaleStrategy() const { return autoScale_.get(); }

    // Conversions over a graph area `width` px wide; x is measured from its left edge.
    double pointWidth(double width) const;
    double pointAt(double x, double width) const;
    double positionOf(double point, double width) const;

    // Gestures animate nothing; kept so callers can stop before they release the view.
    void stopAnimation() {}

    // Limits for the player's zoom, in px per point.
    double minPointWidth = 1;
    double maxPointWidth = 60;

private:
    std::shared_ptr<const PointAutoScale> autoScale_;
    std::optional<ChartRange> range_;
    bool autoScaling_ = true;
};

// A margin at one end of a value range: a fraction of the pane height plus pixels.
struct ChartMargin {
    double fraction = 0;
    double pixels = 0;
    double px(double height) const { return fraction * height + pixels; }
};

class ValueViewport : public Listenable {
public:
    explicit ValueViewport(QString id, int precision = 2) : id_(std::move(id)), precision_(precision) {}

    const QString& id() const { return id_; }
    int precision() const { return precision_; }
    void setPrecision(int p) { precision_ = p; }

    const std::optional<ChartRange>& range() const { return range_; }
    bool isValid() const { return range_ && range_->valid(); }
    void setRange(const ChartRange& r);
    void clearRange();

    bool isAutoScaling() const { return autoScaling_; }
    void setAutoScaling(bool on) { autoScaling_ = on; }

    // Auto-scaling: the series keys whose values the range covers (a list the owner
    // may refill in place), the margins below and above, and optional fixed ends.
    std::shared_ptr<const std::vector<QString>> keys;
    ChartMargin marginStart{0.05, 0};  // below the lowest value
    ChartMargin marginEnd{0.05, 0};    // above the highest value
    std::optional<double> fixedStart;
    std::optional<double> fixedEnd;

    // The range that covers rows first..last of the keys for a graph area `height` px
    // tall, or none when there is nothing to cover and no fixed end.
    std::optional<ChartRange> fitRange(const ChartDataSource& source, int first, int last, double height) const;
    // Fits and stores; returns whether the range changed.
    bool autoScale(const ChartDataSource& source, int first, int last, double height);

    // Conversions over a graph area `height` px tall; y is measured from its top.
    double valueAt(double y, double height) const;
    double positionOf(double value, double height) const;

    void stopAnimation() {}

private:
    QString id_;
    int precision_;
    std::optional<ChartRange> range_;
    bool autoScaling_ = true;
};

}  // namespace vt
