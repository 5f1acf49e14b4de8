#pragma once
// The /training screen: one game from its preparation view to the reveal. The page
// drives the session controller, keeps the location in step with the game on screen,
// reacts to every change of the game and chooses what fills the screen.

#include "features/strategy/model/train_strategy.h"
#include "features/training/state/session_controller.h"
#include "features/training/ui/session_reactions.h"
#include "features/training/ui/training_route.h"
#include "state/state.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

class QVBoxLayout;

namespace vt {

class PrepView;
class TrainingBody;
class TrainingHeader;
class TrainingShortcuts;
class VtChartController;

class TrainingPage : public QWidget {
    Q_OBJECT
public:
    // scope: the app's holders; found through the window when none is given.
    explicit TrainingPage(TrainingPageArgs args, state::Scope* scope = nullptr, QWidget* parent = nullptr);
    ~TrainingPage() override;

    const TrainingPageArgs& args() const { return args_; }
    // The router handed the page a new location of its own route.
    void updateArgs(TrainingPageArgs args);

    TrainingContent content() const { return content_; }
    TrainingBody* body() const { return body_; }
    PrepView* prepView() const { return prepView_; }
    TrainingShortcuts* shortcuts() const { return shortcuts_; }
    TrainingHeader* header() const { return header_; }
    const PageFacts& facts() const { return facts_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    using GameKey = std::pair<QString, int>;

    void attach(state::Scope& scope);
    void startCurrentMode();
    void retry();  // the error view's
    void openNewSession(bool resumeActive);
    void beginFromPrep();
    void resumeFromPrep(const QString& sessionId);
    std::optional<QString> strategyId() const;
    std::optional<TrainStrategy> shownStrategy() const;
    void pickNoHint(bool value);
    void pushNoHint();
    void applyEntryChartParams();
    void bindChartParams(const SessionView& view);
    void writeSessionUrl(const QString& id);
    void onSessionChange(const SessionUiState& prev, const SessionUiState& next);
    void carryOut(const Reaction& r, const SessionUiState& next);
    void maybeShowHowToPlay(int playedBars);
    void dismissHowToPlay();
    void rebuild();
    void afterFrame(std::function<void()> fn);

    TrainingPageArgs args_;
    state::Scope* scope_ = nullptr;
    SessionController* controller_ = nullptr;
    PageFacts facts_;
    bool prep_;
    bool begun_ = false;  // the player began or resumed from the prep view
    bool noHint_;
    std::optional<QString> writtenId_;
    std::optional<GameKey> bindKey_;
    bool bindPending_ = false;
    std::optional<GameKey> prefsKey_;
    std::optional<TrainStrategy> picked_;
    bool strategyPicked_ = false;
    // The first-game strip: decided on once per visit, and on screen.
    bool howToPlayTriggered_ = false;
    bool howToPlayShown_ = false;

    TrainingContent content_ = TrainingContent::loading;
    bool contentBuilt_ = false;
    QVBoxLayout* layout_;
    TrainingHeader* header_;
    QWidget* contentWidget_ = nullptr;
    TrainingBody* body_ = nullptr;
    PrepView* prepView_ = nullptr;
    TrainingShortcuts* shortcuts_ = nullptr;
    std::shared_ptr<VtChartController> chart_;
    state::Watch session_;
    state::Watch book_;
};

}  // namespace vt
