/*
 * Declares a button that holds a selected state but leaves changing it to its owner.
 */
#pragma once
// A choice chip without check mark.

#include "design/button.h"

#include <functional>

namespace vt {

class VtOptionChip : public VtStatefulButton {
    Q_OBJECT
public:
    VtOptionChip(const QString& label, bool selected, std::function<void()> onSelected, QWidget* parent = nullptr);

    bool selected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QMarginsF padding() const;
    // After construction this changes only through setSelected, not through a click.
    bool selected_;
    // May be empty; the click handler tests it before calling.
    std::function<void()> onSelected_;
};

}  // namespace vt
