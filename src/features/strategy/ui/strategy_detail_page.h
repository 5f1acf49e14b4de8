#pragma once
// Stands in for the screen of its route until that screen is built.

#include "app/placeholder_page.h"

namespace vt {

class StrategyDetailPage : public VtPlaceholderPage {
public:
    explicit StrategyDetailPage(QString id, QWidget* parent = nullptr)
        : VtPlaceholderPage(QStringLiteral("战法详情"), QStringLiteral("/"), parent), id_(std::move(id)) {}
    const QString& id() const { return id_; }

private:
    QString id_;
};

}  // namespace vt
