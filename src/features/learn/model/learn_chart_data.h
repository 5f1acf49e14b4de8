#pragma once
// A lesson figure: a short run of bars with overlay lines, bar marks, price tags,
// price levels, shaded bar ranges and one lower panel, drawn exactly as sent.

#include "core/json/reader.h"
#include "kline/model/kline_bar.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vt {

using LearnSeries = std::vector<std::optional<double>>;

// An overlay line over the price area; value k belongs to bar k, none breaks the line.
struct LearnLine {
    QString label;  // labelled lines are listed in the legend
    LearnSeries values;
    bool operator==(const LearnLine&) const = default;
};

// A short text above or below one bar.
struct LearnMark {
    int i = 0;
    QString text;  // never empty
    bool above = true;
    bool operator==(const LearnMark&) const = default;
};

// A text pinned to a price at one bar.
struct LearnTag {
    int i = 0;
    double price = 0;
    QString text;  // never empty
    bool operator==(const LearnTag&) const = default;
};

// A dashed price line across the price area.
struct LearnLevel {
    double price = 0;
    QString text;  // empty: no label
    bool operator==(const LearnLevel&) const = default;
};

// A shaded band over bars from..to, both inside the bars.
struct LearnZone {
    int from = 0;
    int to = 0;
    QString text;
    bool operator==(const LearnZone&) const = default;
};

// The lower panel: volume ("vol"), or an indicator drawn from ready-made series.
struct LearnChartSub {
    QString kind;  // never empty; never shown
    std::vector<std::pair<QString, LearnSeries>> series;  // in the server's key order
    std::optional<LearnSeries> hist;
    std::vector<double> levels;

    bool isVolume() const { return kind == QStringLiteral("vol"); }

    // None for anything that cannot give a panel. Never fails.
    static std::optional<LearnChartSub> tryFrom(const json::Json& value);
    bool operator==(const LearnChartSub&) const = default;
};

// The kinds of label a laid-out chart places.
enum class LearnLabelKind { mark, tag, level, zone, axis, subLegend, subLevel };

// 10 x scale for axis and panel levels, 11 x scale for the others.
double learnLabelFontSize(LearnLabelKind kind, double scale);

struct LearnChartData {
    std::vector<KlineBar> bars;  // at least one
    std::vector<LearnLine> lines;
    std::vector<LearnMark> marks;
    std::vector<LearnTag> tags;
    std::vector<LearnLevel> levels;
    std::vector<LearnZone> zones;
    std::optional<LearnChartSub> sub;

    // None when no chart can be drawn from the value; fails (FormatError) only for a
    // present text or position of the wrong type.
    static std::optional<LearnChartData> tryFrom(const json::Value& value);
    bool operator==(const LearnChartData&) const = default;
};

}  // namespace vt
