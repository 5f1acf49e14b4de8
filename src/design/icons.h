/*
 * Names the icon glyphs by code point and declares the ways to draw them. A constant goes either
 * to vtPaintIcon, for code that already has a painter, or to a VtIcon, which paints itself through
 * that same function. Both rest on vtIconFont for the font and vtIconText for the one-character
 * string. The constants hold numbers alone, so they carry no tie to the font until something is
 * painted.
 */
#pragma once
// Glyphs of the Material Icons font (the regular set packaged by the system).

#include <QFont>
#include <QString>

// Used by reference in the declarations below, so the full types are not needed here.
class QPainter;
class QRectF;
class QColor;

namespace vt::icons {

// The codes lie in Unicode's private use area (U+E000 to U+F8FF), where a number has a meaning
// only within one font. A mistyped code still compiles and shows up as a different or missing
// glyph. Each fits in a single UTF-16 unit.
inline constexpr char32_t home = 0xE88A;
inline constexpr char32_t school = 0xE80C;
inline constexpr char32_t candlestickChart = 0xEAD4;
inline constexpr char32_t menuBook = 0xEA19;
inline constexpr char32_t history = 0xE889;
inline constexpr char32_t person = 0xE7FD;
inline constexpr char32_t personOutline = 0xE7FF;
inline constexpr char32_t download = 0xF090;
inline constexpr char32_t arrowBack = 0xE5C4;
inline constexpr char32_t close = 0xE5CD;
inline constexpr char32_t searchOff = 0xEA76;
inline constexpr char32_t refresh = 0xE5D5;
inline constexpr char32_t chevronRight = 0xE5CC;
inline constexpr char32_t checkCircle = 0xE86C;
inline constexpr char32_t linkOff = 0xE16F;
inline constexpr char32_t qrCode = 0xEF6B;
inline constexpr char32_t lock = 0xE897;
inline constexpr char32_t cloudOff = 0xE2C1;
inline constexpr char32_t keyboard = 0xE312;
inline constexpr char32_t helpOutline = 0xE8FD;
inline constexpr char32_t outlinedFlag = 0xE16E;
inline constexpr char32_t flag = 0xE153;
inline constexpr char32_t shuffle = 0xE043;
inline constexpr char32_t pushPin = 0xF10D;
inline constexpr char32_t showChart = 0xE6E1;
inline constexpr char32_t tune = 0xE429;
inline constexpr char32_t inventory = 0xE1A1;
inline constexpr char32_t celebration = 0xEA65;
inline constexpr char32_t calendarToday = 0xE935;
inline constexpr char32_t openInNew = 0xE89E;
inline constexpr char32_t lightbulb = 0xE0F0;
inline constexpr char32_t editNote = 0xE745;
inline constexpr char32_t arrowUpward = 0xE5D8;
inline constexpr char32_t arrowDownward = 0xE5DB;
inline constexpr char32_t expandMore = 0xE5CF;
inline constexpr char32_t expandLess = 0xE5CE;
inline constexpr char32_t waves = 0xE176;
inline constexpr char32_t groups = 0xF233;
inline constexpr char32_t science = 0xEA4B;
inline constexpr char32_t lightMode = 0xE518;
inline constexpr char32_t darkMode = 0xE51C;
inline constexpr char32_t moreVert = 0xE5D4;
inline constexpr char32_t playArrow = 0xE037;
inline constexpr char32_t check = 0xE5CA;
inline constexpr char32_t replay = 0xE042;
inline constexpr char32_t arrowForward = 0xE5C8;
inline constexpr char32_t checkCircleOutline = 0xE92D;
inline constexpr char32_t removeCircleOutline = 0xE15D;
inline constexpr char32_t laptop = 0xE31E;
inline constexpr char32_t computer = 0xE30A;
inline constexpr char32_t desktopWindows = 0xE30C;
inline constexpr char32_t android = 0xE859;
inline constexpr char32_t phoneIphone = 0xE325;
inline constexpr char32_t language = 0xE894;
inline constexpr char32_t contentCopy = 0xE14D;
inline constexpr char32_t radioButtonUnchecked = 0xE836;
inline constexpr char32_t lightbulbOutline = 0xE90F;
inline constexpr char32_t errorOutline = 0xE001;
inline constexpr char32_t gavel = 0xE90E;
inline constexpr char32_t infoOutline = 0xE88F;
inline constexpr char32_t search = 0xE8B6;
inline constexpr char32_t highlightOff = 0xE888;

}  // namespace vt::icons

namespace vt {

// The icon font at `px` logical pixels (no text scale: icons keep their size).
QFont vtIconFont(double px);
// Takes a whole code point, so a glyph above U+FFFF would become a surrogate pair.
QString vtIconText(char32_t glyph);
// `px` sets the glyph size on its own; `box` serves for centring and does not scale the glyph. The
// painter's font and pen are restored afterwards.
void vtPaintIcon(QPainter& p, const QRectF& box, char32_t glyph, const QColor& color, double px);

}  // namespace vt

#include <QWidget>

#include "design/palette.h"

namespace vt {

// One glyph of the icon font in a palette colour.
class VtIcon : public QWidget {
    Q_OBJECT
public:
    VtIcon(char32_t glyph, double px, VtColor role = VtColor::text, QWidget* parent = nullptr);
    // Repaints without a new layout pass: the size hint depends on px_ alone, whatever the glyph.
    void setGlyph(char32_t glyph);
    void setRole(VtColor role);
    char32_t glyph() const { return glyph_; }
    // A square of px_ rounded up, so 17.5 gives 18 by 18 and the glyph is not cut short.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    char32_t glyph_;
    // Set at construction and without a setter, which keeps the fixed size of the widget constant.
    double px_;
    VtColor role_;
};

}  // namespace vt
