// The lessons: the course with its progress, a lesson with its practice and quiz, the
// quiz's result, the lesson links and the review book.

#include "features/learn/model/learn_course.h"
#include "features/learn/model/learn_lesson.h"
#include "features/learn/model/learn_links.h"
#include "features/learn/model/learn_review.h"
#include "harness.h"

using namespace vt;
using fuzz::readTwice;

namespace {

// The readers that take whatever value a key holds.
template <auto From>
void anyValue(const json::Obj& o) {
    o.each([](const std::string&, const json::Value& v) {
        const auto first = From(v);
        fuzz::require(first == From(v), "a second read differs");
    });
}

std::optional<LearnQuestion> question(const json::Value& v) { return LearnQuestion::tryFrom(v); }
LearnProgress progress(const json::Value& v) { return LearnProgress::fromJson(v); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::readEverywhere(fuzz::bytesOf(data, size),
                         {readTwice<LearnCourse::fromJson>, readTwice<LearnLesson::fromJson>,
                          readTwice<LearnQuizResult::fromJson>, readTwice<LearnLinks::fromJson>,
                          readTwice<LearnReviewBatch::fromJson>, readTwice<LearnReviewResult::fromJson>,
                          anyValue<progress>, anyValue<LearnAttempt::tryFrom>, anyValue<LearnLessonItem::tryFrom>,
                          anyValue<LearnStage::tryFrom>, anyValue<LearnStageRef::tryFrom>, anyValue<LearnRef::tryFrom>,
                          anyValue<LearnPractice::tryFrom>, anyValue<question>, anyValue<LearnLessonRef::tryFrom>,
                          anyValue<LearnReviewItem::tryFrom>});
    return 0;
}
