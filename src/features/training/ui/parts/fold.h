#pragma once
// A block of the ledger that folds away under its header; closed at first.

#include <QWidget>

class QAbstractButton;

namespace vt {

class VtIcon;
class VtText;

class Fold : public QWidget {
    Q_OBJECT
public:
    // summary: shown at the right end of the header while the block is closed.
    Fold(const QString& label, QWidget* child, QWidget* summary = nullptr, QWidget* parent = nullptr);

    bool isOpen() const { return open_; }
    void setOpen(bool open);
    void setLabel(const QString& label);
    QAbstractButton* header() const { return header_; }
    QWidget* child() const { return child_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    bool open_ = false;
    bool narrow_ = false;
    QAbstractButton* header_;
    VtIcon* chevron_;
    VtText* label_;
    QWidget* child_;
    QWidget* summary_;
};

}  // namespace vt
