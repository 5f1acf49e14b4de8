#include "features/stats/ui/stats_views.h"

#include "app/heading.h"
#include "app/router/locations.h"
#include "app/router/router.h"
#include "design/flow_layout.h"
#include "design/layout.h"
#include "design/mini_line_chart.h"
#include "design/styles.h"
#include "features/lobby/api.h"
#include "features/stats/model/stats_format.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

namespace {

QVBoxLayout* column(QWidget* w, int spacing = 0) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

VtText* text(const QString& s, VtTextStyle style, const QString& name = {}) {
    auto* t = new VtText(s, style);
    if (!name.isEmpty()) t->setObjectName(name);
    return t;
}

// A row line: 12 px muted, tabular figures.
VtText* rowLine(const QString& s, const QString& name) {
    return text(s, VtTextStyle(12, 400, VtColor::textMuted).withTabular(), name);
}

QWidget* metrics(const std::vector<StatsMetricText>& items) {
    auto* box = new QWidget;
    auto* flow = new VtFlowLayout(box, 24, 12);
    for (const StatsMetricText& m : items) {
        auto* metric = new StatsMetric(m.label, m.value);
        metric->setObjectName(m.key);
        flow->addWidget(metric);
    }
    return box;
}

}  // namespace

StatsCard::StatsCard(const QString& title, std::optional<QString> subtitle, QWidget* child, QWidget* parent)
    : VtBox(VtColor::surface, VtColor::border, Corners::small, parent) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(16, 16, 16, 16);
    l->setSpacing(0);
    auto* heading = new VtHeading(title, vtThemeData(this).textTheme.titleMedium);
    heading->setObjectName(QStringLiteral("stats-card-title"));
    l->addWidget(heading);
    if (subtitle) {
        l->addSpacing(4);
        l->addWidget(text(*subtitle, VtTextStyle(12, 400, VtColor::textSubtle), QStringLiteral("stats-card-subtitle")));
    }
    l->addSpacing(12);
    l->addWidget(child);
}

StatsSay::StatsSay(const QString& s, QWidget* parent) : VtText(s, VtTextStyle(12, 400, VtColor::textSubtle), parent) {
    setMaximumWidth(720);
}

StatsMetric::StatsMetric(const QString& label, const QString& value, QWidget* parent) : QWidget(parent) {
    auto* l = column(this, 2);
    auto* labelText = text(label, VtTextStyle(12, 400, VtColor::textSubtle), QStringLiteral("stats-metric-label"));
    labelText->setWordWrap(false);
    auto* valueText = text(value, VtTextStyle(15, 600, VtColor::text).withTabular(), QStringLiteral("stats-metric-value"));
    valueText->setWordWrap(false);
    l->addWidget(labelText);
    l->addWidget(valueText);
}

// ---- next step ---------------------------------------------------------------------

StatsNextStep::StatsNextStep(state::Scope& scope, QWidget* parent) : QWidget(parent), scope_(&scope) {
    column(this);
    hide();
    week_ = scope.watch(weekProvider, [this] { refresh(); });
    refresh();
}

void StatsNextStep::refresh() {
    const auto week = scope_->read(weekProvider);
    std::optional<WeekTheme> theme;
    if (week.value && *week.value && !week.hasError()) theme = (*week.value)->theme;
    const std::optional<QString> id = theme ? std::optional<QString>(theme->id) : std::nullopt;
    if (built_ && id == shownTheme_) return;
    built_ = true;
    shownTheme_ = id;
    vtClearLayout(layout());
    if (!theme) {
        hide();
        return;
    }
    auto* body = new QWidget;
    auto* l = column(body);
    l->addWidget(text(theme->name, vtThemeData(this).textTheme.titleMedium, QStringLiteral("stats-next-theme")));
    if (!theme->hint.isEmpty()) {
        l->addSpacing(4);
        l->addWidget(text(theme->hint, VtTextStyle(12, 400, VtColor::textMuted), QStringLiteral("stats-next-hint")));
    }
    l->addSpacing(12);
    auto* go = new VtButton(QStringLiteral("按这个形态练一局 →"), VtButtonKind::filled);
    go->setObjectName(QStringLiteral("stats-next-cta"));
    go->setStyleFn([](const QWidget* w) { return vtFocusButton(w).merge(vtTapTarget(w)); });
    const QString location =
        VtLocation{QStringLiteral("/training"), trainingQuery(json::Json{{"pattern", theme->id.toStdString()}, {"new", true}})}
            .toString();
    connect(go, &QAbstractButton::clicked, this, [this, location] {
        if (VtRouter* router = VtRouter::of(this)) router->push(location);
    });
    l->addWidget(go, 0, Qt::AlignLeft);
    auto* card = new StatsCard(QStringLiteral("这周练什么"), std::nullopt, body);
    card->setObjectName(QStringLiteral("stats-next-step"));
    layout()->addWidget(card);
    show();
}

// ---- trend -------------------------------------------------------------------------

StatsSpanChip::StatsSpanChip(const QString& label, bool selected, QWidget* parent) : VtStatefulButton(parent), selected_(selected) {
    setText(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void StatsSpanChip::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    updateGeometry();
    update();
}

QSize StatsSpanChip::sizeHint() const {
    const QFontMetricsF fm(VtTextStyle(12, selected_ ? 600 : 400).font(vtTextScale(this)));
    const double vertical = VtLayout::of(this).narrow ? 13 : 4;
    return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(text()) + 24)),
                 static_cast<int>(std::ceil(fm.height() + 2 * vertical)));
}

void StatsSpanChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtThemeData& td = vtThemeData(this);
    const VtPalette& pal = td.palette;
    const double radius = vtOf(this).brSm();
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(selected_ ? pal.accent : pal.border, 1));
    p.setBrush(selected_ ? vtWithAlpha(pal.accent, 0.14) : QColor(Qt::transparent));
    p.drawRoundedRect(r, radius, radius);
    paintOverlay(p, r, radius, *td.textButton.overlay);
    const VtTextStyle style = VtTextStyle(12, selected_ ? 600 : 400, selected_ ? VtColor::accent : VtColor::textMuted);
    p.setFont(style.font(vtTextScale(this)));
    p.setPen(style.resolve(pal));
    p.drawText(rect(), Qt::AlignCenter, text());
}

StatsTrend::StatsTrend(ReportTrend trend, QWidget* parent)
    : QWidget(parent), trend_(std::move(trend)), weekly_(trendOpensWeekly(trend_)) {
    auto* l = column(this);
    auto* chips = new QWidget;
    auto* flow = new VtFlowLayout(chips, 8, 4);
    weekChip_ = new StatsSpanChip(QStringLiteral("按周"), weekly_);
    weekChip_->setObjectName(QStringLiteral("stats-span-week"));
    monthChip_ = new StatsSpanChip(QStringLiteral("按月"), !weekly_);
    monthChip_->setObjectName(QStringLiteral("stats-span-month"));
    connect(weekChip_, &QAbstractButton::clicked, this, [this] { setWeekly(true); });
    connect(monthChip_, &QAbstractButton::clicked, this, [this] { setWeekly(false); });
    flow->addWidget(weekChip_);
    flow->addWidget(monthChip_);
    l->addWidget(chips);
    l->addSpacing(12);
    content_ = new QWidget;
    column(content_);
    l->addWidget(content_);
    build();
    vtOnThemeChange(this, [this] {
        if (!chart_) return;
        const VtPalette& pal = vtPalette(this);
        auto series = chart_->series();
        for (MiniSeries& s : series) s.color = pal.accent;
        chart_->setSeries(std::move(series));
        chart_->setBaseline(0, pal.textSubtle);
    });
}

void StatsTrend::setWeekly(bool weekly) {
    weekChip_->setSelected(weekly);
    monthChip_->setSelected(!weekly);
    if (weekly == weekly_) return;
    weekly_ = weekly;
    build();
}

void StatsTrend::build() {
    vtClearLayout(content_->layout());
    chart_ = nullptr;
    auto* l = static_cast<QVBoxLayout*>(content_->layout());
    const std::vector<TrendBucket>& buckets = weekly_ ? trend_.weekly : trend_.monthly;
    const std::vector<double> values = trendValues(buckets);
    if (values.size() >= 2) {
        const VtPalette& pal = vtPalette(this);
        chart_ = new MiniLineChart({MiniSeries(values, pal.accent, 2)}, 0, pal.textSubtle, 72);
        chart_->setObjectName(QStringLiteral("stats-trend-chart"));
        chart_->setAccessibleName(trendText(values));
        l->addWidget(chart_);
        l->addSpacing(4);
    }
    auto* say = new StatsSay(trendSentence(buckets));
    say->setObjectName(QStringLiteral("stats-trend-say"));
    l->addWidget(say, 0, Qt::AlignLeft);
    if (buckets.empty()) return;
    l->addSpacing(8);
    for (const TrendBucket& b : buckets) {
        l->addWidget(rowLine(bucketLine(b), QStringLiteral("trend-bucket-") + b.key));
        l->addSpacing(2);
    }
}

// ---- the other cards ---------------------------------------------------------------

QWidget* statsMatrix(const ReportMatrix& matrix) {
    auto* box = new QWidget;
    auto* l = column(box);
    bool first = true;
    for (const ModeGroup& g : groupedByMode(matrix)) {
        if (!first) l->addSpacing(12);
        first = false;
        l->addWidget(text(g.mode, VtTextStyle(14, 600, VtColor::text), QStringLiteral("matrix-mode-") + g.mode));
        l->addSpacing(4);
        for (const MatrixCell* c : g.cells) {
            l->addWidget(rowLine(cellLine(*c), QStringLiteral("matrix-cell-") + c->mode + QLatin1Char('-') + c->pattern));
            l->addSpacing(2);
        }
    }
    return box;
}

QWidget* statsCosts(const ReportCosts& costs) {
    auto* box = new QWidget;
    auto* l = column(box);
    l->addWidget(metrics(costMetrics(costs)));
    if (!costs.slippageRule.note.isEmpty()) {
        l->addSpacing(12);
        auto* say = new StatsSay(costs.slippageRule.note);
        say->setObjectName(QStringLiteral("cost-slippage-note"));
        l->addWidget(say, 0, Qt::AlignLeft);
    }
    return box;
}

QWidget* statsSplit(const ReportSplit& split) {
    return metrics({{QStringLiteral("同题（今日一题）"), splitSideText(split.same), QStringLiteral("split-same")},
                    {QStringLiteral("自选（自己挑的题）"), splitSideText(split.self), QStringLiteral("split-self")}});
}

QWidget* statsSkill(const std::vector<ReportSkill>& rows, int minN) {
    auto* box = new QWidget;
    auto* l = column(box);
    l->addWidget(new StatsSay(QStringLiteral("每行至少 %1 局才算得出数；不够的行只说局数 —— 两局里的胜率印出来会被当成一个结论。").arg(minN)),
                 0, Qt::AlignLeft);
    l->addSpacing(8);
    for (const ReportSkill& row : rows) {
        auto* r = new QWidget;
        r->setObjectName(QStringLiteral("skill-row-") + row.name);
        auto* rl = column(r);
        auto* head = new QWidget;
        auto* hl = new QHBoxLayout(head);
        hl->setContentsMargins(0, 0, 0, 0);
        hl->setSpacing(8);
        auto* name = text(row.name, VtTextStyle(14, 400, VtColor::text));
        name->setWordWrap(false);
        auto* n = text(QString::number(row.n) + QStringLiteral(" 局"), VtTextStyle(12, 400, VtColor::textSubtle).withTabular());
        n->setWordWrap(false);
        hl->addWidget(name);
        hl->addWidget(n, 0, Qt::AlignVCenter);
        hl->addStretch(1);
        rl->addWidget(head);
        rl->addSpacing(2);
        const VtTextStyle piece = VtTextStyle(12, 400, VtColor::textMuted).withTabular();
        if (!row.reliable) {
            rl->addWidget(text(QStringLiteral("局数不够，先不出数（现在 %1 局）").arg(row.n), VtTextStyle(12, 400, VtColor::textMuted)));
        } else if (const auto pieces = skillPieces(row); pieces.empty()) {
            rl->addWidget(text(QStringLiteral("这一组取不到收益数据"), VtTextStyle(12, 400, VtColor::textSubtle)));
        } else {
            auto* flow = new QWidget;
            auto* fl = new VtFlowLayout(flow, 12, 2);
            for (const QString& p : pieces) {
                auto* t = text(p, piece);
                t->setWordWrap(false);
                fl->addWidget(t);
            }
            rl->addWidget(flow);
        }
        l->addWidget(r);
        l->addSpacing(8);
    }
    return box;
}

QWidget* statsNotes(const std::vector<QString>& notes) {
    auto* box = new QWidget;
    auto* l = column(box);
    for (const QString& note : notes) {
        l->addWidget(text(note, VtTextStyle(12, 400, VtColor::textMuted)));
        l->addSpacing(2);
    }
    return box;
}

}  // namespace vt
