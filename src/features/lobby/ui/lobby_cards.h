#pragma once
// The cards and rows of the lobby: today's suggestion, the weekly theme, the strategy
// entry, the pattern row and the goal row, and the skeleton slots of the cards.

#include "state/state.h"

#include <QMargins>
#include <QWidget>

#include <functional>

namespace vt {

class LobbyCard;

// Today's suggested game; no space at all unless a suggestion is loaded and shows.
class SuggestionCard : public QWidget {
    Q_OBJECT
public:
    SuggestionCard(state::Scope& scope, QMargins padding, bool hideResume, QWidget* parent = nullptr);
    bool showing() const;

private:
    void refresh();
    state::Scope& scope_;
    bool hideResume_;
    LobbyCard* card_ = nullptr;
    state::Watch watch_;
};

// The weekly theme; no space at all without a loaded week that has a theme.
class WeekCard : public QWidget {
    Q_OBJECT
public:
    WeekCard(state::Scope& scope, QMargins padding, QWidget* parent = nullptr);
    bool showing() const;

private:
    void refresh();
    state::Scope& scope_;
    LobbyCard* card_ = nullptr;
    state::Watch watch_;
};

// Starts a game under a chosen strategy; opens the picker once when the page's location
// asks for it with "open=strategy-picker".
class StrategyEntryCard : public QWidget {
    Q_OBJECT
public:
    explicit StrategyEntryCard(state::Scope& scope, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void refresh();
    void pickAndStart();
    state::Scope& scope_;
    QWidget* count_;
    QWidget* content_;
    bool pickerHandled_ = false;
    state::Watch book_;
    state::Watch auth_;
};

// The chart patterns a game can be built on; nothing while they load, fail or are none.
class PatternRow : public QWidget {
    Q_OBJECT
public:
    PatternRow(state::Scope& scope, std::function<void(const QString&)> pick, std::function<void(const QString&)> backtest,
               QWidget* parent = nullptr);

private:
    void refresh();
    state::Scope& scope_;
    std::function<void(const QString&)> pick_;
    std::function<void(const QString&)> backtest_;
    state::Watch watch_;
    state::Watch links_;
};

// The tasks a game can carry; the standing one is marked.
class GoalRow : public QWidget {
    Q_OBJECT
public:
    GoalRow(state::Scope& scope, std::function<void(const QString&)> pick, QWidget* parent = nullptr);

private:
    void refresh();
    state::Scope& scope_;
    std::function<void(const QString&)> pick_;
    state::Watch goals_;
    state::Watch standing_;
    state::Watch links_;
};

enum class LobbySlot { suggest, week, strategy };

// A shimmering block in a card's place while the mode list is unknown.
QWidget* lobbySlot(LobbySlot slot, QWidget* parent = nullptr);

}  // namespace vt
