#pragma once
// Where the home page's cards lead: a series' practice, the lesson card's target, the
// review of a game.

#include "core/json/reader.h"

#include <QString>

#include <optional>

namespace vt {

struct LearnCourse;

// An achievement series' practice: "/strategy" or "/learn" for a route, else a new game
// with the action's choices; none for an empty action.
std::optional<QString> achievementTrainLocation(const json::Json& action);

// "/review?session=<id>".
QString reviewLocation(const QString& sessionId);

// What the lesson card says and where it leads.
struct HomeLearnCopy {
    QString title;
    QString detail;
    QString target;
    bool lesson = false;  // a lesson page (pushed), else the course page (gone to)
    bool operator==(const HomeLearnCopy&) const = default;
};
HomeLearnCopy homeLearnCopy(const LearnCourse& course);

}  // namespace vt
