/*
 * Draws single glyphs of an icon font as text. The font family is settled once, vtIconFont sizes
 * it, and vtPaintIcon centres one glyph in a box; VtIcon is a widget around that call. The widget
 * stores a colour role and resolves it at each paint, so a theme change needs no more than a
 * repaint.
 */
#include "design/icons.h"

#include <QColor>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>

#include <cmath>

namespace vt {

namespace {

QString iconFamily() {
    // The lambda runs on the first call and its answer is kept for the life of the process.
    static const QString family = [] {
        const QString name = QStringLiteral("Material Icons");
        if (QFontDatabase::families().contains(name)) return name;
        // Not known to the system font configuration: load the packaged file directly.
        for (const char* path : {"/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf",
                                 "/usr/local/share/fonts/MaterialIcons-Regular.ttf"}) {
            if (!QFile::exists(QString::fromLatin1(path))) continue;
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
            // A file that fails to load gives an empty list here, and the next path is tried.
            const QStringList fams = QFontDatabase::applicationFontFamilies(id);
            if (!fams.isEmpty()) return fams.first();
        }
        return name;
    }();
    return family;
}

}  // namespace

QFont vtIconFont(double px) {
    QFont f(iconFamily());
    // Qt refuses pixel sizes of 0 or less, so 0.4, which rounds to 0, becomes 1.
    f.setPixelSize(std::max(1, qRound(px)));
    // A glyph the icon font lacks is not borrowed from another font.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QString vtIconText(char32_t glyph) { return QString::fromUcs4(&glyph, 1); }

void vtPaintIcon(QPainter& p, const QRectF& box, char32_t glyph, const QColor& color, double px) {
    p.save();
    p.setFont(vtIconFont(px));
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, vtIconText(glyph));
    p.restore();
}

}  // namespace vt

#include "design/theme.h"

namespace vt {

VtIcon::VtIcon(char32_t glyph, double px, VtColor role, QWidget* parent)
    : QWidget(parent), glyph_(glyph), px_(px), role_(role) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    vtOnThemeChange(this, [this] { update(); });
}

void VtIcon::setGlyph(char32_t glyph) {
    glyph_ = glyph;
    update();
}

void VtIcon::setRole(VtColor role) {
    role_ = role;
    update();
}

QSize VtIcon::sizeHint() const {
    const int s = static_cast<int>(std::ceil(px_));
    return QSize(s, s);
}

void VtIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    vtPaintIcon(p, QRectF(rect()), glyph_, vtPalette(this).color(role_), px_);
}

}  // namespace vt
