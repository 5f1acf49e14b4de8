#pragma once
// The bar at the top of a page: an optional back arrow, the title, and actions at the
// right, over a 1 px line.

#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace vt {

class VtHeading;

class VtAppBar : public QWidget {
    Q_OBJECT
public:
    // `backFallback` set: a back arrow that goes there when nothing can be popped.
    explicit VtAppBar(const QString& title, std::optional<QString> backFallback = std::nullopt, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    // Takes `action`; actions line up at the right in the order added.
    void addAction(QWidget* action);
    // Removes and deletes every action.
    void clearActions();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    VtHeading* title_;
    QHBoxLayout* actions_;
};

}  // namespace vt
