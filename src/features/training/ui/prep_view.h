#pragma once
// What the training screen shows before a game is drawn: the mode's conditions and
// rules, the strategy choice, the start and resume buttons and, on wide windows, how
// to play. Nothing is sent from here; the page starts or resumes the game.

#include "features/strategy/model/train_strategy.h"
#include "state/state.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;
class QScrollArea;

namespace vt {

struct PrepCallbacks {
    std::function<void(std::optional<TrainStrategy>)> onStrategy;  // none clears the choice
    std::function<void(bool)> onBlind;
    std::function<void()> onStart;
    std::function<void(QString)> onResume;
};

class PrepView : public QWidget {
    Q_OBJECT
public:
    PrepView(state::Scope& scope, QString mode, std::optional<QString> pattern, PrepCallbacks callbacks,
             QWidget* parent = nullptr);

    // The page's current choices.
    void setChoices(std::optional<TrainStrategy> strategy, bool blind);

    QScrollArea* scroll() const { return scroll_; }
    bool guideShown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitColumns();
    void refresh();
    void rebuildMain();
    void pickStrategy();

    state::Scope& scope_;
    QString mode_;
    std::optional<QString> pattern_;
    PrepCallbacks cb_;
    std::optional<TrainStrategy> strategy_;
    bool blind_ = false;

    QScrollArea* scroll_;
    QWidget* content_;
    QWidget* main_;
    QVBoxLayout* mainCol_;
    QHBoxLayout* row_;
    QWidget* guide_;
    state::Watch modes_;
    state::Watch patterns_;
    state::Watch pointer_;
    state::Watch practice_;
    bool picking_ = false;
    bool built_ = false;
    QPointer<QAbstractButton> start_;
};

}  // namespace vt
