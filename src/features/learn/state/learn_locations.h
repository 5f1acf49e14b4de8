#pragma once
// Where lessons lead: a lesson page, a lesson's practice; and the short texts the
// lesson screens and the home page share.

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <exception>
#include <optional>

namespace vt {

// "/learn/<key>"; a key that breaks the lesson-key rule leads to the course page.
QString learnLessonLocation(const QString& key);

// The location a practice action leads to: a page for a "route" action, else a new
// game of the /training page; none for a route this app does not know.
std::optional<QString> learnPracticeLocation(const nlohmann::ordered_json& action, const QString& lessonKey);

// "读完 <done> / 共 <total> 课".
QString learnProgressCount(int done, int total);
// "第 <n> 阶段 · <title>", or the title alone for an elective stage or one without a number.
QString learnStageName(int n, const QString& title);
// Writes the debug line of a lesson write that failed; nothing is shown to the player.
void learnLogFailure(const QString& what, const std::exception_ptr& error);

}  // namespace vt
