#pragma once
// Chart text: one family list with Chinese fallbacks, cached measurements and
// prepared glyph runs so repeated labels cost no layout.

#include "kline/view/chart_types.h"

#include <QFont>
#include <QSizeF>
#include <QString>

class QPainter;

namespace vt::charttext {

// "PingFang SC", "Microsoft YaHei", "Noto Sans CJK SC", "Source Han Sans SC", "sans-serif".
const QStringList& families();
QFont font(const ChartTextStyle& style);

// Width of the text on one line and the line height.
QSizeF measure(const QString& text, const ChartTextStyle& style);
double lineHeight(const ChartTextStyle& style);

// Draws one line with its top-left corner at `topLeft`, in the style's colour.
void draw(QPainter& p, QPointF topLeft, const QString& text, const ChartTextStyle& style);

// Forgets every cached measurement (for tests and font changes).
void clearCache();

}  // namespace vt::charttext
