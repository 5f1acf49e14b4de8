#pragma once
// The drawing menu of the reference-line tools and where the tools float over the
// chart so that the cursor readout stays readable.

#include "kline/model/vt_period.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace vt {

enum class RefToolAction { trend, fib, drawHLine, drawTrend, drawFib, undo, clear, refLine };

QString refToolActionName(RefToolAction action);

struct RefMenuItem {
    enum class Kind { title, divider, action };
    Kind kind = Kind::action;
    QString text;
    std::optional<RefToolAction> action;
    bool checked = false;
    bool enabled = true;
    bool operator==(const RefMenuItem&) const = default;
};

struct RefMenuFlags {
    bool canRefLine = false;
    bool hasLines = false;
    bool withRowActions = false;
};
std::vector<RefMenuItem> kRefMenuItems(std::optional<VtDrawTool> tool, RefMenuFlags flags = {});

// A placement: the full row when `left` is none, else the compact pill at that left.
struct RefToolsPlacement {
    std::optional<double> left;
    double top = 0;
    bool operator==(const RefToolsPlacement&) const = default;
};

// The pointer over the price pane with its readout box, when the chart has one.
struct RefToolsPointer {
    QPointF position;  // in the area
    QRectF pane;       // the price pane's graph area, in the area
};

// Chooses the side of the compact pill and remembers it in `onLeft`.
double refGrainLeft(QPointF position, double boxLeft, double areaWidth, std::optional<bool>& onLeft);

// Where the tools rest when the readout box of height `readoutHeight` beside the
// pointer would not cover them, below it when there is room, else the pill beside it.
RefToolsPlacement placeRefTools(const std::optional<RefToolsPointer>& pointer, QSizeF area, double homeTop,
                                double readoutHeight, std::optional<bool>& grainOnLeft);

// The estimated height of the cursor readout: 18 px a line plus 14.
struct RefReadoutFacts {
    int legendEntries = 0;
    bool change = false;
    bool warmup = false;
    bool volumeRatio = false;
    bool extra = false;
    bool intraday = false;
};
double refReadoutHeight(const RefReadoutFacts& facts);

}  // namespace vt
