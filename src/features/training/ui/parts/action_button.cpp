#include "features/training/ui/parts/action_button.h"

#include "design/styles.h"
#include "features/training/ui/training_hotkeys.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vt {

namespace {

constexpr double kCapFont = 9;

}  // namespace

ActionButton::ActionButton(const QString& label, bool secondary, std::optional<VtColor> color, QWidget* parent)
    : VtStatefulButton(parent), secondary_(secondary), color_(color) {
    setText(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);  // a click must not steal the keys from the screen
}

void ActionButton::setLabel(const QString& label) {
    if (label == text()) return;
    setText(label);
    updateGeometry();
}

void ActionButton::setColor(std::optional<VtColor> color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void ActionButton::setSecondary(bool secondary) {
    if (secondary == secondary_) return;
    secondary_ = secondary;
    update();
}

void ActionButton::setKeycap(std::optional<QString> cap) {
    if (cap == keycap_) return;
    keycap_ = std::move(cap);
    syncTooltip();
    update();
}

std::optional<QString> ActionButton::shownKeycap() const {
    if (!keycap_ || !hasHardwareKeyboard()) return std::nullopt;
    return keycap_;
}

void ActionButton::syncTooltip() {
    const auto cap = shownKeycap();
    setToolTip(cap ? QStringLiteral("快捷键 %1").arg(*cap) : QString());
}

VtButtonStyle ActionButton::style() const {
    if (secondary_) return vtSecondaryButton(this, isEnabled());
    return vtPrimaryButton(this, color_.value_or(VtColor::accent), isEnabled());
}

QSize ActionButton::sizeHint() const {
    const VtButtonStyle s = style();
    const QFontMetricsF fm(s.textStyle->font(vtTextScale(this)));
    const double w = fm.horizontalAdvance(text()) + 24;
    return QSize(static_cast<int>(std::ceil(w)), kHeight);
}

QSize ActionButton::minimumSizeHint() const { return QSize(24, kHeight); }

void ActionButton::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) update();
    VtStatefulButton::changeEvent(e);
}

void ActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    const VtButtonStyle s = style();
    const VtStates st = states();
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = std::min(s.radius.value_or(4), r.height() / 2);
    const bool filled = !secondary_ && isEnabled();
    p.setPen(Qt::NoPen);
    p.setBrush(s.background ? (*s.background)(st) : QColor(Qt::transparent));
    p.drawRoundedRect(r, radius, radius);
    if (s.overlay) paintOverlay(p, r, radius, *s.overlay);
    // The filled style drops its border; a disabled or outlined button keeps one.
    const VtSide side = s.side ? (*s.side)(st) : VtSide{};
    if (!filled || side.width > 0) {
        const QColor edge = side.width > 0 ? side.color : pal.border;
        if (!filled && edge.alpha() > 0) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(edge, 1));
            p.drawRoundedRect(r, radius, radius);
        }
    }
    const QColor fg = isEnabled() ? (s.foreground ? (*s.foreground)(st) : pal.text) : pal.textMuted;

    const Faces at = faces();
    QFont f = s.textStyle->font(vtTextScale(this));
    f.setPixelSize(static_cast<int>(at.labelPixels));
    p.setFont(f);
    p.setPen(fg);
    p.drawText(at.label, Qt::AlignCenter, text());

    if (const auto cap = shownKeycap(); cap && at.cap) {
        const QRectF box = *at.cap;
        const QColor ink = filled ? vtWithAlpha(pal.onFill, 0.75) : pal.textMuted;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(filled ? vtWithAlpha(pal.onFill, 0.45) : pal.border, 1));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p.setFont(VtTextStyle(kCapFont, 600).font(1.0));
        p.setPen(ink);
        p.drawText(box, Qt::AlignCenter, *cap);
    }
}

ActionButton::Faces ActionButton::faces() const {
    Faces out;
    QRectF area = QRectF(rect());
    if (const auto cap = shownKeycap()) {
        const QFontMetricsF cfm(VtTextStyle(kCapFont, 600).font(1.0));
        const double cw = std::max(14.0, cfm.horizontalAdvance(*cap) + 8);
        out.cap = QRectF(width() - cw - 4, 4, cw, cfm.height() + 2);
    }
    // The label shrinks to fit rather than being cut.
    const QFont f = style().textStyle->font(vtTextScale(this));
    const QFontMetricsF fm(f);
    const double textW = fm.horizontalAdvance(text());
    double pixels = f.pixelSize();
    const auto fit = [&](const QRectF& r) {
        const double avail = r.width() - 16;
        pixels = f.pixelSize();
        if (textW > avail && avail > 0) pixels = std::max(8.0, std::floor(f.pixelSize() * avail / textW));
        return textW * pixels / f.pixelSize();
    };
    double shown = fit(area);
    // Centred on the button unless it would run under the cap: then centred left of it.
    if (out.cap && area.center().x() + shown / 2 > out.cap->left() - 2) {
        area.setRight(out.cap->left() - 2);
        shown = fit(area);
    }
    out.label = QRectF(area.center().x() - shown / 2, 0, shown, height());
    out.labelPixels = pixels;
    return out;
}

}  // namespace vt
