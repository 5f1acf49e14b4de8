#pragma once
// One numbered section of the order column: a header line with its number, title and
// an optional hint, and the section's content under it.

#include <QWidget>

class QVBoxLayout;

namespace vt {

class VtText;

class OrderTier : public QWidget {
    Q_OBJECT
public:
    // raised: drawn on the raised surface (the ledger) instead of the card surface.
    OrderTier(int number, const QString& title, QWidget* child, bool raised = false, QWidget* parent = nullptr);

    int number() const { return number_; }
    void setHint(const QString& hint);
    QString hint() const;
    QWidget* child() const { return child_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int number_;
    bool raised_;
    QWidget* child_;
    VtText* hint_;
};

}  // namespace vt
