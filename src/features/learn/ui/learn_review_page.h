#pragma once
// Stands in for the screen of its route until that screen is built.

#include "app/placeholder_page.h"

namespace vt {

class LearnReviewPage : public VtPlaceholderPage {
public:
    explicit LearnReviewPage(QWidget* parent = nullptr) : VtPlaceholderPage(QStringLiteral("错题本"), QStringLiteral("/learn"), parent) {}
};

}  // namespace vt
