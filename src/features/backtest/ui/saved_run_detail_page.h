#pragma once
// Stands in for the screen of its route until that screen is built.

#include "app/placeholder_page.h"

namespace vt {

class SavedRunDetailPage : public VtPlaceholderPage {
public:
    explicit SavedRunDetailPage(QString id, QWidget* parent = nullptr)
        : VtPlaceholderPage(QStringLiteral("已保存的报告"), QStringLiteral("/"), parent), id_(std::move(id)) {}
    const QString& id() const { return id_; }

private:
    QString id_;
};

}  // namespace vt
