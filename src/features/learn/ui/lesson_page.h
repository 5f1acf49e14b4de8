#pragma once
// Stands in for the screen of its route until that screen is built.

#include "app/placeholder_page.h"

namespace vt {

class LessonPage : public VtPlaceholderPage {
public:
    explicit LessonPage(QString key, QWidget* parent = nullptr)
        : VtPlaceholderPage(QStringLiteral("课程详情"), QStringLiteral("/learn"), parent), key_(std::move(key)) {}
    const QString& key() const { return key_; }

private:
    QString key_;
};

}  // namespace vt
