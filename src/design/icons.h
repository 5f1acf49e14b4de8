#pragma once
// Glyphs of the Material Icons font (the regular set packaged by the system).

#include <QFont>
#include <QString>

class QPainter;
class QRectF;
class QColor;

namespace vt::icons {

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

}  // namespace vt::icons

namespace vt {

// The icon font at `px` logical pixels (no text scale: icons keep their size).
QFont vtIconFont(double px);
QString vtIconText(char32_t glyph);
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
    void setGlyph(char32_t glyph);
    void setRole(VtColor role);
    char32_t glyph() const { return glyph_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    char32_t glyph_;
    double px_;
    VtColor role_;
};

}  // namespace vt
