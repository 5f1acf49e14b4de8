/*
 * Draws push and icon buttons by hand from style values that depend on the button's state, and
 * adds two event filters: one for the whole application that records whether keyboard or pointer
 * was used last, and one per view that handles Return and Enter. states() gathers the hover,
 * focus, down and checked flags, and painting looks up colours, border and overlay with the
 * result. Styles are resolved afresh for each size query and paint, so a theme change needs only
 * new geometry and a repaint. The application filter is created on first use, which needs an
 * existing application object.
 */
#include "design/button.h"

#include "design/icons.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace vt {

namespace {

constexpr double kGlyphGap = 8;

// Sees the keys the view's buttons let through (a button takes Space, not Return).
class MainAction final : public QObject {
public:
    // The view owns the filter as its child, so the raw pointer to the view needs no guard and
    // nobody has to remove the filter.
    MainAction(QWidget* view, std::function<QAbstractButton*()> mainButton)
        : QObject(view), view_(view), mainButton_(std::move(mainButton)) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show && !shown_) {
            shown_ = true;
            // After the switch that showed the view: the page before lets go of the focus then.
            QTimer::singleShot(0, this, [this] {
                // The button is asked for when the timer fires, not at the Show event, and may be
                // null. With the filter as context, the call is dropped if the view is deleted
                // first.
                if (QAbstractButton* b = mainButton_()) b->setFocus(Qt::OtherFocusReason);
            });
            return false;
        }
        if (e->type() != QEvent::KeyPress) return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
        // Keypad Enter carries KeypadModifier, so that bit is masked out; Ctrl+Return leaves
        // another bit set and is passed on. Auto-repeat is refused, so holding the key clicks
        // once.
        if (k->isAutoRepeat() || (k->modifiers() & ~Qt::KeypadModifier)) return false;
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        // The key is consumed only when an enabled button inside the view has the focus; otherwise
        // the view still receives it.
        if (!button || !view_->isAncestorOf(button) || !button->isEnabled()) return false;
        button->click();
        return true;
    }

private:
    QWidget* view_;
    std::function<QAbstractButton*()> mainButton_;
    bool shown_ = false;
};

// Focus is drawn only while the keyboard drives: a key press turns the highlight on,
// a pointer press turns it off (as on the web and in most desktop toolkits).
class HighlightMode final : public QObject {
public:
    bool keyboard = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress: keyboard = true; break;
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin: keyboard = false; break;
        default: break;
        }
        // This filter only watches: the event goes on to its receiver.
        return false;
    }
};

// Installed on the application object, the filter sees events before the widgets do. The
// function-local static makes sure this happens once, however many buttons ask.
HighlightMode& highlightMode() {
    static HighlightMode* mode = [] {
        auto* m = new HighlightMode;
        QCoreApplication::instance()->installEventFilter(m);
        return m;
    }();
    return *mode;
}

// The last layer merged in resolvedStyle(). It sets the fields that the size and paint code
// dereferences without a check, so a field added there needs a default here too.
VtButtonStyle fallbackStyle() {
    VtButtonStyle s;
    s.background = vtAll<QColor>(Qt::transparent);
    s.foreground = vtAll<QColor>(Qt::black);
    s.overlay = vtAll<std::optional<QColor>>(std::nullopt);
    s.side = vtAll(VtSide{});
    s.padding = QMarginsF(12, 8, 12, 8);
    s.minHeight = 0;
    s.radius = 0;
    s.textStyle = VtTextStyle{};
    return s;
}

}  // namespace

VtStatefulButton::VtStatefulButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    highlightMode();
    vtOnThemeChange(this, [this] {
        updateGeometry();
        update();
    });
}

VtStates VtStatefulButton::states() const {
    VtStates s;
    s.disabled = !isEnabled();
    // Checked against isEnabled() because hovered_ can still be true when the button is disabled
    // under the pointer.
    s.hovered = hovered_ && isEnabled();
    s.focused = hasFocus() && highlightMode().keyboard;
    s.pressed = isDown();
    s.selected = isChecked();
    return s;
}

void VtStatefulButton::enterEvent(QEnterEvent* e) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(e);
}

void VtStatefulButton::leaveEvent(QEvent* e) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

bool vtKeyboardHighlight() { return highlightMode().keyboard; }

void VtStatefulButton::paintOverlay(QPainter& p, const QRectF& r, double radius,
                                    const VtStateValue<std::optional<QColor>>& overlay) const {
    const VtStates s = states();
    // Overlays belong to interaction; a resting control shows none.
    if (!overlay || s.disabled || !(s.hovered || s.focused || s.pressed)) return;
    const auto c = overlay(s);
    // A style may give no colour for a state, as the fallback does for all of them.
    if (!c) return;
    p.setPen(Qt::NoPen);
    p.setBrush(*c);
    p.drawRoundedRect(r, radius, radius);
}

VtButton::VtButton(const QString& text, VtButtonKind kind, QWidget* parent)
    : VtStatefulButton(parent), kind_(kind) {
    setText(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void VtButton::setStyleFn(VtStyleFn fn) {
    styleFn_ = std::move(fn);
    updateGeometry();
    update();
}

void VtButton::setGlyph(char32_t glyph) {
    glyph_ = glyph;
    updateGeometry();
    update();
}

// Starts from the style function's result, or an empty style without one, then merges the theme's
// style for this kind and last the fallback. The order sets the precedence.
VtButtonStyle VtButton::resolvedStyle() const {
    const VtThemeData& t = vtThemeData(this);
    const VtButtonStyle& base = kind_ == VtButtonKind::filled     ? t.filledButton
                                : kind_ == VtButtonKind::outlined ? t.outlinedButton
                                                                  : t.textButton;
    VtButtonStyle s = styleFn_ ? styleFn_(this) : VtButtonStyle{};
    return s.merge(base).merge(fallbackStyle());
}

// The glyph is 1.25 times the font size: a 14 px font gives 17.5, rounded to 18, and a label
// beside it adds the gap, 26 in all. The minimum height includes the padding: text 17 high with
// that glyph and 8 above and below needs 34, so a minimum of 40 wins. paintEvent() repeats the
// glyph and gap sums, so change both together.
QSize VtButton::sizeHint() const {
    const VtButtonStyle s = resolvedStyle();
    const QFont f = s.textStyle->font(vtTextScale(this));
    const QFontMetricsF fm(f);
    double w = fm.horizontalAdvance(text());
    const double glyphPx = std::round(f.pixelSize() * 1.25);
    if (glyph_) w += glyphPx + (text().isEmpty() ? 0 : kGlyphGap);
    const QMarginsF pad = *s.padding;
    const double h = std::max(*s.minHeight, std::max(fm.height(), glyph_ ? glyphPx : 0.0) + pad.top() + pad.bottom());
    return QSize(static_cast<int>(std::ceil(w + pad.left() + pad.right())), static_cast<int>(std::ceil(h)));
}

QSize VtButton::minimumSizeHint() const { return sizeHint(); }

void VtButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtButtonStyle s = resolvedStyle();
    const VtStates st = states();
    const VtSide side = (*s.side)(st);
    // Inset by half a pixel so that the centre of a 1 px border falls on pixel centres and the
    // line stays sharp.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A radius beyond half the height is cut, so a large one gives a pill: a button 40 high has r
    // 39 high and a radius of at most 19.5.
    const double radius = std::min(*s.radius, r.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush((*s.background)(st));
    p.drawRoundedRect(r, radius, radius);
    // Painted after the background and before border and label, so the overlay tints only the
    // fill.
    paintOverlay(p, r, radius, *s.overlay);
    if (side.width > 0 && side.color.alpha() > 0) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(side.color, side.width));
        p.drawRoundedRect(r, radius, radius);
    }
    const QFont f = s.textStyle->font(vtTextScale(this));
    const QFontMetricsF fm(f);
    const QColor fg = (*s.foreground)(st);
    const double glyphPx = std::round(f.pixelSize() * 1.25);
    const double textW = fm.horizontalAdvance(text());
    const double contentW = textW + (glyph_ ? glyphPx + (text().isEmpty() ? 0 : kGlyphGap) : 0);
    // Glyph and label are centred as one group: in a width of 200, glyph 18, gap 8 and text 60
    // make 86, so the glyph starts at 57 and the text at 83.
    double x = (width() - contentW) / 2;
    if (glyph_) {
        vtPaintIcon(p, QRectF(x, 0, glyphPx, height()), glyph_, fg, glyphPx);
        x += glyphPx + kGlyphGap;
    }
    p.setFont(f);
    p.setPen(fg);
    const QMarginsF pad = *s.padding;
    const double avail = width() - x - pad.right();
    // The half pixels tolerate fractional text widths, so a button at its hinted size draws its
    // whole label.
    const QString label = textW > avail + 0.5 && x < pad.left() + 0.5 ? fm.elidedText(text(), Qt::ElideRight, avail)
                                                                      : text();
    p.drawText(QRectF(x, 0, std::max(textW, avail), height()), Qt::AlignLeft | Qt::AlignVCenter, label);
}

VtIconButton::VtIconButton(char32_t glyph, const QString& tooltip, QWidget* parent)
    : VtStatefulButton(parent), glyph_(glyph) {
    setToolTip(tooltip);
    // The button has no text to read out, so the tooltip also names it for assistive tools.
    setAccessibleName(tooltip);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The size depends on iconPx_ alone, so a new glyph needs no updateGeometry(), unlike a new icon
// size.
void VtIconButton::setGlyph(char32_t glyph) {
    glyph_ = glyph;
    update();
}

void VtIconButton::setIconSize(double px) {
    iconPx_ = px;
    updateGeometry();
    update();
}

void VtIconButton::setColorRole(VtColor role) {
    role_ = role;
    update();
}

QSize VtIconButton::sizeHint() const {
    // Leaves 8 px on each side of the icon: the default 24 gives a square of 40.
    const int side = static_cast<int>(std::ceil(iconPx_ + 16));
    return QSize(side, side);
}

void VtIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtThemeData& t = vtThemeData(this);
    const VtStates st = states();
    const QRectF r(rect());
    paintOverlay(p, r.adjusted(1, 1, -1, -1), r.height() / 2, *t.iconButton.overlay);
    // Disabled wins over a colour role, and a role over the plain text colour.
    const QColor fg = st.disabled ? t.palette.textMuted : role_ ? t.palette.color(*role_) : t.palette.text;
    vtPaintIcon(p, r, glyph_, fg, iconPx_);
}

void vtFocusMainAction(QWidget* view, std::function<QAbstractButton*()> mainButton) {
    view->installEventFilter(new MainAction(view, std::move(mainButton)));
}

}  // namespace vt
