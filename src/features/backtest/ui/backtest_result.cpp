/*
 * Lays out a finished back-test report as a column of cards, from the sample scope down to the
 * exit mix. The constructor does it in one pass, handing parts of the report to one builder
 * function per card and leaving out cards that have no data. The builders fill a Card with labels,
 * Big figures and half columns; the report_text helpers word the lines that need judgement, while
 * this code chooses colours, order and what to hide. Ratios such as the win rate and exposure are
 * printed as they come with a percent sign, so they must already be in percent.
 */
#include "features/backtest/ui/backtest_result.h"

#include "core/format/number_text.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/backtest/model/report_texts.h"
#include "features/backtest/ui/nav_chart.h"
#include "features/backtest/ui/run_manifest_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vt {

namespace {

namespace rt = report_text;

QString f(double v, int k) { return fmt::fixed(v, k); }

// Zero falls through to the muted colour, and so does NaN, for which both comparisons are false.
VtColor trendRole(double x) { return x > 0 ? VtColor::up : x < 0 ? VtColor::down : VtColor::textMuted; }

VtText* text(const QString& s, VtTextStyle style, QWidget* parent, const QString& key = {}) {
    auto* t = new VtText(s, style, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

VtTextStyle muted(double size = 12) { return VtTextStyle(size, 400, VtColor::textMuted); }

// A full-width box with an optional title; its background is the surface colour unless
// a tint is given.
class Card final : public QWidget {
public:
    // The title and its gap are added only when a title is given; std::nullopt starts the content
    // right at the margin. Callers fill the card through col() and make it the parent of what they
    // add.
    Card(const std::optional<QString>& title, QWidget* parent, std::function<QColor(const VtPalette&)> tint = {})
        : QWidget(parent), tint_(std::move(tint)) {
        col_ = new QVBoxLayout(this);
        col_->setContentsMargins(12, 12, 12, 12);
        col_->setSpacing(0);
        if (title) {
            col_->addWidget(text(*title, VtTextStyle(13, 600), this));
            col_->addSpacing(8);
        }
    }
    QVBoxLayout* col() const { return col_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const VtPalette& pal = vtPalette(this);
        // The tint is a function of the palette and not a fixed colour, so each repaint works it
        // out from the palette then in use. The rectangle is drawn in by half a pixel per side,
        // which keeps a 1 px pen centred on its edge inside the widget.
        vtPaintDecoration(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                          VtDecoration{tint_ ? tint_(pal) : pal.surface, VtSide{1, pal.border}, vtOf(this).brSm()});
    }

private:
    QVBoxLayout* col_;
    std::function<QColor(const VtPalette&)> tint_;
};

// A label over one figure; the figure never wraps and shrinks to fit its width.
class Big final : public QWidget {
public:
    // Label and figure are painted by hand, not held in child widgets, so the size, the accessible
    // name and the shrinking are all handled here.
    Big(const QString& label, const QString& value, VtColor role, bool big, QWidget* parent, const QString& key = {})
        : QWidget(parent), value_(value), role_(role), size_(big ? 26 : 20) {
        if (!key.isEmpty()) setObjectName(key);
        label_ = VtTextBlock(label, muted(11), 1, false);
        // Gives screen readers the label and the figure, which exist only as painted text.
        setAccessibleName(label + QLatin1Char(' ') + value);
        // A big figure asks for its natural width. Small ones ignore theirs, so with equal stretch
        // they share a row evenly whatever the length of their numbers.
        setSizePolicy(big ? QSizePolicy::Preferred : QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Measured with the unshrunk font, so the height stays the same when a narrow width
        // shrinks the figure, and neighbours in a row stay level. A value font of 20 px takes 27
        // px here, next to the label and the 2 px gap.
        setFixedHeight(int(std::ceil(labelHeight() + 2 + valueFont(1).pixelSize() * 1.35)));
    }
    QString value() const { return value_; }
    QSize sizeHint() const override {
        // The wider of label and figure decides. The 4 px extra leave room for rounding, so a
        // figure given its hinted width isn't shrunk.
        return QSize(int(std::ceil(std::max(label_.naturalWidth(), QFontMetricsF(valueFont(1)).horizontalAdvance(value_)))) + 4,
                     height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const VtPalette& pal = vtPalette(this);
        label_.paint(p, QPointF(0, 0), width(), pal);
        const double natural = QFontMetricsF(valueFont(1)).horizontalAdvance(value_);
        // Only ever shrinks. A figure 150 px wide in a 100 px box gets a factor of about 0.67, so
        // a 26 px size drops to about 17; one that fits keeps the factor 1.
        const double shrink = natural > width() && natural > 0 ? width() / natural : 1;
        p.setFont(valueFont(shrink));
        p.setPen(pal.color(role_));
        // drawText takes the baseline, so the ascent of the font in use is added. A shrunk figure
        // thus still starts 2 px below the label.
        p.drawText(QPointF(0, labelHeight() + 2 + QFontMetricsF(p.font()).ascent()), value_);
    }

private:
    // The huge width keeps the label from wrapping, so this is the height of a single line.
    double labelHeight() const { return label_.height(1e6); }
    QFont valueFont(double shrink) const {
        QFont font = VtTextStyle(size_ * shrink, 600).withTabular().font(vtTextScale(this));
        return font;
    }
    VtTextBlock label_;
    QString value_;
    VtColor role_;
    double size_;
};

// One column of a comparison: label, expectancy, optional run-up and a detail line. Used side by
// side by the baseline and split cards.
QWidget* half(const QString& label, const BacktestSummary& s, bool showRunUp, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    col->addWidget(text(label, muted(11), w));
    // Without trades the expectancy would be a meaningless number, so words take its place; the
    // run-up line is left out for the same reason.
    if (s.n < 1) col->addWidget(text(QStringLiteral("没有样本"), VtTextStyle(17, 600, VtColor::textMuted), w));
    else col->addWidget(text(rt::pp(s.expectancy), VtTextStyle(17, 600, trendRole(s.expectancy)).withTabular(), w));
    if (showRunUp && s.n >= 1)
        col->addWidget(text(QStringLiteral("买在涨了 ") + f(s.runUp, 1) + QStringLiteral("% 之后"), VtTextStyle(11, 400, VtColor::textSubtle),
                            w, QStringLiteral("runup-") + label));
    col->addWidget(text(rt::halfLine(s), muted(11).withTabular(), w));
    // Takes up the spare height at the bottom, so columns with and without a run-up line stay
    // aligned at the top.
    col->addStretch(1);
    // The width hint is ignored, so a long detail line in one column can't squeeze the others.
    w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return w;
}

QHBoxLayout* row(int spacing = 12) {
    auto* r = new QHBoxLayout;
    r->setSpacing(spacing);
    return r;
}

QWidget* scopeCard(const BacktestScope& s, QWidget* parent) {
    auto* c = new Card(QStringLiteral("样本口径"), parent);
    c->col()->addWidget(text(rt::scopeLine(s), VtTextStyle(13).withTabular(), c));
    if (s.universeNote) {
        c->col()->addSpacing(4);
        c->col()->addWidget(text(*s.universeNote, muted(), c, QStringLiteral("scope-universe-note")));
    }
    // Holds pointers to the report's lists to avoid copying them; they are used only in the loop
    // below, while `s` is still valid.
    const std::pair<QString, const std::vector<QString>*> skips[] = {
        {QStringLiteral("换月复权修不了，整只跳过"), &s.adjustSkipped}, {QStringLiteral("波动盖不过手续费，整只跳过"), &s.flatSkipped}};
    for (const auto& [label, codes] : skips) {
        // No line comes back when there is nothing to tell, and then the gap is left out as well.
        if (const auto line = rt::skipLine(label, *codes)) {
            c->col()->addSpacing(4);
            c->col()->addWidget(text(*line, muted(), c, QStringLiteral("scope-skip-") + label));
        }
    }
    c->col()->addSpacing(4);
    c->col()->addWidget(text(s.survivorship, muted(), c));
    return c;
}

// Expects at least one warning: the title is added regardless, and the constructor tests for an
// empty list before calling.
QWidget* warningCard(const std::vector<QString>& warnings, QWidget* parent) {
    auto* c = new Card(QStringLiteral("读这份报告之前"), parent, [](const VtPalette& p) { return vtWithAlpha(p.down, 0.10); });
    c->setObjectName(QStringLiteral("bt-warnings"));
    for (const QString& w : warnings) {
        c->col()->addWidget(text(QStringLiteral("· ") + w, VtTextStyle(13), c));
        c->col()->addSpacing(4);
    }
    return c;
}

// Puts the edge over random entry above the raw expectancy, since the latter includes the market's
// own movement. Without a headline the card starts with the three small figures.
QWidget* headlineCard(const BacktestSummary& o, const BacktestScope& scope, QWidget* parent) {
    auto* c = new Card(QStringLiteral("结论"), parent);
    if (const auto h = rt::headline(scope)) {
        // An edge that isn't significant gets the subtle colour whatever its sign, so chance
        // doesn't look like a gain. A significant headline requires edgeLocalPp to be set, as it
        // is dereferenced here.
        const VtColor role = h->significant ? trendRole(*scope.edgeLocalPp) : VtColor::textSubtle;
        auto* big = new Big(QStringLiteral("剥掉择时后，比同期随机入场"), h->value, role, true, c, QStringLiteral("bt-edge-headline"));
        c->col()->addWidget(big, 0, Qt::AlignLeft);
        c->col()->addSpacing(4);
        c->col()->addWidget(text(h->note, muted(), c));
        c->col()->addSpacing(12);
    }
    auto* figures = row();
    figures->addWidget(new Big(QStringLiteral("每笔期望（含行情涨跌）"), rt::pp(o.expectancy), trendRole(o.expectancy), false, c), 1);
    figures->addWidget(new Big(QStringLiteral("胜率"), f(o.winRate, 0) + QStringLiteral("%"), VtColor::text, false, c), 1);
    figures->addWidget(new Big(QStringLiteral("盈亏比"), rt::payoff(o.payoff), VtColor::text, false, c), 1);
    c->col()->addLayout(figures);
    c->col()->addSpacing(8);
    // The three texts go in through a single arg call, which replaces the markers in one pass;
    // chained calls could take a percent sign inside an inserted text for a marker.
    c->col()->addWidget(text(QStringLiteral("中位 %1 · 平均持有 %2 根 · 最差一笔 %3").arg(rt::pp(o.medianRet), f(o.avgHold, 1), rt::pp(o.maxDdOfTrade)),
                             muted().withTabular(), c));
    c->col()->addSpacing(2);
    c->col()->addWidget(text(QStringLiteral("手续费与滑点吃掉 %1 个百分点").arg(f(o.costDrag, 2)), muted().withTabular(), c));
    return c;
}

// Compares the pattern with a random day and, when such trades exist, with another day of the same
// period. The card has two columns or three accordingly.
QWidget* baselineCard(const BacktestReport& r, QWidget* parent) {
    auto* c = new Card(QStringLiteral("和随机入场比"), parent);
    c->setObjectName(QStringLiteral("bt-baseline-card"));
    auto* halves = row();
    halves->addWidget(half(QStringLiteral("这个形态"), r.overall, true, c), 1);
    halves->addWidget(half(QStringLiteral("随机挑一天买"), r.baseline, true, c), 1);
    const bool local = r.baselineLocal.n > 0;
    if (local) halves->addWidget(half(QStringLiteral("同期另一天买"), r.baselineLocal, true, c), 1);
    c->col()->addLayout(halves);
    c->col()->addSpacing(8);
    // The verdict rests on the plain random baseline and edgeT; the timing line below uses the
    // same-period baseline and edgeLocalT. The two t values must not be swapped.
    const auto v = rt::baselineVerdict(r.overall, r.baseline, r.scope.edgeT);
    c->col()->addWidget(text(v.text, v.warn ? VtTextStyle(12, 600, VtColor::down) : muted(), c, QStringLiteral("bt-baseline-verdict")));
    if (local) {
        c->col()->addSpacing(4);
        c->col()->addWidget(text(rt::timingLine(r.overall, r.baseline, r.baselineLocal, r.scope.edgeLocalT), muted(), c,
                                 QStringLiteral("bt-baseline-timing")));
    }
    c->col()->addSpacing(4);
    c->col()->addWidget(text(QStringLiteral("对照组换的只有入场时机：同一批标的、每只票同样多笔、同一段时间、同一条出场规则、同一套费用。"
                                            "「同期另一天」取的是信号前后三个月里的一天 —— 它把行情本身的涨跌剥掉了。"),
                             VtTextStyle(11, 400, VtColor::textSubtle), c));
    return c;
}

// The run-up is switched off for both halves, as the card is about whether the expectancy holds. A
// half without trades says so in its own column.
QWidget* splitCard(const BacktestReport& r, QWidget* parent) {
    auto* c = new Card(QStringLiteral("样本内 vs 样本外"), parent);
    auto* halves = row();
    halves->addWidget(half(QStringLiteral("前 70%（调参段）"), r.inSample, false, c), 1);
    halves->addWidget(half(QStringLiteral("后 30%（验证段）"), r.outOfSample, false, c), 1);
    c->col()->addLayout(halves);
    c->col()->addSpacing(8);
    c->col()->addWidget(text(QStringLiteral("样本内漂亮、样本外崩掉 = 参数是照着历史挑出来的。"), muted(), c));
    return c;
}

QWidget* stopCard(const BacktestSummary& o, QWidget* parent) {
    auto* c = new Card(QStringLiteral("止损设多少 / 是不是走早了"), parent);
    c->col()->addWidget(text(QStringLiteral("赢的那些笔里，80% 中途最多回撤到 ") + f(o.winMaeP80, 1) + QStringLiteral("%"),
                             VtTextStyle(14).withTabular(), c));
    c->col()->addSpacing(2);
    c->col()->addWidget(text(QStringLiteral("止损设得比它浅，就会把「本来能赢但中途难看过」的那批打掉。"), muted(), c));
    c->col()->addSpacing(8);
    // The last figure is the average best floating gain less the expectancy: 6.2 and 1.5 give
    // 4.7pp. The difference is taken before rounding, so it can be 0.1 off from what the rounded
    // numbers suggest.
    c->col()->addWidget(text(QStringLiteral("平均最大浮盈 %1% · 平均最大浮亏 %2% · 留在桌上 %3pp")
                                 .arg(f(o.avgMfe, 1), f(o.avgMae, 1), f(o.avgMfe - o.expectancy, 1)),
                             muted().withTabular(), c, QStringLiteral("bt-left-on-table")));
    c->col()->addWidget(text(QStringLiteral("浮盈的最高点比最终收益高出的部分，就是留在桌上的钱。"), muted(), c));
    return c;
}

QWidget* curveCard(const BacktestCurve& curve, QWidget* parent) {
    // A line needs two points. With fewer, the annual return, drawdown and Sharpe figures are left
    // out too, not just the chart.
    if (curve.nav.size() < 2) {
        auto* c = new Card(QStringLiteral("资金曲线"), parent);
        c->col()->addWidget(text(QStringLiteral("平仓日太少，画不出曲线"), muted(13), c));
        return c;
    }
    auto* c = new Card(QStringLiteral("按它做，账户会怎样"), parent);
    // The dates and values are copied into a shared series, so the chart doesn't depend on the
    // report, which is only passed by reference.
    c->col()->addWidget(new NavChart(std::make_shared<const NavSeries>(NavSeries{curve.dates, curve.nav}), c));
    c->col()->addSpacing(2);
    c->col()->addWidget(text(NavChart::drawdownCaption(), VtTextStyle(11, 400, VtColor::textSubtle), c, QStringLiteral("bt-drawdown-caption")));
    c->col()->addSpacing(8);
    auto* figures = row();
    figures->addWidget(new Big(QStringLiteral("年化"), rt::pp(curve.annualReturn), trendRole(curve.annualReturn), false, c), 1);
    // Coloured as a loss without looking at the sign, unlike the annual return beside it.
    figures->addWidget(new Big(QStringLiteral("最大回撤"), rt::pp(curve.maxDrawdown), VtColor::down, false, c), 1);
    figures->addWidget(new Big(QStringLiteral("夏普"), rt::sharpe(curve.sharpe), VtColor::text, false, c), 1);
    c->col()->addLayout(figures);
    c->col()->addSpacing(8);
    QString exposure = QStringLiteral("有仓位的时间占 ") + f(curve.exposure, 0) + QStringLiteral("%");
    // Skipped signals are named only when there are some; the explanation below then appears as
    // well.
    if (curve.skipped >= 1) exposure += QStringLiteral(" · %1 个信号因并发上限没做成").arg(curve.skipped);
    c->col()->addWidget(text(exposure, muted().withTabular(), c));
    if (curve.skipped > 0)
        c->col()->addWidget(text(QStringLiteral("跳过的多的话，这条曲线代表的是「这条战法的前几个信号」。"), muted(), c));
    return c;
}

QWidget* exitMixCard(const BacktestSummary& o, QWidget* parent) {
    auto* c = new Card(QStringLiteral("怎么走的"), parent);
    c->setObjectName(QStringLiteral("bt-exit-mix"));
    // The total number of trades goes along with the mix, so the helper can relate each exit
    // reason to the whole.
    for (const QString& line : rt::exitMixLines(o.exitMix, o.n)) c->col()->addWidget(text(line, VtTextStyle(13).withTabular(), c));
    return c;
}

}  // namespace

// The scope, the warnings and the run manifest come first and don't depend on trades, so they also
// explain a report in which nothing was filled.
BacktestResult::BacktestResult(const BacktestReport& r, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("bt-result"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(scopeCard(r.scope, this));
    if (!r.warnings.empty()) col->addWidget(warningCard(r.warnings, this));
    if (r.runManifest) col->addWidget(new RunManifestCard(*r.runManifest, r.scope.market, false, this));
    // The cards in this branch rest on the trade summary and would show empty figures at zero
    // trades. The baseline has its own count and is tested separately, since it can be missing
    // while the pattern did trade.
    if (r.overall.n > 0) {
        col->addWidget(headlineCard(r.overall, r.scope, this));
        if (r.baseline.n >= 1) col->addWidget(baselineCard(r, this));
        col->addWidget(splitCard(r, this));
        col->addWidget(stopCard(r.overall, this));
        col->addWidget(curveCard(r.curve, this));
        col->addWidget(exitMixCard(r.overall, this));
    } else {
        auto* empty = new Card(std::nullopt, this);
        empty->setObjectName(QStringLiteral("bt-empty"));
        empty->col()->addWidget(text(QStringLiteral("这组条件下一笔都没成交 —— 下面的数一个都算不出来。"), VtTextStyle(14), empty));
        empty->col()->addWidget(text(QStringLiteral("换个形态，或者把标的数调大试试。"), VtTextStyle(14), empty));
        col->addWidget(empty);
    }
}

}  // namespace vt
