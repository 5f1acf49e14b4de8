#pragma once
// Moving the game on: one bar, five bars, settling early, the minute line of the
// selected day and a new game; the note on what settling means.

#include "features/training/model/session_view.h"
#include "state/listenable.h"
#include "state/state.h"

#include <QAbstractButton>
#include <QWidget>

#include <memory>
#include <optional>

namespace vt {

class ActionButton;
class VtChartController;
class VtText;

// Asks before settling the game early; true when the player confirmed.
QCoro::Task<bool> confirmSettleEarly(QWidget* context, int barsLeft);

// The chip that opens the minute line of the selected day (or of the last one).
class IntradayEntry : public QAbstractButton {
    Q_OBJECT
public:
    IntradayEntry(state::Scope& scope, std::shared_ptr<VtChartController> chart, QWidget* parent = nullptr);
    ~IntradayEntry() override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();

    state::Scope& scope_;
    std::shared_ptr<VtChartController> chart_;
    std::optional<int> row_;
    ListenerHandle data_;
    ListenerHandle selected_;
};

class AdvanceRow : public QWidget {
    Q_OBJECT
public:
    AdvanceRow(state::Scope& scope, std::shared_ptr<VtChartController> chart, QWidget* parent = nullptr);
    void setView(const SessionView& view, bool busy);

    ActionButton* advanceButton() const { return advance_; }
    ActionButton* step5Button() const { return step5_; }
    ActionButton* settleButton() const { return settle_; }
    ActionButton* newGameButton() const { return newGame_; }
    IntradayEntry* intradayEntry() const { return intraday_; }

private:
    void settleEarly();

    state::Scope& scope_;
    bool atEnd_ = false;
    QString mode_;
    int barsLeft_ = 0;
    ActionButton* advance_;
    ActionButton* step5_;
    ActionButton* settle_;
    IntradayEntry* intraday_;
    ActionButton* newGame_;
    VtText* note_;
    bool confirming_ = false;
};

}  // namespace vt
