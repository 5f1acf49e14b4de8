/*
 * Draws the strategy page's two figures with plain child widgets placed by hand. Both cards put a
 * fixed-height figure into a column with wrapping texts, so their height depends on their width.
 * The figures share one centred box and one line chart helper that takes its colours from the
 * theme. The ruler adds vertical lines and dots, placed from the same marks that its legend lists.
 * A ruler must pass StrategyRulerCard::ok() before its card is built.
 */
#include "features/strategy/ui/strategy_figures.h"

#include "core/format/number_text.h"
#include "design/flow_layout.h"
#include "design/layout.h"
#include "design/mini_line_chart.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/strategy/model/strategy_ruler.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vt {

namespace {

constexpr int kFigureMaxWidth = 420;
constexpr int kFigureHeight = 56;
// The side of the square that a mark's dot fills; the dot's position is its top left corner, so
// the size also enters that sum.
constexpr int kMark = 7;

// The small line chart in the theme's colours, following a change of theme.
MiniLineChart* lineChart(std::vector<double> values, double baseline, VtColor lineRole, QWidget* parent) {
    auto* chart = new MiniLineChart(parent);
    // The chart is only a picture here, so mouse events pass through to the widget beneath.
    chart->setAttribute(Qt::WA_TransparentForMouseEvents);
    chart->setChartHeight(kFigureHeight);
    // The callback runs again on later theme changes, so it shares one read-only list of values
    // instead of owning a copy for each series it sets.
    auto shared = std::make_shared<const std::vector<double>>(std::move(values));
    vtOnThemeChange(chart, [chart, shared, baseline, lineRole] {
        const VtPalette& pal = vtPalette(chart);
        chart->setSeries({MiniSeries(shared, pal.color(lineRole), 2)});
        chart->setBaseline(baseline, pal.textSubtle);
    });
    return chart;
}

// A box at most 420 wide and 56 high, centred in the width it gets.
class FigureBox : public QWidget {
public:
    explicit FigureBox(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(kFigureHeight);
    }
    // In a width of 500 the box is 420 wide and starts at 40; in a width of 300 it fills all 300
    // and starts at 0.
    QRect box() const {
        const int w = std::min(width(), kFigureMaxWidth);
        return QRect((width() - w) / 2, 0, w, kFigureHeight);
    }
};

class ExampleFigure final : public FigureBox {
public:
    ExampleFigure(std::vector<double> curve, VtColor role, QWidget* parent) : FigureBox(parent) {
        // The baseline is 0, so the curve is read against zero; the ruler passes its entry close
        // instead.
        line_ = lineChart(std::move(curve), 0, role, this);
    }

protected:
    // There is no layout inside the figure, so the chart gets its place here, on each resize.
    void resizeEvent(QResizeEvent*) override { line_->setGeometry(box()); }

private:
    MiniLineChart* line_;
};

// The marks' vertical lines, over the chart.
class MarkLines final : public QWidget {
public:
    MarkLines(std::vector<StrategyRulerMark> marks, QWidget* parent) : QWidget(parent), marks_(std::move(marks)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const VtPalette& pal = vtPalette(this);
        for (const StrategyRulerMark& m : marks_) {
            // Maps x from -1..1 to a pixel column. The width less one keeps x = 1 inside the
            // widget: at 420 wide, -1 gives column 0, 0 gives 209.5 rounded to 210, and 1 gives
            // column 419.
            const int x = static_cast<int>(std::round((width() - 1) * (m.x + 1) / 2));
            p.fillRect(QRect(x, 0, 1, height()), m.exit ? pal.textMuted : pal.text);
        }
    }

private:
    std::vector<StrategyRulerMark> marks_;
};

class MarkDot final : public QWidget {
public:
    // The dot keeps only the exit flag for its colour; RulerFigure, which holds the whole mark,
    // decides where it goes.
    MarkDot(const StrategyRulerMark& mark, QWidget* parent) : QWidget(parent), exit_(mark.exit) {
        setObjectName(mark.key());
        setFixedSize(kMark, kMark);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        p.setPen(Qt::NoPen);
        p.setBrush(exit_ ? pal.textMuted : pal.text);
        p.drawEllipse(QRectF(rect()));
    }

private:
    bool exit_;
};

class RulerFigure final : public FigureBox {
public:
    // The ruler must be drawable: entryI indexes the closes unchecked, and front() and back() need
    // at least one close.
    RulerFigure(const StrategyRuler& ruler, QWidget* parent) : FigureBox(parent), marks_(strategyRulerMarks(ruler)) {
        const std::vector<double> closes = ruler.closes();
        const double entryClose = closes[static_cast<std::size_t>(ruler.entryI)];
        // The line takes the up colour when the last close is at or above the first, so a flat
        // stretch counts as up. The baseline is the entry close, which shows where price stood
        // against the purchase.
        line_ = lineChart(closes, entryClose, closes.back() >= closes.front() ? VtColor::up : VtColor::down, this);
        line_->setObjectName(QStringLiteral("strategy-ruler-chart"));
        // Creation order is stacking order: the lines lie over the chart and the dots over the
        // lines. Each dot is added in the order of marks_, and resizeEvent() pairs them by index.
        lines_ = new MarkLines(marks_, this);
        for (const StrategyRulerMark& m : marks_) dots_.push_back(new MarkDot(m, this));
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const QRect b = box();
        line_->setGeometry(b);
        // The lines get the same rectangle as the chart, so both measure x over the same width.
        lines_->setGeometry(b);
        for (std::size_t i = 0; i < dots_.size(); ++i) {
            const StrategyRulerMark& m = marks_[i];
            // Spreads -1..1 over the width less the dot's size, so a dot at either end stays
            // inside the box. At 420 wide, x = 0 gives 206.5 rounded to 207; the 7 px dot then
            // centres on column 210, where MarkLines draws its line.
            const int x = b.left() + static_cast<int>(std::round((b.width() - kMark) * (m.x + 1) / 2));
            // Vertically, y = -1 puts the dot at the top and y = 1 puts it 49 px down, touching
            // the bottom of the 56 px box.
            const int y = b.top() + static_cast<int>(std::round((b.height() - kMark) * (m.y + 1) / 2));
            dots_[i]->move(x, y);
        }
    }

private:
    std::vector<StrategyRulerMark> marks_;
    MiniLineChart* line_;
    MarkLines* lines_;
    std::vector<MarkDot*> dots_;
};

VtText* text(const QString& s, VtTextStyle style, QWidget* parent, const QString& key = {}) {
    auto* t = new VtText(s, style, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

}  // namespace

StrategyExampleCard::StrategyExampleCard(const StrategyExample& e, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("strategy-example-") + e.tsCode);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(0);
    auto* head = new QWidget(this);
    // The flow layout moves the date to a second line when a long name leaves no room beside it.
    auto* flow = new VtFlowLayout(head, 8, 2);
    flow->addWidget(text(e.name, VtTextStyle(14, 600), head));
    flow->addWidget(text(e.eventDate, VtTextStyle(12, 400, VtColor::textSubtle).withTabular(), head));
    col->addWidget(head);
    if (e.entryPrice) {
        col->addSpacing(4);
        col->addWidget(text(QStringLiteral("进场 ") + fmt::fixed(*e.entryPrice, 2),
                            VtTextStyle(12, 400, VtColor::textMuted).withTabular(), this));
    }
    // A line needs two points, so a missing or shorter curve gets no figure and no gap. A missing
    // afterPct and one of exactly 0 both take the up colour; only a negative one, such as -0.5,
    // takes the down colour.
    if (e.curve && e.curve->size() > 1) {
        col->addSpacing(8);
        // Only the colour tells how it went afterwards.
        const VtColor role = !e.afterPct || *e.afterPct >= 0 ? VtColor::up : VtColor::down;
        auto* figure = new ExampleFigure(*e.curve, role, this);
        figure->setObjectName(QStringLiteral("strategy-example-chart-") + e.tsCode);
        col->addWidget(figure);
    }
    if (!e.note.trimmed().isEmpty()) {
        col->addSpacing(4);
        col->addWidget(text(e.note, VtTextStyle(12, 400, VtColor::textMuted), this,
                            QStringLiteral("strategy-example-note-") + e.tsCode));
    }
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The texts wrap, so a narrow card is taller. The flag tells the parent's layout to ask for
    // the height at its actual width.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

bool StrategyExampleCard::hasHeightForWidth() const { return layout()->hasHeightForWidth(); }
// Asks the card's own layout, so the answer covers wrapped texts and margins along with the fixed
// figure.
int StrategyExampleCard::heightForWidth(int width) const { return vtLayoutHeight(layout(), width); }

QSize StrategyExampleCard::sizeHint() const { return layout()->totalSizeHint(); }

void StrategyExampleCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const VtPalette& pal = vtPalette(this);
    vtPaintDecoration(p, QRectF(rect()), VtDecoration{pal.surfaceHigh, VtSide{1, pal.border}, vtOf(this).brSm()});
}

// Callers need this before building the card, because the constructor takes a plain ruler and its
// figure indexes the closes without checking.
bool StrategyRulerCard::ok(const std::optional<StrategyRuler>& ruler) { return strategyRulerDrawable(ruler); }

StrategyRulerCard::StrategyRulerCard(const StrategyRuler& ruler, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("strategy-ruler"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new RulerFigure(ruler, this));
    col->addSpacing(8);
    auto* legend = new QWidget(this);
    auto* flow = new VtFlowLayout(legend, 12, 2);
    // The marks come from the same function the figure uses, so the legend has an entry for each
    // dot, in the same order.
    for (const StrategyRulerMark& m : strategyRulerMarks(ruler))
        flow->addWidget(text(m.legend(), VtTextStyle(12, 400, VtColor::textMuted).withTabular(), legend, m.legendKey()));
    col->addWidget(legend);
    col->addSpacing(4);
    // Without an exit index the text says that the exit could not be determined and only the entry
    // is marked, so a lone mark does not look like an error.
    col->addWidget(text(ruler.exitI ? QStringLiteral("这段窗口里标出这套规则会在哪一根买、哪一根卖。")
                                    : QStringLiteral("这段窗口里这套规则的出场判不出来，图上只标了进场那一根。"),
                        VtTextStyle(12, 400, VtColor::textSubtle), this, QStringLiteral("strategy-ruler-note")));
    col->addSpacing(2);
    col->addWidget(text(QStringLiteral("示意图：一段历史回放，不是训练局，也不计成绩。"), VtTextStyle(12, 400, VtColor::textSubtle),
                        this, QStringLiteral("strategy-ruler-disclaimer")));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // As with the example card, the notes wrap and the height follows the width.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

bool StrategyRulerCard::hasHeightForWidth() const { return layout()->hasHeightForWidth(); }
int StrategyRulerCard::heightForWidth(int width) const { return vtLayoutHeight(layout(), width); }

QSize StrategyRulerCard::sizeHint() const { return layout()->totalSizeHint(); }

}  // namespace vt
