/*
 * Renders execution lines as rows with a detail text and a verdict, placed in a flow layout.
 * addExecutionRows() is the entry point: it appends one ExecutionRow per line to the caller's
 * column, and each row builds its own Verdict. Heights are passed up from the inner layouts at a
 * given width, because both texts may wrap.
 */
#include "features/training/ui/parts/strategy_execution_lines.h"

#include "design/icons.h"
#include "design/layout.h"
#include "design/text.h"
#include "design/flow_layout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

namespace {

// The mark and the verdict, which wraps inside the room it gets.
class Verdict final : public QWidget {
public:
    Verdict(const ExecutionLine& line, QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        const QString verdict = line.verdict.value_or(QString());
        // Tests whether a judgement exists, not whether it is good: a set false still takes this
        // branch and gets the cross. Only an unset value falls to the muted text with a dot. A
        // missing verdict text counts as empty, so the mark can stand alone.
        if (line.ok) {
            auto* mark = new VtIcon(*line.ok ? icons::check : icons::close, 12, VtColor::text, this);
            mark->setObjectName(*line.ok ? QStringLiteral("exec-mark-ok") : QStringLiteral("exec-mark-broken"));
            row->addWidget(mark, 0, Qt::AlignVCenter);
            row->addSpacing(3);
            auto* t = new VtText(verdict, VtTextStyle(12, 700, VtColor::text), this);
            t->setObjectName(QStringLiteral("exec-verdict"));
            // The stretch hands the text the width left beside the mark, which is the room it
            // wraps in.
            row->addWidget(t, 1);
        } else {
            auto* t = new VtText(QStringLiteral("· ") + verdict, VtTextStyle(12, 400, VtColor::textMuted), this);
            t->setObjectName(QStringLiteral("exec-verdict"));
            row->addWidget(t, 1);
        }
    }
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    int heightForWidth(int w) const override { return vtLayoutHeight(layout(), w); }
};

}  // namespace

ExecutionRow::ExecutionRow(const ExecutionLine& line, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("exec-") + line.title);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    auto* flow = new VtFlowLayout(this, 8, 2);
    flow->setContentsMargins(0, 0, 0, 0);
    auto* what = new VtText(line.title + QLatin1Char(' ') + line.detail, VtTextStyle(12, 400, VtColor::textSubtle).withTabular(), this);
    what->setObjectName(QStringLiteral("exec-detail"));
    flow->addWidget(what);
    flow->addWidget(new Verdict(line, this));
}

bool ExecutionRow::hasHeightForWidth() const { return layout()->hasHeightForWidth(); }
int ExecutionRow::heightForWidth(int width) const { return vtLayoutHeight(layout(), width); }

void addExecutionRows(QVBoxLayout* column, const std::vector<ExecutionLine>& lines, int firstGap, QWidget* parent) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The spacing goes before each row, so nothing trails the last one and an empty list
        // leaves the column untouched. Three lines with a firstGap of 8 get 8, 2 and 2.
        column->addSpacing(i == 0 ? firstGap : 2);
        column->addWidget(new ExecutionRow(lines[i], parent));
    }
}

}  // namespace vt
