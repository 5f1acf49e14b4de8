#pragma once
// Stands in for the screen of its route until that screen is built.

#include "app/placeholder_page.h"

namespace vt {

class HomePage : public VtPlaceholderPage {
public:
    explicit HomePage(QWidget* parent = nullptr) : VtPlaceholderPage(QStringLiteral("我的训练"), std::nullopt, parent) {}
};

}  // namespace vt
