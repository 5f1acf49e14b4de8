#pragma once
// The /practice screen: today's suggestion, the weekly theme, the strategy entry, the
// grid of training modes with the custom-training entry, and the pattern and goal rows.
// It holds no state of its own and is rebuilt from the holders it watches.

#include "features/lobby/model/mode_catalog.h"
#include "state/state.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace vt {

class ModeGrid;
class VtPullRefresh;

class LobbyPage : public QWidget {
    Q_OBJECT
public:
    // scope: the app's holders; found through the window when none is given.
    explicit LobbyPage(state::Scope* scope = nullptr, QWidget* parent = nullptr);
    ~LobbyPage() override;

    VtPullRefresh* scroll() const { return scroll_; }
    ModeGrid* grid() const { return grid_; }
    // Pull to refresh: the catalogue, recent games, suggestion, week and goals again;
    // ends when the new mode list has come (or failed).
    QCoro::Task<> refreshAll();

protected:
    void showEvent(QShowEvent* e) override;

private:
    enum class Cards { none, placeholders, cards };
    enum class GridState { none, skeleton, failure, grid };

    void attach(state::Scope& scope);
    void refresh();
    void push(const QString& location);

    state::Scope* scope_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* cardsHost_ = nullptr;
    QWidget* gridHost_ = nullptr;
    QWidget* patternHost_ = nullptr;
    QWidget* goalHost_ = nullptr;
    VtPullRefresh* scroll_ = nullptr;
    ModeGrid* grid_ = nullptr;
    Cards cards_ = Cards::none;
    GridState gridState_ = GridState::none;
    // What the grid was last built from.
    std::optional<std::vector<TrainMode>> gridModes_;
    ModeGames gridGames_;
    ModePools gridPools_;
    state::Watch modes_;
    state::Watch pools_;
    state::Watch profile_;
    state::Watch loginExpired_;
};

}  // namespace vt
