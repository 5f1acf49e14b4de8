#pragma once
// The running account of the game in the order column: the result so far, the
// position, automatic play and the take-profit / stop-loss brackets.

#include "features/training/model/session_view.h"
#include "features/training/state/playback.h"
#include "state/state.h"

#include <QWidget>

#include <optional>

class QAbstractButton;

namespace vt {

class Fold;
class PlaybackRow;
class VtText;

struct BracketChoice {
    std::optional<double> stopLoss;
    std::optional<double> takeProfit;
};

// The brackets for the open position: none when the dialog is cancelled.
QCoro::Task<std::optional<BracketChoice>> showBracketSheet(QWidget* context, SessionView view);

class LedgerTier : public QWidget {
    Q_OBJECT
public:
    LedgerTier(state::Scope& scope, PlaybackController::Tick tick, QWidget* parent = nullptr);
    // locked: busy or finished.
    void setView(const SessionView& view, bool busy, bool locked);

    Fold* playbackFold() const { return playback_; }
    PlaybackRow* playbackRow() const { return playbackRow_; }
    QAbstractButton* bracketRow() const { return bracket_; }

private:
    void editBrackets();

    state::Scope& scope_;
    bool locked_ = false;
    VtText* pnl_;
    VtText* pnlPct_;
    VtText* position_;
    Fold* playback_;
    PlaybackRow* playbackRow_;
    QAbstractButton* bracket_;
    VtText* bracketText_;
    bool editing_ = false;
};

}  // namespace vt
