#pragma once
// The trading hand of the order column: the pinned focus note, the buy / sell-or-cover
// / short buttons, the order-size slider with its quantity preview, and the routines
// that send an order with the reason the player picked.

#include "features/training/model/session_view.h"
#include "state/state.h"

#include <QWidget>

#include <optional>

namespace vt {

class ActionButton;
class VtIcon;
class VtText;
class VtFlowLayout;

// Sends one order with the picked reason, then clears the pick whatever came of it.
QCoro::Task<> sendOrder(state::Scope* scope, TradeSide side, std::optional<double> pct, std::optional<int> qty = std::nullopt);
// Sells a long position or covers a short one; a fraction too small for a lot closes one lot.
void sendClose(state::Scope* scope, const SessionView& view, double fraction);

class OrderActions : public QWidget {
    Q_OBJECT
public:
    explicit OrderActions(state::Scope& scope, QWidget* parent = nullptr);
    void setView(const SessionView& view, bool busy);

    ActionButton* buyButton() const { return buy_; }
    ActionButton* sellButton() const { return sell_; }
    ActionButton* shortButton() const { return short_; }
    // The focus note is on screen.
    bool focusLineShown() const;

private:
    void refreshFocus();

    state::Scope& scope_;
    state::Watch focus_;
    bool finished_ = true;
    QWidget* focusLine_;
    VtText* focusText_;
    ActionButton* buy_;
    ActionButton* sell_;
    ActionButton* short_;
};

// The order size: the slider's stops run from the smallest fraction the size holder
// takes (5 %) over 10 % … 100 %; a size set by key stays where it is.
class SizeSlider : public QWidget {
    Q_OBJECT
public:
    explicit SizeSlider(QWidget* parent = nullptr);
    void setValue(double fraction);
    double value() const { return value_; }
    static double stopNear(double position);       // 0 … 1 along the track
    static double positionOf(double fraction);
    static constexpr double kMin = 0.05;

    QSize sizeHint() const override;

signals:
    void changed(double fraction);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QRectF track() const;
    void pick(double x);
    double value_ = 0.5;
};

class PositionSlider : public QWidget {
    Q_OBJECT
public:
    explicit PositionSlider(state::Scope& scope, QWidget* parent = nullptr);
    // enabled: the order size may be changed (not while busy or after the game).
    void setView(const SessionView& view, bool enabled);
    SizeSlider* slider() const { return slider_; }
    QString percentText() const;

private:
    void refresh(const SessionView* view);

    state::Scope& scope_;
    state::Watch pct_;
    VtText* percent_;
    SizeSlider* slider_;
    QWidget* preview_;
    VtFlowLayout* previewFlow_;
};

}  // namespace vt
