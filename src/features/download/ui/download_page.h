#pragma once
// Stands in for the screen of its route until that screen is built.

#include "app/placeholder_page.h"

namespace vt {

class DownloadPage : public VtPlaceholderPage {
public:
    explicit DownloadPage(QWidget* parent = nullptr) : VtPlaceholderPage(QStringLiteral("下载"), std::nullopt, parent) {}
};

}  // namespace vt
