#pragma once
// Stands in for the screen of its route until that screen is built.

#include "app/placeholder_page.h"

namespace vt {

class ProfilePage : public VtPlaceholderPage {
public:
    explicit ProfilePage(QString family, QWidget* parent = nullptr)
        : VtPlaceholderPage(QStringLiteral("训练画像"), std::nullopt, parent), family_(std::move(family)) {}
    const QString& family() const { return family_; }

private:
    QString family_;
};

}  // namespace vt
