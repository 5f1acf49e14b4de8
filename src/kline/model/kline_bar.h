#pragma once
// One bar of market data as the training server sends it.

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>

namespace vt {

namespace json {
class Obj;
}

struct KlineBar {
    // Bits of `groups`; other bits mean nothing.
    static constexpr int kWeekStart = 1;
    static constexpr int kMonthStart = 2;
    static constexpr int kDayStart = 4;

    int index = 0;  // revealed bars count 0, 1, 2 …; warm-up bars are negative
    int groups = 0;  // beside the index, so that a bar fills two cache lines exactly
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;
    double amount = 0;
    std::optional<std::string> date;  // never shown by the chart
    std::optional<double> benchmark;  // broad-market value
    std::optional<double> extra;  // value of the game's third metric

    // Strict: a missing price, or any value of the wrong kind, fails with FormatError.
    static KlineBar fromJson(const json::Obj& json);
    // All eleven keys in wire order, nulls included.
    nlohmann::ordered_json toJson() const;
    // For logs: the type and every field.
    QString toString() const;

    bool operator==(const KlineBar&) const = default;
};

std::size_t qHash(const KlineBar& bar, std::size_t seed = 0) noexcept;

}  // namespace vt

template <>
struct std::hash<vt::KlineBar> {
    std::size_t operator()(const vt::KlineBar& bar) const noexcept { return vt::qHash(bar); }
};
