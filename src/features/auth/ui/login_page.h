#pragma once
// Stands in for the screen of its route until that screen is built.

#include "app/placeholder_page.h"

namespace vt {

class LoginPage : public VtPlaceholderPage {
public:
    explicit LoginPage(QWidget* parent = nullptr) : VtPlaceholderPage(QStringLiteral("登录"), QStringLiteral("/"), parent) {}
};

}  // namespace vt
