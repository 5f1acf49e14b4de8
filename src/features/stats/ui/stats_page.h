#pragma once
// Stands in for the screen of its route until that screen is built.

#include "app/placeholder_page.h"

namespace vt {

class StatsPage : public VtPlaceholderPage {
public:
    explicit StatsPage(QWidget* parent = nullptr) : VtPlaceholderPage(QStringLiteral("数据统计"), QStringLiteral("/"), parent) {}
};

}  // namespace vt
