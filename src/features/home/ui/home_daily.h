#pragma once
// The day's question for everyone: its mode, how many have played it, the player's
// rank with the top of the board, and the way into the game.

#include "features/training/model/catalog.h"
#include "state/state.h"

#include <QWidget>

#include <optional>

namespace vt {

// Takes no space without a question, unless its holder failed (then a failure card).
// Inset 16 px at the sides with a 16 px gap below, as the page places it.
class HomeDailyCard : public QWidget {
    Q_OBJECT
public:
    explicit HomeDailyCard(state::Scope& scope, QWidget* parent = nullptr);

private:
    void refresh();
    state::Scope& scope_;
    std::optional<DailyQuestion> shown_;
    bool shownSignedIn_ = false;
    bool failed_ = false;
    state::Watch daily_;
    state::Watch auth_;
};

}  // namespace vt
