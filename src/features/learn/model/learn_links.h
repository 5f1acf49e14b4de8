#pragma once
// The tables from pattern, task, strategy and mode keys to the lesson that teaches
// them, which lesson fits a game or a strategy, and the texts of the link views.

#include "core/json/reader.h"
#include "features/learn/model/learn_course.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vt {

struct LearnLessonRef {
    QString key;    // passes the lesson-key rule
    int num = 1;    // at least 1
    QString title;  // never empty

    static std::optional<LearnLessonRef> tryFrom(const json::Value& value);
    bool operator==(const LearnLessonRef&) const = default;
};

// A lesson for a game, with how the game relates to it ("这个形态", ...).
struct LearnSessionRef {
    LearnLessonRef lessonRef;
    QString reason;
    bool operator==(const LearnSessionRef&) const = default;
};

// Key to lesson, in the server's order.
using LearnRefTable = std::vector<std::pair<QString, LearnLessonRef>>;

struct LearnLinks {
    LearnRefTable patterns;
    LearnRefTable goals;
    LearnRefTable strategies;
    LearnRefTable modes;
    std::optional<LearnLessonRef> userStrategy;  // for strategies the player built

    static LearnLinks fromJson(const json::Obj& r);

    // First hit of: the pattern, the goal, the strategy (falling back to the player's
    // strategy lesson), the mode.
    std::optional<LearnSessionRef> forSession(const std::optional<QString>& goal, const std::optional<QString>& mode,
                                              const std::optional<QString>& pattern,
                                              const std::optional<QString>& strategy) const;
    std::optional<LearnLessonRef> forStrategy(const QString& id, const std::optional<QString>& sameAsId = std::nullopt) const;

    bool operator==(const LearnLinks&) const = default;
};

// A table entry by key.
const LearnLessonRef* learnRefIn(const LearnRefTable& table, const QString& key);

// reason + "在学习路线第 N 课讲过".
QString learnRefFact(const QString& reason, const LearnLessonRef& ref);
// The fact + " ·「title」".
QString learnRefLabel(const QString& reason, const LearnLessonRef& ref);
// "回到第 N 课「title」" and its short form "回到第 N 课".
QString learnBackLabel(const LearnLessonItem& lesson);
QString learnBackShortLabel(const LearnLessonItem& lesson);

}  // namespace vt
