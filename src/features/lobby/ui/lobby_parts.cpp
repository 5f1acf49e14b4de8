/*
 * Sizes and paints the small widgets that the lobby is put together from. Palette roles are looked
 * up while painting, so a theme change needs a repaint and no new values from the owner. In the
 * badge, a change of colour calls update(), while a change of text or theme also calls
 * updateGeometry(), so that the parent layout asks for the size again. The card takes its size
 * from its inner column, the badge from its text, and the dot and the divider from fixed numbers.
 */
#include "features/lobby/ui/lobby_parts.h"

#include "app/heading.h"
#include "design/layout.h"
#include "design/styles.h"
#include "design/text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

LobbyCard::LobbyCard(QWidget* parent) : VtStatefulButton(parent) {
    column_ = new QVBoxLayout(this);
    // With 13 px on both sides the content is 26 px narrower than the card. modeColumns subtracts
    // the same 26 when it measures blurbs, so the two must change together.
    column_->setContentsMargins(13, 13, 13, 13);
    column_->setSpacing(0);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // Inert until it has an action; children such as buttons stay usable either way.
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    // Connected once; the lambda reads action_ at click time, so setAction can swap or clear the
    // action without reconnecting.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
}

// An empty function makes the card inert again: arrow cursor, no keyboard focus and no overlay in
// paintEvent.
void LobbyCard::setAction(std::function<void()> action) {
    action_ = std::move(action);
    setCursor(action_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(action_ ? Qt::StrongFocus : Qt::NoFocus);
}

QSize LobbyCard::sizeHint() const { return column_->sizeHint(); }
QSize LobbyCard::minimumSizeHint() const { return column_->minimumSize(); }
// Content without wrapping text has no height for a width of its own: a parent layout then
// takes the size hint. Claiming one anyway has the parent ask the column, which answers
// "none", and the card is laid out to its minimum height.
bool LobbyCard::hasHeightForWidth() const { return column_->hasHeightForWidth(); }
int LobbyCard::heightForWidth(int width) const { return vtLayoutHeight(column_, width); }

void LobbyCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const VtPalette& pal = vtPalette(this);
    // Presence is tested, not the number, so a radius set to 0 is used as it is.
    const double radius = radius_ ? *radius_ : vtOf(this).brSm();
    const QColor fill = transparent_ ? QColor(Qt::transparent) : pal.color(fill_);
    vtPaintDecoration(p, QRectF(rect()), VtDecoration{fill, VtSide{1, pal.color(outline_)}, radius});
    if (!action_) return;
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 px so that the overlay does not cover the outline.
    paintOverlay(p, QRectF(rect()).adjusted(1, 1, -1, -1), radius, *vtThemeData(this).textButton.overlay);
}

LobbyBadge::LobbyBadge(const QString& text, VtColor role, QWidget* parent) : QWidget(parent), text_(text), role_(role) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    vtOnThemeChange(this, [this] {
        updateGeometry();
        update();
    });
}

void LobbyBadge::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void LobbyBadge::setRole(VtColor role) {
    role_ = role;
    update();
}

void LobbyBadge::setFillAlpha(double alpha) {
    alpha_ = alpha;
    update();
}

QSize LobbyBadge::sizeHint() const {
    // Must match the font in paintEvent. Both measures are rounded up before the padding: an
    // advance of 23.4 and a height of 12.1 give 24 + 12 = 36 by 13 + 4 = 17 px.
    const QFontMetricsF fm(VtTextStyle(10, 600).font(vtTextScale(this)));
    return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(text_))) + 12, static_cast<int>(std::ceil(fm.height())) + 4);
}

void LobbyBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = vtPalette(this).color(role_);
    p.setPen(Qt::NoPen);
    p.setBrush(vtWithAlpha(c, alpha_));
    p.drawRoundedRect(QRectF(rect()), 3, 3);
    p.setFont(VtTextStyle(10, 600).font(vtTextScale(this)));
    p.setPen(c);
    p.drawText(rect(), Qt::AlignCenter, text_);
}

LobbyDot::LobbyDot(int size, QWidget* parent) : QWidget(parent) { setFixedSize(size, size); }

// Passing nullopt gives the dot back to its role, whose colour then follows the palette.
void LobbyDot::setColor(std::optional<QColor> color, VtColor role) {
    color_ = color;
    role_ = role;
    update();
}

QColor LobbyDot::shownColor() const { return color_ ? *color_ : vtPalette(this).color(role_); }

void LobbyDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(shownColor());
    p.drawEllipse(QRectF(rect()));
}

LobbyDivider::LobbyDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LobbyDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), vtPalette(this).border);
}

// The box is returned without a parent, so the caller must put it in a layout or own it some other
// way. Adding the child reparents it to the box.
QWidget* lobbyInset(QWidget* child, int left, int top, int right, int bottom) {
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(left, top, right, bottom);
    l->setSpacing(0);
    l->addWidget(child);
    return box;
}

VtText* lobbyHeading(const QString& text, QWidget* parent) {
    auto* h = new VtHeading(text, vtThemeData(parent).textTheme.titleMedium, parent);
    h->setWordWrap(false);
    return h;
}

}  // namespace vt
