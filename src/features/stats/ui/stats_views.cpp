/*
 * Draws what stands inside the statistics cards. Lists of text are painted by a single widget that
 * measures its lines for the width it is given and paints them with the same arithmetic, instead
 * of using one label per line. Two widgets change after they are built: the trend rebuilds its
 * chart and rows when the span is switched, and the next step follows the week's theme. The free
 * functions turn one section of the report into a widget without a parent, which the caller must
 * place in a layout.
 */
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
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

namespace {

// Installs the layout on `w`, which must not have one yet. StatsTrend and StatsNextStep fetch it
// again later through layout().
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
VtTextStyle rowStyle() { return VtTextStyle(12, 400, VtColor::textMuted).withTabular(); }

// Each metric can be found by its key as object name. An empty list gives an empty box, not null.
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

// The height-for-width flag makes the parent layout ask heightForWidth() for the real height. On a
// theme change the lines are measured again and repainted; their colours are looked up while
// painting, so none are stored here.
StatsLines::StatsLines(QWidget* parent) : QWidget(parent) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    vtOnThemeChange(this, [this] {
        updateGeometry();
        update();
    });
}

// `above` and `below` are gaps in pixels around this line alone. Keys are not checked for
// duplicates; text() returns the first match.
void StatsLines::add(const QString& key, const QString& text, VtTextStyle style, double above, double below) {
    lines_.push_back({key, VtTextBlock(text, std::move(style)), above, below});
    updateGeometry();
}

QStringList StatsLines::keys() const {
    QStringList out;
    for (const Line& l : lines_) out << l.key;
    return out;
}

std::optional<QString> StatsLines::text(const QString& key) const {
    for (const Line& l : lines_)
        if (l.key == key) return l.block.text();
    return std::nullopt;
}

// The column it stands in gives it its width; measuring every line's natural width here
// would lay each one out twice.
QSize StatsLines::sizeHint() const { return QSize(200, heightForWidth(width() > 0 ? width() : 200)); }

// Puts no lower bound on the width; the height follows from whatever width the column gives.
QSize StatsLines::minimumSizeHint() const { return QSize(0, 0); }

int StatsLines::heightForWidth(int width) const {
    double h = 0;
    for (const Line& l : lines_) h += l.above + l.block.height(width) + l.below;
    return static_cast<int>(std::ceil(h));
}

// Lines above the exposed area are measured but not painted, because their heights are needed to
// place the later ones. Since y only grows, the first line that starts below the area ends the
// loop.
void StatsLines::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const VtPalette& pal = vtPalette(this);
    const double w = width();
    const QRect exposed = e->rect();
    double y = 0;
    for (const Line& l : lines_) {
        y += l.above;
        const double h = l.block.height(w);
        if (y > exposed.bottom()) break;
        if (y + h >= exposed.top()) l.block.paint(p, QPointF(0, y), w, pal);
        y += h + l.below;
    }
}

// `child` becomes a child of the card through the layout. Without a subtitle its gap is left out
// too, so the heading and the content stand 12 apart.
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

// In a wider column a layout would centre a widget capped like this, which is why the callers here
// add it with Qt::AlignLeft.
StatsSay::StatsSay(const QString& s, QWidget* parent) : VtText(s, VtTextStyle(12, 400, VtColor::textSubtle), parent) {
    setMaximumWidth(720);
}

StatsMetric::StatsMetric(const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent),
      label_(label, VtTextStyle(12, 400, VtColor::textSubtle), 1, false),
      value_(value, VtTextStyle(15, 600, VtColor::text).withTabular(), 1, false) {
    // With a fixed policy the size hint is the actual size, so the metric neither stretches nor
    // shrinks in the flow.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    vtOnThemeChange(this, [this] {
        updateGeometry();
        update();
    });
}

// The wider of the two texts sets the width, plus a spare pixel so that rounding cannot leave less
// than the natural width: 41.3 and 30 give 42 + 1 = 43. The 2 between label and value must match
// the offset in paintEvent.
QSize StatsMetric::sizeHint() const {
    const double w = std::max(label_.naturalWidth(), value_.naturalWidth());
    const double h = label_.height(w + 1) + 2 + value_.height(w + 1);
    return QSize(static_cast<int>(std::ceil(w)) + 1, static_cast<int>(std::ceil(h)));
}

void StatsMetric::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const VtPalette& pal = vtPalette(this);
    const double w = width();
    label_.paint(p, QPointF(0, 0), w, pal);
    value_.paint(p, QPointF(0, label_.height(w) + 2), w, pal);
}

// ---- next step ---------------------------------------------------------------------

StatsNextStep::StatsNextStep(state::Scope& scope, QWidget* parent) : QWidget(parent), scope_(&scope) {
    column(this);
    // Stays hidden until a theme is known. The layout above has to exist first, because refresh()
    // clears and fills it.
    hide();
    week_ = scope.watch(weekProvider, [this] { refresh(); });
    refresh();
}

void StatsNextStep::refresh() {
    const auto week = scope_->read(weekProvider);
    std::optional<WeekTheme> theme;
    // The provider may have no value yet, the value may hold no week, and an error may come with
    // an older value; in each case the card is treated as having no theme.
    if (week.value && *week.value && !week.hasError()) theme = (*week.value)->theme;
    const std::optional<QString> id = theme ? std::optional<QString>(theme->id) : std::nullopt;
    // An update with the same theme id leaves the card and its button in place. built_ lets the
    // first run through, when both ids may be empty and would compare equal.
    if (built_ && id == shownTheme_) return;
    built_ = true;
    shownTheme_ = id;
    // The old card has to go first, or a new theme would be stacked below it.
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
    // Worked out now and copied into the click handler, because `theme` is a local that is gone by
    // the time of the click.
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

// The selected label is set in weight 600 instead of 400 and may need another width, so a change
// asks for a new layout as well as a repaint.
void StatsSpanChip::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    updateGeometry();
    update();
}

// Uses the same weight and text scale as paintEvent, so that the label fits. There are 12 pixels
// on either side, and the vertical padding depends on the window: a font 16 high gives 16 + 26 =
// 42 when narrow and 16 + 8 = 24 otherwise.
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
    // Moved in by half a pixel so that the 1 pixel outline covers whole pixels and stays inside
    // the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(selected_ ? pal.accent : pal.border, 1));
    p.setBrush(selected_ ? vtWithAlpha(pal.accent, 0.14) : QColor(Qt::transparent));
    p.drawRoundedRect(r, radius, radius);
    // Painted over the fill but before the text, which keeps the label on top.
    paintOverlay(p, r, radius, *td.textButton.overlay);
    const VtTextStyle style = VtTextStyle(12, selected_ ? 600 : 400, selected_ ? VtColor::accent : VtColor::textMuted);
    p.setFont(style.font(vtTextScale(this)));
    p.setPen(style.resolve(pal));
    p.drawText(rect(), Qt::AlignCenter, text());
}

// weekly_ is worked out from trend_, since the parameter has been moved from by then; trend_ must
// therefore be declared before weekly_ in the class.
StatsTrend::StatsTrend(ReportTrend trend, QWidget* parent)
    : QWidget(parent), trend_(std::move(trend)), weekly_(trendOpensWeekly(trend_)) {
    setObjectName(QStringLiteral("stats-trend-view"));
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
    // A widget of its own, so that build() can clear the chart and rows without touching the
    // chips.
    content_ = new QWidget;
    column(content_);
    l->addWidget(content_);
    build();
    // The chart was given finished colours rather than palette names, so they have to be set
    // again. With fewer than two values there is no chart and nothing to do.
    vtOnThemeChange(this, [this] {
        if (!chart_) return;
        const VtPalette& pal = vtPalette(this);
        auto series = chart_->series();
        for (MiniSeries& s : series) s.color = pal.accent;
        chart_->setSeries(std::move(series));
        chart_->setBaseline(0, pal.textSubtle);
    });
}

// The chips' padding depends on `narrow`, and a layout keeps using the old hints until told
// otherwise. Comparing with narrow_ limits this to resizes that cross the limit.
void StatsTrend::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const bool narrow = VtLayout::of(this).narrow;
    if (narrow == narrow_) return;
    narrow_ = narrow;
    weekChip_->updateGeometry();
    monthChip_->updateGeometry();
}

// The chips can be set every time because setSelected ignores a value it already has; the content
// is rebuilt only when the span really changes.
void StatsTrend::setWeekly(bool weekly) {
    weekChip_->setSelected(weekly);
    monthChip_->setSelected(!weekly);
    if (weekly == weekly_) return;
    weekly_ = weekly;
    build();
}

// Both pointers are reset along with the content they pointed into, and they stay null when this
// span has no chart or no rows. The theme handler relies on that for chart_.
void StatsTrend::build() {
    vtClearLayout(content_->layout());
    chart_ = nullptr;
    rows_ = nullptr;
    auto* l = static_cast<QVBoxLayout*>(content_->layout());
    const std::vector<TrendBucket>& buckets = weekly_ ? trend_.weekly : trend_.monthly;
    const std::vector<double> values = trendValues(buckets);
    // A line needs two points, and trendText expects as many. Three buckets of which one has an
    // excess give no chart, but still the sentence and three rows.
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
    rows_ = new StatsLines;
    rows_->setObjectName(QStringLiteral("stats-trend-rows"));
    // Goes over the buckets and not the values, so a bucket without an excess keeps its row.
    for (const TrendBucket& b : buckets) rows_->add(QStringLiteral("trend-bucket-") + b.key, bucketLine(b), rowStyle(), 0, 2);
    l->addWidget(rows_);
}

// ---- the other cards ---------------------------------------------------------------

QWidget* statsMatrix(const ReportMatrix& matrix) {
    auto* lines = new StatsLines;
    lines->setObjectName(QStringLiteral("stats-matrix-rows"));
    bool first = true;
    // The groups hold pointers into `matrix`, which must stay alive through the loop.
    for (const ModeGroup& g : groupedByMode(matrix)) {
        // The gap of 12 separates a mode from the cells before it; the first mode has nothing
        // above it and gets 0.
        lines->add(QStringLiteral("matrix-mode-") + g.mode, g.mode, VtTextStyle(14, 600, VtColor::text), first ? 0 : 12, 4);
        first = false;
        for (const MatrixCell* c : g.cells)
            lines->add(QStringLiteral("matrix-cell-") + c->mode + QLatin1Char('-') + c->pattern, cellLine(*c), rowStyle(), 0, 2);
    }
    return lines;
}

QWidget* statsCosts(const ReportCosts& costs) {
    auto* box = new QWidget;
    auto* l = column(box);
    l->addWidget(metrics(costMetrics(costs)));
    // The gap is added together with the note, so a report without one leaves no blank space under
    // the metrics.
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

// A row ends with either a note or figures. An unreliable row gets a note with its count, a
// reliable one without figures gets a note saying so, and the others get one block per figure.
// Later code tells the cases apart by whether `figures` is empty.
StatsSkillRows::StatsSkillRows(const std::vector<ReportSkill>& rows, QWidget* parent) : QWidget(parent) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    const VtTextStyle numbers = VtTextStyle(12, 400, VtColor::textMuted).withTabular();
    for (const ReportSkill& r : rows) {
        Row row;
        row.key = QStringLiteral("skill-row-") + r.name;
        row.name = VtTextBlock(r.name, VtTextStyle(14, 400, VtColor::text), 1, false);
        row.count = VtTextBlock(QString::number(r.n) + QStringLiteral(" 局"), VtTextStyle(12, 400, VtColor::textSubtle).withTabular(), 1, false);
        if (!r.reliable) {
            row.note = VtTextBlock(QStringLiteral("局数不够，先不出数（现在 %1 局）").arg(r.n), VtTextStyle(12, 400, VtColor::textMuted));
        } else if (const auto figures = skillFigures(r); figures.empty()) {
            row.note = VtTextBlock(QStringLiteral("这一组取不到收益数据"), VtTextStyle(12, 400, VtColor::textSubtle));
        } else {
            for (const QString& p : figures) row.figures.emplace_back(p, numbers, 1, false);
        }
        rows_.push_back(std::move(row));
    }
    vtOnThemeChange(this, [this] {
        updateGeometry();
        update();
    });
}

QStringList StatsSkillRows::keys() const {
    QStringList out;
    for (const Row& r : rows_) out << r.key;
    return out;
}

// Makes the same choice between note and figures as walk(), so it returns what the row shows. An
// unknown key gives nullopt.
std::optional<QString> StatsSkillRows::detail(const QString& key) const {
    for (const Row& r : rows_) {
        if (r.key != key) continue;
        if (r.figures.empty()) return r.note.text();
        QStringList parts;
        for (const VtTextBlock& b : r.figures) parts << b.text();
        return parts.join(QStringLiteral(" | "));
    }
    return std::nullopt;
}

QSize StatsSkillRows::sizeHint() const { return QSize(200, heightForWidth(width() > 0 ? width() : 200)); }

// Without a painter walk() only measures.
int StatsSkillRows::heightForWidth(int width) const { return static_cast<int>(std::ceil(walk(width, nullptr))); }

void StatsSkillRows::paintEvent(QPaintEvent*) {
    QPainter p(this);
    walk(width(), &p);
}

// Does both the measuring and the painting, so the height reported to the layout cannot differ
// from what is drawn. Returns the y below the last row, including its gap of 8.
double StatsSkillRows::walk(double width, QPainter* p) const {
    const VtPalette& pal = vtPalette(this);
    double y = 0;
    for (const Row& r : rows_) {
        // Name and count on one line, 8 apart, centred on each other.
        const double nameW = std::min(r.name.naturalWidth(), width);
        const double nameH = r.name.height(width);
        // The count gets what the name leaves after the gap of 8. In a width of 200, a name of 180
        // leaves 12; a name of 195 would leave -3, which becomes 0, and the count is not painted.
        const double countW = std::max(0.0, std::min(r.count.naturalWidth(), width - nameW - 8));
        const double countH = r.count.height(width);
        const double head = std::max(nameH, countH);
        if (p) {
            r.name.paint(*p, QPointF(0, y + (head - nameH) / 2), nameW, pal);
            if (countW > 0) r.count.paint(*p, QPointF(nameW + 8, y + (head - countH) / 2), countW, pal);
        }
        y += head + 2;
        if (r.figures.empty()) {
            const double h = r.note.height(width);
            if (p) r.note.paint(*p, QPointF(0, y), width, pal);
            y += h;
        } else {
            double x = 0, lineH = 0;
            for (const VtTextBlock& b : r.figures) {
                const double w = std::min(b.naturalWidth(), width);
                // Figures flow like words, 12 apart. In a width of 200, figures of 90, 90 and 60
                // start at 0, 102 and 204, so the third moves to the next line. The test for x > 0
                // keeps a figure that fills the whole width from leaving an empty line before it.
                if (x > 0 && x + w > width) {
                    y += lineH + 2;
                    x = 0;
                    lineH = 0;
                }
                const double h = b.height(width);
                if (p) b.paint(*p, QPointF(x, y), w, pal);
                x += w + 12;
                lineH = std::max(lineH, h);
            }
            // Adds the last line of figures, which the loop leaves open.
            y += lineH;
        }
        y += 8;
    }
    return y;
}

// minN is only quoted in the sentence; whether a row shows figures is decided by its own
// `reliable` flag.
QWidget* statsSkill(const std::vector<ReportSkill>& rows, int minN) {
    auto* box = new QWidget;
    auto* l = column(box);
    l->addWidget(new StatsSay(QStringLiteral("每行至少 %1 局才算得出数；不够的行只说局数 —— 两局里的胜率印出来会被当成一个结论。").arg(minN)),
                 0, Qt::AlignLeft);
    l->addSpacing(8);
    auto* list = new StatsSkillRows(rows);
    list->setObjectName(QStringLiteral("stats-skill-rows"));
    l->addWidget(list);
    return box;
}

// Notes carry no key of their own, so they are named by position: note-0, note-1 and so on.
QWidget* statsNotes(const std::vector<QString>& notes) {
    auto* lines = new StatsLines;
    lines->setObjectName(QStringLiteral("stats-notes-lines"));
    int i = 0;
    for (const QString& note : notes) lines->add(QStringLiteral("note-%1").arg(i++), note, VtTextStyle(12, 400, VtColor::textMuted), 0, 2);
    return lines;
}

}  // namespace vt
