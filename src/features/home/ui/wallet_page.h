#pragma once
// Stands in for the screen of its route until that screen is built.

#include "app/placeholder_page.h"

namespace vt {

class WalletPage : public VtPlaceholderPage {
public:
    explicit WalletPage(QWidget* parent = nullptr) : VtPlaceholderPage(QStringLiteral("我的爆竹"), QStringLiteral("/"), parent) {}
};

}  // namespace vt
