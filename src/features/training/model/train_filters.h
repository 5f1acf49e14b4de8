#pragma once
// The filters of a new game: how the server draws its data.

#include "core/json/reader.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace vt {

struct TrainFilters {
    std::optional<int> yearFrom;
    std::optional<int> yearTo;
    bool excludeSt = false;
    std::optional<QString> setup;
    bool hold = false;
    std::optional<QString> holdPnl;  // "loss" or "profit"

    // Only the keys that are set, in this order: year_from, year_to, exclude_st, setup,
    // hold, hold_pnl. Flags are written only when true.
    json::Json toJson() const;
    bool isEmpty() const;

    bool operator==(const TrainFilters&) const = default;
};

std::size_t qHash(const TrainFilters& f, std::size_t seed = 0) noexcept;

}  // namespace vt
