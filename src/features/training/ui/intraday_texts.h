#pragma once
// What the minute-line panel shows of one day: the readout of the day or of the minute
// under the pointer, the baseline, the time-axis label boxes and the minute a pointer
// position picks; and how a reply is classified before the panel opens.

#include "design/theme.h"
#include "features/training/model/catalog.h"

#include <optional>
#include <vector>

namespace vt {

struct IntradayRun {
    QString text;
    VtTextStyle style;
    bool operator==(const IntradayRun&) const = default;
};

// The runs of the readout, segments joined by " · "; `hover` none for the day summary.
std::vector<IntradayRun> intradayReadout(const IntradayView& view, std::optional<int> hover);
QString intradayReadoutText(const IntradayView& view, std::optional<int> hover);

// The previous close when it is present and not 0; else the first close, so the line
// keeps its shape instead of lying along an edge.
double intradayBaseline(const IntradayView& view);

// The left edge of each tick's 72 px label box in a strip of this width, for the ticks
// that name a minute of the day.
struct IntradayTickBox {
    double left = 0;
    QString label;
    bool operator==(const IntradayTickBox&) const = default;
};
std::vector<IntradayTickBox> intradayTickBoxes(const IntradayView& view, double width);

// What the body does with a reply: open the panel, or say why not.
struct IntradayVerdict {
    bool open = false;
    QString message;  // when not opening
    bool operator==(const IntradayVerdict&) const = default;
};
IntradayVerdict classifyIntraday(const IntradayView& view);

// Keeps only the newest of several overlapping requests: a reply counts when no other
// request was started, and nothing was closed, after it.
class RequestCounter {
public:
    int start() { return ++current_; }
    void cancel() { ++current_; }
    bool isCurrent(int ticket) const { return ticket == current_; }

private:
    int current_ = 0;
};

}  // namespace vt
