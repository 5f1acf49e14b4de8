#pragma once
// "/strategy": the built-in strategies and the player's own, each on a tile with its
// record, and the actions around them: practise, open, write, copy, edit, archive.

#include "features/strategy/model/train_strategy.h"
#include "features/strategy/state/local_strategies.h"
#include "state/state.h"

#include <QWidget>

#include <optional>

namespace vt {

class VtAppBar;
class VtAsyncView;
class VtButton;
class VtPullRefresh;
class StrategyLibraryBody;

class StrategyPage : public QWidget {
    Q_OBJECT
public:
    // scope: the app's holders; found through the window when none is given.
    explicit StrategyPage(state::Scope* scope = nullptr, QWidget* parent = nullptr);
    ~StrategyPage() override;

    StrategyLibraryBody* body() const;
    bool busy() const { return busy_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void attach(state::Scope& scope);
    void refresh();
    void setBusy(bool busy);
    void toast(const QString& message);

    QCoro::Task<> newStrategy();
    QCoro::Task<> newFromTemplate(TrainStrategy strategy);
    QCoro::Task<> edit(TrainStrategy strategy);
    QCoro::Task<> archive(TrainStrategy strategy);
    QCoro::Task<> create(TrainStrategy* tmpl);
    void train(const TrainStrategy& strategy);

    state::Scope* scope_ = nullptr;
    VtAppBar* bar_;
    VtButton* newButton_;
    VtPullRefresh* refresh_ = nullptr;
    VtAsyncView* async_ = nullptr;
    LocalStrategyList shownLocals_;
    bool busy_ = false;
    bool newBusy_ = false;
    state::Watch book_;
    state::Watch locals_;
};

}  // namespace vt
