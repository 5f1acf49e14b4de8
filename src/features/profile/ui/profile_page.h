#pragma once
// "/profile", "训练画像": the player's results, the net-win trend, abilities, progress,
// habit findings with their evidence, operation cards, skill per pattern, the reasons,
// tasks, patterns and modes of their trading, and their notes; narrowed to one training
// family from the chips above. Read only.

#include "features/profile/model/train_profile.h"
#include "state/state.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace vt {

class VtAppBar;
class VtAsyncView;
class VtPullRefresh;
class ProfileBody;
struct ProfileBodyState;

class ProfilePage : public QWidget {
    Q_OBJECT
public:
    // scope: the app's holders; found through the window when none is given.
    explicit ProfilePage(QString family, state::Scope* scope = nullptr, QWidget* parent = nullptr);
    ~ProfilePage() override;

    const QString& family() const { return family_; }
    // The family shown now ("all": every game).
    const QString& selected() const { return selected_; }
    void select(const QString& family);
    // The body on screen, if a profile is shown.
    ProfileBody* body() const;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void attach(state::Scope& scope);
    void refresh();
    void refreshBar();
    void refreshContent();
    std::optional<ProfileFamily> selectedFamily() const;
    QCoro::Task<> pullToRefresh();

    QString family_;
    QString selected_;
    state::Scope* scope_ = nullptr;
    VtAppBar* bar_;
    QWidget* column_ = nullptr;
    QWidget* familyBar_ = nullptr;
    QPointer<QWidget> content_;
    QString contentKey_;
    std::optional<TrainProfile> shownProfile_;
    // Per family shown; a new selection starts every family afresh.
    std::map<QString, std::shared_ptr<ProfileBodyState>> bodyStates_;
    QString watchedFamily_;
    std::pair<bool, bool> layoutClass_{false, false};  // narrow, wide
    bool dirty_ = true;
    state::Watch profile_;
    state::Watch familyProfile_;
};

// The sections of one profile in their fixed order, with the table of contents.
class ProfileBody : public QWidget {
    Q_OBJECT
public:
    ProfileBody(const TrainProfile& profile, state::Scope& scope, std::shared_ptr<ProfileBodyState> state,
                std::function<QCoro::Task<>()> onRefresh, std::optional<QString> verdict, QWidget* parent = nullptr);
    ~ProfileBody() override;

    // Scrolls so that the section's top is at the top of the view; nothing when it is absent.
    void jump(const QString& section);
    QWidget* section(const QString& key) const;
    VtPullRefresh* scroll() const { return scroll_; }

private:
    void buildRest();

    struct Sections;
    std::unique_ptr<Sections> sections_;
    std::function<void()> rest_;
    VtPullRefresh* scroll_ = nullptr;
    std::shared_ptr<ProfileBodyState> state_;
};

}  // namespace vt
