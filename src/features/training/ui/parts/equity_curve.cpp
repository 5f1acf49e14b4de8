/*
 * Lays out a legend, a line chart and a verdict for up to three equity curves, or nothing when the
 * curves cannot be compared. The constructor checks the lengths first and leaves chart_ null if
 * they do not fit, which the later handlers test for. The value lists are held by shared pointer,
 * so recolor() can hand the same data to the chart with new colours. The chart gets its series
 * only there, while a resize changes only its height.
 */
#include "features/training/ui/parts/equity_curve.h"

#include "design/flow_layout.h"
#include "design/layout.h"
#include "design/mini_line_chart.h"
#include "design/text.h"
#include "features/training/ui/review_texts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vt {

namespace {

// A legend swatch: a solid bar, or three small squares for the dotted rule line.
class Swatch final : public QWidget {
public:
    Swatch(VtColor role, bool dotted, QWidget* parent) : QWidget(parent), role_(role), dotted_(dotted) {
        setFixedSize(10, 2);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor c = vtPalette(this).color(role_);
        if (!dotted_) {
            p.fillRect(rect(), c);
            return;
        }
        // Squares 2 wide start at x = 0, 4 and 8, so the last ends at 10, the full width of the
        // swatch.
        for (int i = 0; i < 3; ++i) p.fillRect(QRect(i * 4, 0, 2, 2), c);
    }

private:
    VtColor role_;
    bool dotted_;
};

// Builds one legend entry. With no wrapping and a fixed size, the flow layout can move an entry to
// the next line but not squeeze or break it.
QWidget* key(const QString& label, double pct, VtColor role, bool dotted, QWidget* parent, const QString& id) {
    auto* box = new QWidget(parent);
    box->setObjectName(id);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(new Swatch(role, dotted, box), 0, Qt::AlignVCenter);
    auto* t = new VtText(equityKeyText(label, pct), VtTextStyle(12, 400, VtColor::textMuted).withTabular(), box);
    t->setWordWrap(false);
    row->addWidget(t, 0, Qt::AlignVCenter);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

double chartHeightFor(const QWidget* w) { return VtLayout::of(w).sizeClass == VtSizeClass::compact ? 190 : 240; }

}  // namespace

EquityCurve::EquityCurve(std::vector<double> equity, std::vector<double> hold, std::vector<double> rule,
                         std::optional<Scorecard> score, QWidget* parent)
    : QWidget(parent),
      equity_(std::make_shared<const std::vector<double>>(std::move(equity))),
      hold_(std::make_shared<const std::vector<double>>(std::move(hold))),
      rule_(std::make_shared<const std::vector<double>>(std::move(rule))) {
    setObjectName(QStringLiteral("equity-curve"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The rule curve is optional: it is drawn only when it has a value for each point of equity.
    // With 50 equity points, a rule of 50 is drawn and an empty one is left out, while the other
    // two curves still show.
    hasRule_ = rule_->size() == equity_->size() && rule_->size() >= 2;
    shows_ = hold_->size() >= 2 && equity_->size() == hold_->size();
    // Leaves before any child is made. The size methods then report zero, so the empty widget
    // takes no room.
    if (!shows_) {
        hide();
        return;
    }
    // The figures are worked out once here and shared by the legend, the accessible name and the
    // verdict, so the three agree. A missing score is passed as a null pointer.
    const EquityFigures f = equityFigures(*equity_, *hold_, *rule_, score ? &*score : nullptr);

    auto* legend = new QWidget(this);
    legend->setObjectName(QStringLiteral("equity-legend"));
    auto* flow = new VtFlowLayout(legend, 12, 2);
    flow->addWidget(key(QStringLiteral("你"), f.you, VtColor::accent, false, legend, QStringLiteral("equity-key-you")));
    flow->addWidget(key(QStringLiteral("一直拿着"), f.hold, VtColor::textMuted, false, legend, QStringLiteral("equity-key-hold")));
    // The legend entry and the explanation at the bottom depend on the figure f.rule, while the
    // line itself depends on hasRule_.
    if (f.rule)
        flow->addWidget(key(QStringLiteral("照规则"), *f.rule, VtColor::textSubtle, true, legend, QStringLiteral("equity-key-rule")));
    col->addWidget(legend);
    col->addSpacing(4);

    chart_ = new MiniLineChart(this);
    chart_->setObjectName(QStringLiteral("equity-chart"));
    chart_->setAccessibleName(QStringLiteral("资金曲线（三条线）：") + equityCurveText(f));
    chart_->setChartHeight(chartHeightFor(this));
    col->addWidget(chart_);
    col->addSpacing(4);

    auto* verdict = new VtText(equityVerdict(f), VtTextStyle(12, 400, VtColor::textMuted).withTabular(), this);
    verdict->setObjectName(QStringLiteral("equity-verdict"));
    col->addWidget(verdict);
    if (f.rule) {
        auto* ruleText = new VtText(kRuleText, VtTextStyle(12, 400, VtColor::textSubtle), this);
        ruleText->setObjectName(QStringLiteral("equity-rule-text"));
        col->addWidget(ruleText);
    }
    vtOnThemeChange(this, [this] { recolor(); });
}

// The curves' colours are read from the palette and stored in the series, so a theme change has to
// build the series again.
void EquityCurve::recolor() {
    if (!chart_) return;
    const VtPalette& pal = vtPalette(this);
    // The same value lists each time: only the colours are new.
    std::vector<MiniSeries> series{MiniSeries(hold_, pal.textMuted, 1.2)};
    // The order is hold, then the rule if there is one, then equity last and thicker, at 2 against
    // 1.2.
    if (hasRule_) series.emplace_back(rule_, pal.textSubtle, 1.2, 3.0);
    series.emplace_back(equity_, pal.accent, 2);
    chart_->setSeries(std::move(series));
    // The curves are ratios of the starting equity, so 1 is the level of no gain and no loss.
    chart_->setBaseline(1, pal.textSubtle);
}

// The width can cross into another size class, which switches the chart between 190 and 240 high.
void EquityCurve::resizeEvent(QResizeEvent*) {
    if (chart_) chart_->setChartHeight(chartHeightFor(this));
}

bool EquityCurve::hasHeightForWidth() const { return shows_ && layout()->hasHeightForWidth(); }
int EquityCurve::heightForWidth(int w) const { return shows_ ? vtLayoutHeight(layout(), w) : 0; }
QSize EquityCurve::sizeHint() const { return shows_ ? QSize(320, heightForWidth(320)) : QSize(0, 0); }

}  // namespace vt
