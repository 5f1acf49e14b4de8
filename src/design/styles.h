#pragma once
// Style functions shared by every page: buttons, cards and a few text styles.
// Each reads the current theme, so call them when painting, not once.

#include "design/theme.h"

class QPainter;
class QRectF;

namespace vt {

struct VtDecoration {
    QColor color;
    VtSide side;
    double radius = 0;
};

void vtPaintDecoration(QPainter& p, const QRectF& rect, const VtDecoration& d);
// Soft shadows under a rounded rectangle (the blur is approximated in layers).
void vtPaintShadows(QPainter& p, const QRectF& rect, double radius, const std::vector<VtShadow>& shadows);

VtButtonStyle vtTapTarget(const QWidget* context);
VtButtonStyle vtTonalButton(const QWidget* context);
VtButtonStyle vtFocusButton(const QWidget* context);
VtButtonStyle vtPrimaryButton(const QWidget* context, VtColor color, bool filled);
VtButtonStyle vtSecondaryButton(const QWidget* context, bool enabled = true);
VtButtonStyle vtTertiaryButton(const QWidget* context, bool enabled = true);
VtButtonStyle vtChipButton(const QWidget* context);
VtDecoration vtCard(const QWidget* context, bool alt = false);
VtTextStyle vtNoteStyle(const QWidget* context);
VtTextStyle vtNum(const QWidget* context, double size);

}  // namespace vt
