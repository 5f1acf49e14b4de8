#pragma once
// What the simple rule alone would have done in this game, in the server's one sentence.

#include "features/training/model/session_review.h"

#include <optional>

class QWidget;

namespace vt {

// The sentence, 4 above it; null when there is none or it is blank.
QWidget* ruleTradeLine(const std::optional<ReviewByRule>& byRule, QWidget* parent = nullptr);

}  // namespace vt
