#pragma once
// The page for a location that matches no route.

#include <QWidget>

namespace vt {

class VtNotFoundPage : public QWidget {
    Q_OBJECT
public:
    explicit VtNotFoundPage(QWidget* parent = nullptr);
};

}  // namespace vt
