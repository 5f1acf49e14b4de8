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

// A run of text lines painted by one widget (a report can hold hundreds of rows), each
// with a key, its style and the room above and below it.
class StatsLines : public QWidget {
    Q_OBJECT
public:
    explicit StatsLines(QWidget* parent = nullptr);
    void add(const QString& key, const QString& text, VtTextStyle style, double above, double below);

    QStringList keys() const;
    // The text of the line with this key, or none.
    std::optional<QString> text(const QString& key) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    struct Line {
        QString key;
        VtTextBlock block;
        double above = 0;
        double below = 0;
    };
    std::vector<Line> lines_;
};

// The skill rows, painted by one widget: the pattern's name and game count, then its
// numbers side by side (wrapping), or why there are none.
class StatsSkillRows : public QWidget {
    Q_OBJECT
public:
    explicit StatsSkillRows(const std::vector<ReportSkill>& rows, QWidget* parent = nullptr);

    // "skill-row-" and the name, per row in order.
    QStringList keys() const;
    // What the row with this key shows under its name, figures joined by " | "; none when
    // there is no such row.
    std::optional<QString> detail(const QString& key) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    struct Row {
        QString key;
        VtTextBlock name;
        VtTextBlock count;
        std::vector<VtTextBlock> figures;  // side by side, wrapping
        VtTextBlock note;                 // instead of figures
    };
    // Lays the rows out at a width; with a painter, draws them too.
    double walk(double width, QPainter* p) const;
    std::vector<Row> rows_;
};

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
    const QString& label() const { return label_.text(); }
    const QString& value() const { return value_.text(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    VtTextBlock label_;
    VtTextBlock value_;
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
    // The bucket rows of the span shown; none when it has no buckets.
    StatsLines* rows() const { return rows_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void build();

    ReportTrend trend_;
    bool weekly_;
    StatsSpanChip* weekChip_;
    StatsSpanChip* monthChip_;
    QWidget* content_;
    MiniLineChart* chart_ = nullptr;
    StatsLines* rows_ = nullptr;
    std::optional<bool> narrow_;  // the chips' padding follows the window
};

QWidget* statsMatrix(const ReportMatrix& matrix);
QWidget* statsCosts(const ReportCosts& costs);
QWidget* statsSplit(const ReportSplit& split);
QWidget* statsSkill(const std::vector<ReportSkill>& rows, int minN);
QWidget* statsNotes(const std::vector<QString>& notes);

}  // namespace vt
