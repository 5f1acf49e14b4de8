#pragma once
// Stands in for the screen of its route until that screen is built.

#include "app/placeholder_page.h"

namespace vt {

class SavedRunsPage : public VtPlaceholderPage {
public:
    explicit SavedRunsPage(QWidget* parent = nullptr) : VtPlaceholderPage(QStringLiteral("回测报告"), QStringLiteral("/"), parent) {}
};

}  // namespace vt
