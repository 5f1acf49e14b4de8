#pragma once
// The frame of a page whose screen is still to come: its title (with a back arrow
// on pages below a tab) and room for a few links.

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace vt {

class VtPlaceholderPage : public QWidget {
    Q_OBJECT
public:
    // `backFallback` set: the page shows a back arrow that falls back to it.
    VtPlaceholderPage(const QString& title, std::optional<QString> backFallback = std::nullopt,
                      QWidget* parent = nullptr);
    QString title() const { return title_; }

protected:
    void addBody(QWidget* w);

private:
    QString title_;
    QVBoxLayout* body_;
};

}  // namespace vt
