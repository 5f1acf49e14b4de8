#pragma once
// The cards of the statistics page and what stands in them: sentences, metrics, the
// trend with its span chips and line, the mode by pattern matrix, costs, the split,
// skill rows and notes. Each prints what the report holds and computes nothing else.

#include "design/button.h"
#include "design/box.h"
#include "design/text.h"
#include "features/stats/model/train_report.h"
#include "state/state.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace vt {

class MiniLineChart;

// A titled card: 16 inside, surface fill, 1 px border; the title, an optional subtitle,
// then 12 px and the content.
class StatsCard : public VtBox {
    Q_OBJECT
public:
    StatsCard(const QString& title, std::optional<QString> subtitle, QWidget* child, QWidget* parent = nullptr);
};

// A 12 px note in the subtle colour, at most 720 wide; add it left-aligned.
class StatsSay : public VtText {
    Q_OBJECT
public:
    explicit StatsSay(const QString& text, QWidget* parent = nullptr);
};

// A label over its value in tabular figures.
class StatsMetric : public QWidget {
    Q_OBJECT
public:
    StatsMetric(const QString& label, const QString& value, QWidget* parent = nullptr);
};

// "这周练什么": the week's theme and a button to practise it; nothing while the week
// loads, when it failed, or when there is no theme.
class StatsNextStep : public QWidget {
    Q_OBJECT
public:
    // `parent`: the page column it stands in (it shows and hides itself there).
    StatsNextStep(state::Scope& scope, QWidget* parent);

private:
    void refresh();

    state::Scope* scope_;
    state::Watch week_;
    std::optional<QString> shownTheme_;  // the theme id on screen
    bool built_ = false;
};

// A span chip of the trend card.
class StatsSpanChip : public VtStatefulButton {
    Q_OBJECT
public:
    StatsSpanChip(const QString& label, bool selected, QWidget* parent = nullptr);
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool selected_;
};

// The growth trend by week or by month. The span is chosen once, from what the report
// holds, and then only by the chips.
class StatsTrend : public QWidget {
    Q_OBJECT
public:
    explicit StatsTrend(ReportTrend trend, QWidget* parent = nullptr);
    bool weekly() const { return weekly_; }
    void setWeekly(bool weekly);
    MiniLineChart* chart() const { return chart_; }

private:
    void build();

    ReportTrend trend_;
    bool weekly_;
    StatsSpanChip* weekChip_;
    StatsSpanChip* monthChip_;
    QWidget* content_;
    MiniLineChart* chart_ = nullptr;
};

QWidget* statsMatrix(const ReportMatrix& matrix);
QWidget* statsCosts(const ReportCosts& costs);
QWidget* statsSplit(const ReportSplit& split);
QWidget* statsSkill(const std::vector<ReportSkill>& rows, int minN);
QWidget* statsNotes(const std::vector<QString>& notes);

}  // namespace vt
