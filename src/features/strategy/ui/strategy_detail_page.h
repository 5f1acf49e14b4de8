#pragma once
// "/strategy/:id": one strategy's page: its rule in a sentence, the ruler, historical
// examples, the player's record with it, its explanations, playbook and back-test, and
// in the app bar practice under it and (for the player's own) editing it.

#include "features/strategy/model/train_strategy.h"
#include "state/state.h"

#include <QWidget>

#include <optional>

namespace vt {

class VtAppBar;
class VtAsyncView;
class VtButton;

class StrategyDetailPage : public QWidget {
    Q_OBJECT
public:
    // scope: the app's holders; found through the window when none is given.
    explicit StrategyDetailPage(QString id, state::Scope* scope = nullptr, QWidget* parent = nullptr);
    ~StrategyDetailPage() override;

    const QString& id() const { return id_; }
    QString title() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void attach(state::Scope& scope);
    void refresh();
    void refreshBar();
    std::optional<TrainStrategy> strategyOf(const QString& id) const;
    std::optional<int> minN() const;
    QCoro::Task<> edit();

    QString id_;
    state::Scope* scope_ = nullptr;
    VtAppBar* bar_;
    VtButton* editButton_ = nullptr;
    VtButton* trainButton_ = nullptr;
    VtAsyncView* async_ = nullptr;
    bool busy_ = false;
    state::Watch examples_;
    state::Watch book_;
    state::Watch locals_;
    state::Watch links_;
};

}  // namespace vt
