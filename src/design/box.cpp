/*
 * Paints a filled, rounded, optionally bordered background and takes the box's height from its
 * layout. Setters and theme changes only schedule a repaint; colours and radius are looked up in
 * each paint, so nothing themed is cached.
 */
#include "design/box.h"

#include "design/styles.h"
#include "design/theme.h"

#include <QLayout>
#include <QPainter>

namespace vt {

VtBox::VtBox(VtColor fill, std::optional<VtColor> border, Corners corners, QWidget* parent)
    : QWidget(parent), fill_(fill), border_(border), corners_(corners) {
    vtOnThemeChange(this, [this] { update(); });
}

void VtBox::setFill(VtColor fill) {
    fill_ = fill;
    update();
}

void VtBox::setBorder(std::optional<VtColor> role, double width) {
    border_ = role;
    borderWidth_ = width;
    update();
}

bool VtBox::hasHeightForWidth() const { return layout() ? layout()->hasHeightForWidth() : false; }

// Without a layout the answer is -1, Qt's value for no preferred height, in step with the false
// from hasHeightForWidth().
int VtBox::heightForWidth(int width) const { return layout() ? layout()->totalHeightForWidth(width) : -1; }

void VtBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    const VtTheme t = vtOf(this);
    const VtSide side = border_ ? VtSide{borderWidth_, pal.color(*border_)} : VtSide{};
    vtPaintDecoration(p, rect(), VtDecoration{pal.color(fill_), side, corners_ == Corners::medium ? t.brMd() : t.brSm()});
}

}  // namespace vt
