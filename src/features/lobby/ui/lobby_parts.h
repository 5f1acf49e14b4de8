#pragma once
// Small views the lobby and the history share: a card that reacts to taps, a plain card
// frame, a badge and a round dot.

#include "design/button.h"
#include "design/palette.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace vt {

class VtText;

// A card in the surface colour (or a given role) with a 1 px border and small corners.
// With an action it reacts to taps and keys; without one it is inert (its children
// stay usable).
class LobbyCard : public VtStatefulButton {
    Q_OBJECT
public:
    explicit LobbyCard(QWidget* parent = nullptr);

    QVBoxLayout* column() const { return column_; }
    void setAction(std::function<void()> action);
    bool hasAction() const { return static_cast<bool>(action_); }
    void setFill(VtColor role) { fill_ = role; update(); }
    void setOutline(VtColor role) { outline_ = role; update(); }
    void setTransparentFill(bool on) { transparent_ = on; update(); }
    // The palette's radius, or the small radius of the theme.
    void setRadius(std::optional<double> radius) { radius_ = radius; update(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* column_;
    std::function<void()> action_;
    VtColor fill_ = VtColor::surface;
    VtColor outline_ = VtColor::border;
    bool transparent_ = false;
    std::optional<double> radius_;
};

// A label on its own colour at a low alpha: 10 px, weight 600, radius 3.
class LobbyBadge : public QWidget {
    Q_OBJECT
public:
    LobbyBadge(const QString& text, VtColor role, QWidget* parent = nullptr);
    void setText(const QString& text);
    void setRole(VtColor role);
    // Another alpha for the fill (0.14 by default).
    void setFillAlpha(double alpha);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    VtColor role_;
    double alpha_ = 0.14;
};

// A filled circle; a fixed colour wins over the role.
class LobbyDot : public QWidget {
    Q_OBJECT
public:
    LobbyDot(int size, QWidget* parent = nullptr);
    void setColor(std::optional<QColor> color, VtColor role);
    QColor shownColor() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<QColor> color_;
    VtColor role_ = VtColor::border;
};

// A 1 px line in the border colour.
class LobbyDivider : public QWidget {
    Q_OBJECT
public:
    explicit LobbyDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// A child placed with 16 px on both sides (the lobby's inset).
QWidget* lobbyInset(QWidget* child, int left = 16, int top = 0, int right = 16, int bottom = 0);

// The section heading of the lobby (the theme's medium title style).
VtText* lobbyHeading(const QString& text, QWidget* parent = nullptr);

}  // namespace vt
