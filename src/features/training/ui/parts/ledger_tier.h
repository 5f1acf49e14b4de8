#pragma once
// The running account of the game in the order column: the result so far against
// simply holding, the liquidation distance, the account figures, the days watched and
// held, every fill, automatic play and the take-profit / stop-loss brackets.

#include "features/training/model/session_view.h"
#include "features/training/state/playback.h"
#include "features/training/ui/ledger_texts.h"
#include "design/button.h"
#include "state/state.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class QGridLayout;
class QVBoxLayout;

namespace vt {

class FitLine;
class Fold;
class PlaybackRow;
class VtButton;
class VtIcon;
class VtText;

class PnlCard : public QWidget {
    Q_OBJECT
public:
    explicit PnlCard(QWidget* parent = nullptr);
    void setView(const SessionView& view);

private:
    VtText* pnl_;
    VtText* pct_;
    VtText* unrealized_;
    QWidget* hold_;
    VtText* holdLead_;
    VtText* holdVerdict_;
    QWidget* seeded_;
    VtText* seededText_;
};

class LiquidationBar : public QWidget {
    Q_OBJECT
public:
    explicit LiquidationBar(QWidget* parent = nullptr);
    void setText(const LiquidationText& text);
    const LiquidationText& shown() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    LiquidationText text_;
    VtText* label_;
    VtText* price_;
    FitLine* distance_;
};

// The account figures in two columns of cells of one height.
class StatGrid : public QWidget {
    Q_OBJECT
public:
    explicit StatGrid(QWidget* parent = nullptr);
    void setPairs(const std::vector<StatPair>& pairs);
    // The height every cell gets: the tallest label over value, borders and spacing.
    int cellExtent() const;

protected:
    void changeEvent(QEvent* e) override;

private:
    void place();
    std::vector<StatPair> pairs_;
    QGridLayout* grid_;
};

class DayStrip : public QWidget {
    Q_OBJECT
public:
    explicit DayStrip(QWidget* parent = nullptr);
    void setItems(const std::array<DayItem, 4>& items);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::array<FitLine*, 4> items_{};
};

// Every fill, newest first; six unless expanded.
class FillList : public QWidget {
    Q_OBJECT
public:
    explicit FillList(QWidget* parent = nullptr);
    void setFills(const std::vector<TrainFill>& fills);
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);
    QAbstractButton* footer() const { return footer_; }
    int rowCount() const;

private:
    void rebuild();
    std::vector<TrainFill> fills_;
    bool expanded_ = false;
    QVBoxLayout* rows_;
    QAbstractButton* footer_;
    VtText* footerText_;
};

class BracketRow : public VtStatefulButton {
    Q_OBJECT
public:
    explicit BracketRow(QWidget* parent = nullptr);
    void setView(const SessionView& view, bool locked);
    // The quick adopt of the suggested stop; hidden unless it applies.
    QAbstractButton* adoptButton() const;
    bool locked() const { return locked_; }
    // The hint while no bracket is set, else the two values.
    QString shownText() const;

signals:
    void adopt();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool locked_ = false;
    FitLine* hint_;
    FitLine* values_;
    VtButton* adopt_;
};

class LedgerTier : public QWidget {
    Q_OBJECT
public:
    LedgerTier(state::Scope& scope, PlaybackController::Tick tick, QWidget* parent = nullptr);
    // locked: busy or finished.
    void setView(const SessionView& view, bool busy, bool locked);

    // The blocks on screen, top to bottom.
    std::vector<LedgerBlock> shownBlocks() const;
    PnlCard* pnlCard() const { return pnl_; }
    LiquidationBar* liquidationBar() const { return liquidation_; }
    StatGrid* statGrid() const { return stats_; }
    Fold* fillsFold() const { return fillsFold_; }
    FillList* fillList() const { return fills_; }
    Fold* playbackFold() const { return playback_; }
    PlaybackRow* playbackRow() const { return playbackRow_; }
    BracketRow* bracketRow() const { return bracket_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void editBrackets();
    void adoptSuggestion();
    QWidget* blockWidget(LedgerBlock block) const;

    state::Scope& scope_;
    bool locked_ = false;
    PnlCard* pnl_;
    LiquidationBar* liquidation_;
    StatGrid* stats_;
    DayStrip* days_;
    Fold* fillsFold_;
    FillList* fills_;
    Fold* playback_;
    PlaybackRow* playbackRow_;
    BracketRow* bracket_;
    bool editing_ = false;
    bool narrow_ = false;
};

}  // namespace vt
