#pragma once
// Stands in for the screen of its route until that screen is built.

#include "app/placeholder_page.h"

#include <optional>

namespace vt {

class ReviewPage : public VtPlaceholderPage {
public:
    ReviewPage(QString session, std::optional<QString> lesson, QWidget* parent = nullptr)
        : VtPlaceholderPage(QStringLiteral("复盘"), QStringLiteral("/"), parent), session_(std::move(session)),
          lesson_(std::move(lesson)) {}
    const QString& session() const { return session_; }
    const std::optional<QString>& lesson() const { return lesson_; }

private:
    QString session_;
    std::optional<QString> lesson_;
};

}  // namespace vt
