#pragma once
// Buttons painted from a VtButtonStyle: the theme's filled, outlined and text
// buttons, each optionally restyled by a style function.

#include "design/theme.h"

#include <QAbstractButton>

#include <functional>

namespace vt {

enum class VtButtonKind { filled, outlined, text };

using VtStyleFn = std::function<VtButtonStyle(const QWidget*)>;

// True while the keyboard drives the app (focus is then drawn).
bool vtKeyboardHighlight();

// Tracks hover and keyboard focus for painted controls.
class VtStatefulButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit VtStatefulButton(QWidget* parent = nullptr);
    VtStates states() const;

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    // Paints the overlay of the current state inside `r`.
    void paintOverlay(QPainter& p, const QRectF& r, double radius,
                      const VtStateValue<std::optional<QColor>>& overlay) const;

private:
    bool hovered_ = false;
};

class VtButton : public VtStatefulButton {
    Q_OBJECT
public:
    VtButton(const QString& text, VtButtonKind kind = VtButtonKind::filled, QWidget* parent = nullptr);

    void setStyleFn(VtStyleFn fn);
    // A glyph of the icon font before the label; 0 for none.
    void setGlyph(char32_t glyph);
    VtButtonStyle resolvedStyle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    VtButtonKind kind_;
    VtStyleFn styleFn_;
    char32_t glyph_ = 0;
};

// A view whose main action is one button: when the view first comes on screen, the
// button `mainButton` gives (the view may have built it again meanwhile) takes the
// keyboard focus, and Return and Enter press whichever button of the view has the focus,
// as Space does. Installed once on the view.
void vtFocusMainAction(QWidget* view, std::function<QAbstractButton*()> mainButton);

class VtIconButton : public VtStatefulButton {
    Q_OBJECT
public:
    VtIconButton(char32_t glyph, const QString& tooltip, QWidget* parent = nullptr);
    void setGlyph(char32_t glyph);
    char32_t glyph() const { return glyph_; }
    void setIconSize(double px);
    void setColorRole(VtColor role);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    char32_t glyph_;
    double iconPx_ = 24;
    std::optional<VtColor> role_;
};

}  // namespace vt
