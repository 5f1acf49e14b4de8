/*
 * Connects the lesson providers to the training repository. The loaders go through repositoryFor,
 * which registers what should make them run again and returns the repository. LearnActions writes
 * through the same repository and, once the write has succeeded, invalidates the providers whose
 * data it changed.
 */
#include "features/learn/state/learn_providers.h"

#include "services/auth_controller.h"
#include "features/training/data/train_repository.h"
#include "features/training/state/playback.h"
#include "features/training/state/training_providers.h"

namespace vt {

namespace {

bool signedIn(const AuthState& s) { return s.status == AuthStatus::authenticated; }

// Runs before the loader's first co_await, so the dependencies are registered even while the fetch
// is pending. The select result is ignored because the call is there for the dependency: a change
// in signedIn reloads, other auth changes do not.
std::shared_ptr<TrainRepository> repositoryFor(state::Ref& ref, bool followGames) {
    if (followGames) ref.watch(sessionsRevisionProvider);
    ref.select(authControllerProvider, signedIn);
    return ref.watch(trainRepositoryProvider);
}

// Takes the Ref by value because a coroutine can outlive the reference its provider callback
// received.
QCoro::Task<LearnCourse> loadCourse(state::Ref ref) {
    const auto repo = repositoryFor(ref, true);
    co_return co_await repo->fetchLearnCourse();
}

QCoro::Task<LearnLesson> loadLesson(state::Ref ref, QString key) {
    const auto repo = repositoryFor(ref, true);
    co_return co_await repo->fetchLearnLesson(std::move(key));
}

QCoro::Task<LearnReviewBatch> loadReview(state::Ref ref) {
    const auto repo = repositoryFor(ref, false);
    co_return co_await repo->fetchLearnReview();
}

QCoro::Task<LearnLinks> loadLinks(state::Ref ref) {
    const auto repo = repositoryFor(ref, false);
    co_return co_await repo->fetchLearnLinks();
}

void reload(const state::Ref& ref, const QString& key);

}  // namespace

const state::AsyncProvider<LearnCourse> learnCourseProvider =
    state::AsyncProvider<LearnCourse>::make([](state::Ref& ref) { return loadCourse(ref); }).autoDispose();

const state::Family<QString, state::AsyncProvider<LearnLesson>> learnLessonProvider =
    state::Family<QString, state::AsyncProvider<LearnLesson>>::make(
        [](state::Ref& ref, const QString& key) { return loadLesson(ref, key); })
        .autoDispose();

const state::AsyncProvider<LearnReviewBatch> learnReviewProvider =
    state::AsyncProvider<LearnReviewBatch>::make([](state::Ref& ref) { return loadReview(ref); }).autoDispose();

// Has no autoDispose, unlike the three providers above, so the links stay loaded when nobody is
// listening.
const state::AsyncProvider<LearnLinks> learnLinksProvider =
    state::AsyncProvider<LearnLinks>::make([](state::Ref& ref) { return loadLinks(ref); });

namespace {

void reload(const state::Ref& ref, const QString& key) {
    // The owner may have gone while the write was awaited, and then there is nothing left to
    // refresh.
    if (!ref.alive()) return;
    ref.invalidate(learnCourseProvider);
    ref.invalidate(learnLessonProvider(key));
}

}  // namespace

QCoro::Task<LearnProgress> LearnActions::markRead(QString key) const {
    // The copy lives in the coroutine frame, so the code after co_await does not touch this
    // object, which may be gone by then.
    const state::Ref ref = ref_;
    const auto repo = ref.read(trainRepositoryProvider);
    // The key is passed without a move because reload needs it afterwards. If the await throws,
    // reload is skipped and the caller gets the exception.
    LearnProgress progress = co_await repo->markLearnRead(key);
    reload(ref, key);
    co_return progress;
}

QCoro::Task<LearnQuizResult> LearnActions::submitQuiz(QString key, std::vector<int> answers) const {
    const state::Ref ref = ref_;
    const auto repo = ref.read(trainRepositoryProvider);
    LearnQuizResult result = co_await repo->submitLearnQuiz(key, std::move(answers));
    reload(ref, key);
    co_return result;
}

QCoro::Task<LearnReviewResult> LearnActions::submitReview(QString lesson, int index, int answer) const {
    const state::Ref ref = ref_;
    const auto repo = ref.read(trainRepositoryProvider);
    LearnReviewResult result = co_await repo->submitLearnReview(std::move(lesson), index, answer);
    // The batch is left alone so that the questions being worked through are not replaced after an
    // answer.
    if (ref.alive()) ref.invalidate(learnCourseProvider);
    co_return result;
}

}  // namespace vt
