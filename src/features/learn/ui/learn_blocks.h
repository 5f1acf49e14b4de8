#pragma once
// The views of a lesson's content blocks: paragraph, points, note, table, figure,
// statistics, link and video. Every text in them is plain text.

#include "features/learn/model/learn_lesson.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QTextLayout;

namespace vt {

class VtScrollFade;

// "+1.50 个百分点", "−0.25 个百分点", "0.00 个百分点" (the minus is U+2212).
QString learnEdgeText(double x);
// "t = −2.0", "t = 1.3", "t = 0.0".
QString learnTText(double x);

// The note's heading: its kind's label (left out when the title begins with it) and
// the title, joined by " · "; empty when both are.
QString learnNoteHeading(const LearnNote& note);

// Where a link block leads.
enum class LearnLinkTarget { route, site, none };
LearnLinkTarget learnLinkTarget(const LearnLink& link);

// A table's columns: flex weight (the longest text, 2 … 14) and minimum width in
// characters (1 … 6 for the first column, 1 … 4 for the others).
struct LearnTableColumns {
    std::vector<int> weights;
    std::vector<int> minChars;
    bool operator==(const LearnTableColumns&) const = default;
};
LearnTableColumns learnTableColumns(const LearnTable& table);
// One character's width at the text scale.
inline double learnTableUnit(double textScale) { return 12 * textScale; }
// 1 + the sum of the columns' minimum widths (characters x unit + 18 each).
double learnTableMinWidth(const LearnTableColumns& columns, double unit);
// Each column's width in `width` (at least the table's minimum width): its flex share,
// but never below its minimum, the excess taken back from the wider columns by flex.
std::vector<double> learnTableWidths(const LearnTableColumns& columns, double unit, double width);

// The view of one block, keyed by its kind ("learn-block-para", …, "learn-video").
QWidget* learnBlockView(const LearnBlock& block, QWidget* parent = nullptr);

// The grid of a table block: cells painted in the column widths of its width.
class LearnTableGrid : public QWidget {
    Q_OBJECT
public:
    explicit LearnTableGrid(const LearnTable& table, QWidget* parent = nullptr);

    double minWidth() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Laid {
        std::vector<double> widths;
        std::vector<double> rowHeights;
        std::vector<std::vector<QStringList>> lines;  // per row, per cell
        double height = 0;
    };
    const Laid& laidAt(double width) const;

    LearnTable table_;
    LearnTableColumns columns_;
    mutable std::vector<std::pair<double, Laid>> kept_;  // by width at the shaped scale, oldest first
    mutable std::vector<std::vector<std::shared_ptr<QTextLayout>>> shaped_;   // per row, per cell
    mutable double shapedScale_ = 0;
};

// A table block: the title, then the grid across the width, or at its minimum width in
// a sideways scroll view with a fade when the width is short of it.
class LearnTableView : public QWidget {
    Q_OBJECT
public:
    explicit LearnTableView(const LearnTable& table, QWidget* parent = nullptr);

    LearnTableGrid* grid() const { return grid_; }
    // The sideways scroll view is in use.
    bool scrolls() const { return scrolls_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void place();
    int titleHeight(int width) const;

    QWidget* title_ = nullptr;
    LearnTableGrid* grid_;
    QScrollArea* scroll_ = nullptr;
    VtScrollFade* fade_ = nullptr;
    bool scrolls_ = false;
    bool sized_ = false;
};

}  // namespace vt
