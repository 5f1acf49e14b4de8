#pragma once
// Stands in for the screen of its route until that screen is built.

#include "app/placeholder_page.h"

namespace vt {

class HistoryPage : public VtPlaceholderPage {
public:
    explicit HistoryPage(QWidget* parent = nullptr) : VtPlaceholderPage(QStringLiteral("训练记录"), std::nullopt, parent) {}
};

}  // namespace vt
