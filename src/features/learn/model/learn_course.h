#pragma once
// The course: stages in order with their lessons, the player's progress on every
// lesson, the lesson to continue with and the counts the course page shows.

#include "core/json/reader.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace vt {

// One handed-in quiz.
struct LearnAttempt {
    std::vector<int> picks;  // never empty: the option picked per question
    int correct = 0;
    int total = 0;
    std::optional<QString> at;  // as the server sent it

    // None unless `picks` is a non-empty list of JSON integers.
    static std::optional<LearnAttempt> tryFrom(const json::Value& value);
    QString toString() const;
    bool operator==(const LearnAttempt&) const = default;
};

std::size_t qHash(const LearnAttempt& a, std::size_t seed = 0) noexcept;

// The player's progress on one lesson.
struct LearnProgress {
    bool read = false;
    std::optional<int> quizBest;  // none while the quiz was never handed in
    int quizTotal = 0;
    bool practiced = false;
    std::optional<LearnAttempt> lastAttempt;

    bool quizTaken() const { return quizBest.has_value(); }

    // Anything but an object gives the default progress.
    static LearnProgress fromJson(const json::Value& value);
    static LearnProgress fromJson(const std::optional<json::Value>& value);
    // Not read, no best score, quiz total 0, not practised, no attempt.
    static const LearnProgress& defaults();
    QString toString() const;
    bool operator==(const LearnProgress&) const = default;
};

std::size_t qHash(const LearnProgress& p, std::size_t seed = 0) noexcept;

// One lesson's entry on the course map.
struct LearnLessonItem {
    QString key;    // passes the lesson-key rule
    int num = 0;
    QString title;  // never empty
    QString gist;
    bool ready = false;  // published; unpublished lessons stay listed
    std::optional<int> minutes;
    bool hasQuiz = false;
    bool hasPractice = false;

    static std::optional<LearnLessonItem> tryFrom(const json::Value& value);
    bool operator==(const LearnLessonItem&) const = default;
};

struct LearnStage {
    QString key;    // never empty
    int n = 0;      // below 1: shown without a number
    QString title;  // never empty
    QString level;
    QString intro;
    std::vector<LearnLessonItem> lessons;

    static std::optional<LearnStage> tryFrom(const json::Value& value);
    bool operator==(const LearnStage&) const = default;
};

struct LearnCourse {
    std::vector<LearnStage> stages;
    std::vector<std::pair<QString, LearnProgress>> progress;  // by lesson key, in the server's order
    std::optional<QString> next;  // the lesson to continue with
    int done = 0;
    int total = 0;
    int reviewDue = 0;

    struct Located {
        const LearnLessonItem* lesson;
        const LearnStage* stage;
    };

    static LearnCourse fromJson(const json::Obj& r);

    // The first lesson with this key, stage by stage; pointers into this course.
    std::optional<Located> locate(const std::optional<QString>& key) const;
    std::optional<LearnLessonItem> lessonByKey(const std::optional<QString>& key) const;
    // Every lesson of every stage, in order.
    std::vector<LearnLessonItem> lessons() const;
    int readyCount() const;
    // The default progress when the course has none for the key.
    const LearnProgress& progressOf(const QString& key) const;

    bool operator==(const LearnCourse&) const = default;
};

}  // namespace vt
