/*
 * Works out where taps on the home cards lead, as location strings, and for the lesson card its
 * words too. Nothing navigates here; the callers push or go to the result.
 */
#include "features/home/state/home_locations.h"

#include "app/router/locations.h"
#include "features/learn/api.h"

namespace vt {

std::optional<QString> achievementTrainLocation(const json::Json& action) {
    if (!action.is_object() || action.empty()) return std::nullopt;
    // Only these two routes have a page of their own; any other value falls through to a new
    // training game.
    if (const auto route = action.find("route"); route != action.end() && route->is_string()) {
        if (*route == "strategy") return QStringLiteral("/strategy");
        if (*route == "learn") return QStringLiteral("/learn");
    }
    // The flag is set on a copy, so the caller's action stays as it was; it replaces any "new" the
    // action already held.
    json::Json choices = action;
    choices["new"] = true;
    return VtLocation{QStringLiteral("/training"), trainingQuery(choices)}.toString();
}

QString reviewLocation(const QString& sessionId) { return VtLocation{QStringLiteral("/review"), reviewQuery(sessionId)}.toString(); }

HomeLearnCopy homeLearnCopy(const LearnCourse& course) {
    HomeLearnCopy copy;
    // When the next lesson is found the card leads to it, worded by whether any lesson is done
    // yet; otherwise the closing text below applies.
    if (const auto at = course.locate(course.next)) {
        const LearnLessonItem& lesson = *at->lesson;
        const LearnStage& stage = *at->stage;
        if (course.done != 0) {
            // Elective stages, known by their title or a number below 1, are named without a stage
            // number.
            const QString stageLabel = stage.title.startsWith(QStringLiteral("选修")) || stage.n < 1
                                           ? QStringLiteral("选修")
                                           : QStringLiteral("第 %1 阶段").arg(stage.n);
            copy.title = QStringLiteral("接着学：") + stageLabel + QStringLiteral(" · ") + lesson.title;
            copy.detail = learnProgressCount(course.done, course.total);
        } else {
            copy.title = QStringLiteral("从第一课开始：") + lesson.title;
            copy.detail = QStringLiteral("从认识市场到自己的战法，一共 %1 课").arg(course.total);
        }
        copy.target = learnLessonLocation(lesson.key);
        copy.lesson = true;
        return copy;
    }
    copy.title = QStringLiteral("已上线的课都学完了");
    // With 40 lessons planned and 35 ready, 5 are still being made; zero or less takes the wording
    // without a number.
    const int making = course.total - course.readyCount();
    copy.detail = making < 1 ? QStringLiteral("路线上的课都读完了")
                             : QStringLiteral("另有 %1 课还在制作中，做好了会出现在学习路线里").arg(making);
    copy.target = QStringLiteral("/learn");
    return copy;
}

}  // namespace vt
