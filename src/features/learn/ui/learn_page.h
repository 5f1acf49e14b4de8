#pragma once
// Stands in for the screen of its route until that screen is built.

#include "app/placeholder_page.h"

namespace vt {

class LearnPage : public VtPlaceholderPage {
public:
    explicit LearnPage(QWidget* parent = nullptr) : VtPlaceholderPage(QStringLiteral("学习路线"), std::nullopt, parent) {}
};

}  // namespace vt
