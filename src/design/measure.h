#pragma once
// Text measurement in the current text scale, for reserving room before text is known.

#include "design/theme.h"

#include <QStringList>

namespace vt {

// Height of `lines` lines of text in `style` (as VtText lays them out).
double vtLinesHeight(const QWidget* context, const VtTextStyle& style, int lines);
// Widest single-line width among `texts`; 0 for none.
double vtWidestText(const QWidget* context, const QStringList& texts, const VtTextStyle& style);

}  // namespace vt
