#pragma once
// Stands in for the screen of its route until that screen is built. The update gate
// is the home page's own: it offers a new version when the app starts.

#include "app/placeholder_page.h"
#include "features/update/api.h"

namespace vt {

class HomePage : public VtPlaceholderPage {
public:
    explicit HomePage(QWidget* parent = nullptr) : VtPlaceholderPage(QStringLiteral("我的训练"), std::nullopt, parent) {
        UpdateGate::attach(this);
    }
};

}  // namespace vt
