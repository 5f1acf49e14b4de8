#pragma once
// The control column of a running game, in numbered sections: what can be done now,
// the parameters of the next order and the game's ledger.

#include "features/training/model/session_view.h"
#include "state/state.h"

#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace vt {

class ActionButton;
class AdvanceRow;
class LedgerTier;
class OrderActions;
class OrderTier;
class PositionSlider;
class ReasonRow;
class VtChartController;
class VtText;

// The after-game actions of section 1.
class FinishedActions : public QWidget {
    Q_OBJECT
public:
    FinishedActions(state::Scope& scope, QWidget* parent = nullptr);
    void setView(const SessionView& view, bool busy);

    ActionButton* reviewButton() const { return review_; }
    ActionButton* replayButton() const { return replay_; }
    ActionButton* newGameButton() const { return newGame_; }
    QString message() const;

private:
    void run(bool replay);
    QCoro::Task<> runAsync(bool replay, QString sessionId, QString mode);
    void sync();

    state::Scope& scope_;
    QString sessionId_;
    QString mode_;
    bool busy_ = false;
    bool running_ = false;
    VtText* message_;
    ActionButton* review_;
    ActionButton* replay_;
    ActionButton* newGame_;
};

// Section 1 while the game runs: the order buttons above the advance row.
class NowTier : public QWidget {
    Q_OBJECT
public:
    NowTier(state::Scope& scope, std::shared_ptr<VtChartController> chart, QWidget* parent = nullptr);
    void setView(const SessionView& view, bool busy);
    OrderActions* actions() const { return actions_; }
    AdvanceRow* advance() const { return advance_; }

private:
    OrderActions* actions_;
    AdvanceRow* advance_;
};

class OrderPanel : public QWidget {
    Q_OBJECT
public:
    OrderPanel(state::Scope& scope, std::shared_ptr<VtChartController> chart, QWidget* parent = nullptr);

    // tall: the body's area is at least 500 high; inline: the panel sits under the chart.
    void setView(const SessionView& view, bool busy, bool tall, bool inlined);

    // Section 1 stands beneath the scrolling panel instead of at its end.
    bool tier1Pinned() const { return pinned_; }
    OrderTier* tier1() const { return tier1_; }
    OrderTier* tier2() const { return tier2_; }
    OrderTier* tier3() const { return tier3_; }
    NowTier* now() const { return now_; }
    FinishedActions* finishedActions() const { return finished_; }
    LedgerTier* ledger() const { return ledger_; }
    PositionSlider* slider() const { return slider_; }
    ReasonRow* reasonRow() const { return reasons_; }
    // The sections in the order they stand in the panel.
    QList<OrderTier*> sections() const;

signals:
    // Section 1 moved between the panel and the pinned place under it.
    void tier1PinChanged(bool pinned);

private:
    void arrange(bool finished, bool inlined, bool pinned);
    void arrangeParams(bool inlined);
    void watchReasons(bool allowShort);
    void refreshReasons();

    state::Scope& scope_;
    QVBoxLayout* col_;
    QVBoxLayout* params_;
    OrderTier* tier1_;
    OrderTier* tier2_;
    OrderTier* tier3_;
    NowTier* now_;
    FinishedActions* finished_ = nullptr;
    QWidget* tier1Body_;
    LedgerTier* ledger_;
    PositionSlider* slider_;
    ReasonRow* reasons_;
    std::optional<std::tuple<bool, bool, bool>> arranged_;
    std::optional<bool> paramsInline_;
    bool pinned_ = false;
    // The reasons of the game's mode and the pick, with what the row last heard of the game.
    std::optional<bool> allowShort_;
    bool hasPosition_ = false;
    bool reasonsEnabled_ = false;
    state::Watch reasonList_;
    state::Watch pick_;
};

}  // namespace vt
