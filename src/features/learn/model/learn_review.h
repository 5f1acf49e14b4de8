#pragma once
// The review book ("错题本"): quiz questions answered wrong that are due again.

#include "core/json/reader.h"
#include "features/learn/model/learn_lesson.h"

#include <QString>

#include <optional>
#include <vector>

namespace vt {

struct LearnReviewItem {
    QString lesson;  // the lesson's key; passes the lesson-key rule
    QString lessonTitle;
    int index = 0;   // the question's place in that lesson's quiz, from 0
    LearnQuestion question;

    static std::optional<LearnReviewItem> tryFrom(const json::Value& value);
    bool operator==(const LearnReviewItem&) const = default;
};

struct LearnReviewBatch {
    std::vector<LearnReviewItem> items;
    int total = 0;  // due in all; may exceed the items sent

    static LearnReviewBatch fromJson(const json::Obj& r);
    bool operator==(const LearnReviewBatch&) const = default;
};

struct LearnReviewResult {
    int left = 0;  // still due after this answer

    static LearnReviewResult fromJson(const json::Obj& r);
    bool operator==(const LearnReviewResult&) const = default;
};

}  // namespace vt
