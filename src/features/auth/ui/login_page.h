#pragma once
// The page at "/login": an app bar with a back arrow and the QR login column. It does
// not leave by itself after sign-in; the router's login redirect does.

#include <QWidget>

#include <optional>

namespace vt {

class LoginBody;

class LoginPage : public QWidget {
    Q_OBJECT
public:
    // `from`: the location's "from" query, already decoded.
    explicit LoginPage(std::optional<QString> from = std::nullopt, QWidget* parent = nullptr);

    const std::optional<QString>& from() const { return from_; }
    LoginBody* body() const { return body_; }

private:
    std::optional<QString> from_;
    LoginBody* body_;
};

}  // namespace vt
