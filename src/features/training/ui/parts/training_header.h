#pragma once
// The top of the training screen: the wide header row from 1000 px, else a compact bar
// with the goal or previous-game line under it. Both say what kind of game this is and
// where it stands, and open the glossary and (with a keyboard) the key list.

#include "design/button.h"
#include "features/training/model/session_view.h"
#include "features/training/ui/header_texts.h"
#include "state/state.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace vt {

class FitLine;
class VtText;

// A fully rounded chip with a 1 px border; tappable only when given an action.
class PillChip : public VtStatefulButton {
    Q_OBJECT
public:
    PillChip(VtColor border, std::optional<VtColor> fill = std::nullopt, QWidget* parent = nullptr);
    void setTappable(bool tappable);
    bool tappable() const { return tappable_; }
    QHBoxLayout* row() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    VtColor border_;
    std::optional<VtColor> fill_;
    bool tappable_ = false;
};

// "今日" on today's question, "今天的一题 →" while today's question is still open.
class TrainingDailySlot : public QWidget {
    Q_OBJECT
public:
    TrainingDailySlot(state::Scope& scope, bool gameIsDaily, QWidget* parent = nullptr);
    DailySlotKind kind() const { return kind_; }

private:
    void refresh();
    state::Scope& scope_;
    bool daily_;
    DailySlotKind kind_ = DailySlotKind::none;
    std::optional<QString> todoLocation_;
    state::Watch question_;
    QHBoxLayout* row_;
};

// "这一局：{title}" with the flag, and the progress in the colour of how it is going.
class GoalLine : public QWidget {
    Q_OBJECT
public:
    GoalLine(const QString& title, std::optional<QString> progress, std::optional<bool> onTrack, int maxLines,
             QWidget* parent = nullptr);
    void setMaxLines(int lines);

private:
    VtText* title_;
};

class PrevLine : public QWidget {
    Q_OBJECT
public:
    explicit PrevLine(const TrainPrev& prev, QWidget* parent = nullptr);
};

class TrainingHeader : public QWidget {
    Q_OBJECT
public:
    explicit TrainingHeader(QWidget* parent = nullptr);
    void attach(state::Scope& scope);
    // view: none before a game is drawn.
    void setState(const SessionView* view, bool noHint);

    bool isWide() const { return wide_; }
    const TrainingHeaderPlan& plan() const { return plan_; }
    // Lines the goal title takes under the compact bar (0 without a goal chip).
    int goalLines() const { return goalLines_; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    struct Shown {
        TrainingHeaderPlan plan;
        std::optional<QString> goalTitle;
        std::optional<QString> goalProgress;
        std::optional<bool> goalOnTrack;
        std::optional<TrainPrev> prev;
        bool daily = false;
        bool narrow = false;  // tap targets are a finger high
        int goalLines = 0;
        bool operator==(const Shown&) const = default;
    };
    Shown shownFor(const SessionView* view) const;
    void rebuild();
    void buildWide();
    void buildCompact();
    QWidget* patternChip(const PatternChipSpec& spec, double maxWidth);
    QWidget* progressChip();
    int measureGoalLines() const;

    state::Scope* scope_ = nullptr;
    std::optional<SessionView> viewFacts_;  // what the header reads of the game (no bars)
    bool noHint_ = false;
    bool wide_ = true;
    TrainingHeaderPlan plan_;
    std::optional<Shown> built_;
    int goalLines_ = 0;
    QVBoxLayout* col_;
    QWidget* content_ = nullptr;
    VtText* progress_ = nullptr;
};

}  // namespace vt
