#pragma once
// The lessons' holders (course, lesson, review batch, links) and the actions that write
// through the repository and reload what they changed.

#include "features/learn/model/learn_course.h"
#include "features/learn/model/learn_lesson.h"
#include "features/learn/model/learn_links.h"
#include "features/learn/model/learn_review.h"
#include "state/state.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <utility>
#include <vector>

namespace vt {

// Reload when the games revision changes or the player signs in or out.
extern const state::AsyncProvider<LearnCourse> learnCourseProvider;
extern const state::Family<QString, state::AsyncProvider<LearnLesson>> learnLessonProvider;
// Reloads only when the player signs in or out.
extern const state::AsyncProvider<LearnReviewBatch> learnReviewProvider;
// Kept for the life of the app; reloads when the player signs in or out.
extern const state::AsyncProvider<LearnLinks> learnLinksProvider;

// Lesson writes. A failure reaches the caller and reloads nothing.
class LearnActions {
public:
    explicit LearnActions(state::Ref ref) : ref_(std::move(ref)) {}

    // Then reloads the course and this lesson.
    QCoro::Task<LearnProgress> markRead(QString key) const;
    QCoro::Task<LearnQuizResult> submitQuiz(QString key, std::vector<int> answers) const;
    // Then reloads the course only (its review count), not the review batch.
    QCoro::Task<LearnReviewResult> submitReview(QString lesson, int index, int answer) const;

    bool operator==(const LearnActions&) const { return true; }

private:
    state::Ref ref_;
};

inline const auto learnActionsProvider =
    state::Provider<LearnActions>::make([](state::Ref& ref) { return LearnActions(ref); });

}  // namespace vt
