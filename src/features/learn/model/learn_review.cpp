/*
 * Reads the replies about review questions: the batch that is due and the count left after an
 * answer. The batch runs its list through LearnReviewItem::tryFrom, and rejected entries are
 * skipped without lowering total.
 */
#include "features/learn/model/learn_review.h"

#include "features/learn/model/learn_key.h"
#include "features/learn/model/learn_reading.h"

namespace vt {

using namespace learnread;

std::optional<LearnReviewItem> LearnReviewItem::tryFrom(const json::Value& value) {
    if (!value.isObject()) return std::nullopt;
    const json::Obj r(value.raw(), value.path());
    LearnReviewItem item;
    item.lesson = text(r, "lesson");
    const auto index = optCount(r, "index");
    // Read before validity is judged, so its types count even for an item left out.
    auto question = LearnQuestion::tryFrom(value, "question");
    // Index 0 is valid, so a missing index has to be told apart from zero. lesson_title is read
    // after this check, so its type does not matter for a rejected item.
    if (item.lesson.isEmpty() || !isLearnLessonKey(item.lesson) || !index || *index < 0 || !question)
        return std::nullopt;
    item.index = *index;
    item.question = std::move(*question);
    item.lessonTitle = text(r, "lesson_title");
    r.dropped<int>("wrong_n");
    return item;
}

LearnReviewBatch LearnReviewBatch::fromJson(const json::Obj& r) {
    LearnReviewBatch b;
    b.items = listOf(r, "items", LearnReviewItem::tryFrom);
    b.total = count(r, "total");
    return b;
}

LearnReviewResult LearnReviewResult::fromJson(const json::Obj& r) {
    r.dropped<int>("answer");
    r.dropped<QString>("why");
    return LearnReviewResult{count(r, "left")};
}

}  // namespace vt
