#pragma once
// "/stats": the statistics report as a column of titled cards, or an empty state
// before the first scored game. Pull down or retry to fetch it again.

#include "features/stats/model/train_report.h"
#include "state/state.h"

#include <QWidget>

namespace vt {

class VtAppBar;
class VtAsyncView;
class VtPullRefresh;

// The loaded report: the empty state, or the cards in their fixed order.
class StatsBody : public QWidget {
    Q_OBJECT
public:
    StatsBody(const TrainReport& report, state::Scope& scope, QWidget* parent = nullptr);
};

// Before the first scored game. `allGames`: finished games, none of them scored.
class StatsEmpty : public QWidget {
    Q_OBJECT
public:
    explicit StatsEmpty(int allGames, QWidget* parent = nullptr);
};

class StatsPage : public QWidget {
    Q_OBJECT
public:
    // scope: the app's holders; found through the window when none is given.
    explicit StatsPage(state::Scope* scope = nullptr, QWidget* parent = nullptr);
    ~StatsPage() override;

    VtAsyncView* asyncView() const { return async_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void attach(state::Scope& scope);
    void refresh();

    state::Scope* scope_ = nullptr;
    VtAppBar* bar_;
    VtPullRefresh* scroll_ = nullptr;
    VtAsyncView* async_ = nullptr;
    std::optional<TrainReport> shown_;
    state::Watch report_;
};

}  // namespace vt
