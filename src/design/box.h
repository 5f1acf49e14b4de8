#pragma once
// A framed box behind a layout: a fill, an optional border and rounded corners, each a
// palette role resolved when painting, so the box follows the theme.

#include "design/palette.h"

#include <QWidget>

#include <optional>

namespace vt {

class VtBox : public QWidget {
    Q_OBJECT
public:
    enum class Corners { small, medium };  // the palette radius, or twice it

    explicit VtBox(VtColor fill = VtColor::surface, std::optional<VtColor> border = VtColor::border,
                   Corners corners = Corners::small, QWidget* parent = nullptr);

    void setFill(VtColor fill);
    // None: no border.
    void setBorder(std::optional<VtColor> role, double width = 1);
    std::optional<VtColor> border() const { return border_; }
    double borderWidth() const { return borderWidth_; }

    // The height its layout needs at a width, so boxes of wrapping text fit it.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    VtColor fill_;
    std::optional<VtColor> border_;
    double borderWidth_ = 1;
    Corners corners_;
};

}  // namespace vt
