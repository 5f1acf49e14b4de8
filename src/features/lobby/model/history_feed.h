#pragma once
// One page of the game history.

#include "core/json/reader.h"
#include "features/training/model/session_record.h"

#include <QString>

#include <utility>
#include <vector>

namespace vt {

struct HistoryFeed {
    std::vector<SessionRecord> records;
    int total = 0;
    // Mode key to label, in the server's order.
    std::vector<std::pair<QString, QString>> modeLabels;

    static HistoryFeed fromJson(const json::Obj& r);
    bool operator==(const HistoryFeed&) const = default;
};

}  // namespace vt
