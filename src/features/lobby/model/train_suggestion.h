#pragma once
// The one game the server suggests for today.

#include "core/json/reader.h"

#include <QString>

namespace vt {

struct TrainSuggestion {
    QString kind = QStringLiteral("none");  // "none", "resume", or another kind shown alike
    QString title;
    QString reason;
    json::Json action = json::Json::object();  // the suggested game's query, server vocabulary
    int todaySwapped = 0;

    // The action names something a game can be opened with.
    bool canAct() const;

    static TrainSuggestion fromJson(const json::Obj& r);
    bool operator==(const TrainSuggestion&) const = default;
};

}  // namespace vt
