#pragma once
// The screen at "/": the daily question, the status row, and a body for guests (what
// the game is, lessons, modes) or for signed-in players (verdict or progress, charts,
// today's suggestion, lessons; achievements, board and links at the side). Holds no
// state of its own; it is rebuilt from the holders it watches.

#include "state/state.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QBoxLayout;
class QVBoxLayout;

namespace vt {

class VtPullRefresh;

// Two lists of cards: in one column (main, then side), or on a window wider than 1100
// as a main column and a 336 px side column.
class HomeGrid : public QWidget {
    Q_OBJECT
public:
    HomeGrid(std::vector<QWidget*> main, std::vector<QWidget*> side, QWidget* parent = nullptr);
    bool twoColumns() const { return two_.value_or(false); }

private:
    void arrange();
    std::vector<QWidget*> main_;
    std::vector<QWidget*> side_;
    QWidget* left_;
    QWidget* right_;
    std::optional<bool> two_;
};

// Five links to the other pages.
class HomeLinks : public QWidget {
    Q_OBJECT
public:
    explicit HomeLinks(QWidget* parent = nullptr);
};

class HomePage : public QWidget {
    Q_OBJECT
public:
    // scope: the app's holders; found through the window when none is given.
    explicit HomePage(state::Scope* scope = nullptr, QWidget* parent = nullptr);
    ~HomePage() override;

    VtPullRefresh* scroll() const { return scroll_; }
    // Pull to refresh: profile, recent games, the unfinished game and the suggestion
    // again; ends when the new profile has come (or failed).
    QCoro::Task<> refreshAll();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void attach(state::Scope& scope);
    void refreshBody();

    state::Scope* scope_ = nullptr;
    QVBoxLayout* bodyHost_ = nullptr;
    VtPullRefresh* scroll_ = nullptr;
    std::optional<bool> signedIn_;
    bool resumeChecked_ = false;
    state::Watch auth_;
    state::Watch loginExpired_;
};

}  // namespace vt
