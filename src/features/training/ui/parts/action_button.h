#pragma once
// The button of the order column's action rows: 46 high, its label shrunk to fit,
// with the key that does the same shown as a small cap in its corner.

#include "design/button.h"
#include "design/palette.h"

#include <optional>

namespace vt {

class ActionButton : public VtStatefulButton {
    Q_OBJECT
public:
    // secondary: outlined; otherwise filled in `color` (the accent when none).
    ActionButton(const QString& label, bool secondary, std::optional<VtColor> color = std::nullopt,
                 QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setColor(std::optional<VtColor> color);
    void setSecondary(bool secondary);
    // Shown only on a device with a hardware keyboard.
    void setKeycap(std::optional<QString> cap);
    std::optional<QString> shownKeycap() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kHeight = 46;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    VtButtonStyle style() const;
    void syncTooltip();

    bool secondary_;
    std::optional<VtColor> color_;
    std::optional<QString> keycap_;
};

}  // namespace vt
