#pragma once
// Sentences about one gap of a review. The review's own hint getters are members of
// SessionReview (session_review.h) and live in review_hints.cpp as well.

#include <QString>

#include <optional>

namespace vt {

struct ReviewGap;

// The heading of a gap's cause kind; "判不出是哪一类" for an unknown kind.
QString gapCauseHead(const std::optional<QString>& kind);
// The heading, then where the rule and the player acted.
QString gapCauseText(const ReviewGap& gap);

}  // namespace vt
