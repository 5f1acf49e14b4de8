#pragma once
// Stands in for the screen of its route until that screen is built.

#include "app/placeholder_page.h"

namespace vt {

class StrategyPage : public VtPlaceholderPage {
public:
    explicit StrategyPage(QWidget* parent = nullptr) : VtPlaceholderPage(QStringLiteral("战法"), std::nullopt, parent) {}
};

}  // namespace vt
