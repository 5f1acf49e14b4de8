/*
 * Shows the training report below an app bar, in an area that can be pulled to refresh. StatsPage
 * takes its scope at construction or looks for it when shown; attach then builds the views and
 * starts watching the report provider. Each change runs refresh, which puts up loading, an error
 * or a new StatsBody. StatsBody lays out the cards, or a StatsEmpty when no game was scored. The
 * last report put up is kept in shown_, so that an equal one leaves the widgets alone.
 */
#include "features/stats/ui/stats_page.h"

#include "app/app_bar.h"
#include "app/app_scope.h"
#include "app/router/router.h"
#include "design/async_view.h"
#include "design/button.h"
#include "design/layout.h"
#include "design/pull_refresh.h"
#include "design/styles.h"
#include "features/stats/ui/stats_views.h"
#include "features/training/state/report_provider.h"

#include <QVBoxLayout>

#include <limits>

namespace vt {

namespace {

QString say(const char* s) { return QString::fromUtf8(s); }

// The layouts take over the widgets: content becomes a child of the card, and the card a child of
// the widget that `l` lays out. `key` is the name the card can be found by.
void addCard(QVBoxLayout* l, const QString& key, const QString& title, std::optional<QString> subtitle, QWidget* content) {
    auto* card = new StatsCard(title, std::move(subtitle), content);
    card->setObjectName(key);
    l->addWidget(card);
}

// Finishes when the provider's refresh does. The scope pointer is copied into the coroutine, so
// the scope must outlive the wait.
QCoro::Task<> reload(state::Scope* scope) { co_await scope->refresh(trainReportProvider); }

}  // namespace

StatsBody::StatsBody(const TrainReport& r, state::Scope& scope, QWidget* parent) : QWidget(parent) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    // Scored games decide, not finished ones: games 0 with allGames 7 still gives the empty state,
    // which then says that 7 were played and none scored.
    if (r.games == 0) {
        l->addWidget(new StatsEmpty(r.allGames));
        return;
    }
    auto* col = new QWidget;
    col->setObjectName(QStringLiteral("stats-scroll"));
    auto* c = new QVBoxLayout(col);
    c->setContentsMargins(0, 16, 0, 16);
    c->setSpacing(16);
    l->addWidget(col);

    auto* source = new QWidget;
    auto* sl = new QVBoxLayout(source);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(4);
    sl->addWidget(new StatsSay(QStringLiteral("只统计计分的那批局，与段位、榜、成就是同一把尺：一共打过 %1 局，其中 %2 局计分。")
                                   .arg(r.allGames)
                                   .arg(r.games)),
                  0, Qt::AlignLeft);
    sl->addWidget(new StatsSay(QStringLiteral("一行至少 %1 局才算得出数；一个周/月至少 %2 局才有数字 —— 不够的地方只说局数，不印百分比。")
                                   .arg(r.minN)
                                   .arg(r.minBucketGames)),
                  0, Qt::AlignLeft);
    addCard(c, QStringLiteral("stats-source"), QStringLiteral("这些数从哪儿来"), std::nullopt, source);
    // Added without addCard because it makes its own card and hides itself while there is no
    // theme; an outer card would remain as an empty frame.
    c->addWidget(new StatsNextStep(scope, col));
    addCard(c, QStringLiteral("stats-trend"), QStringLiteral("成长趋势 · 按周 / 按月"), std::nullopt, new StatsTrend(r.trend));
    // Without cells this would be a titled card with nothing in it, so it is left out, as are the
    // skill and notes cards below when their lists are empty.
    if (!r.matrix.cells.empty())
        addCard(c, QStringLiteral("stats-matrix"), QStringLiteral("品类 × 形态"),
                QStringLiteral("按品类分组，一行是一格。超额 = 自己 − 同一只标的买入持有（pp）。"), statsMatrix(r.matrix));
    addCard(c, QStringLiteral("stats-costs"), QStringLiteral("费用与滑点"), std::nullopt, statsCosts(r.costs));
    addCard(c, QStringLiteral("stats-split"), QStringLiteral("同题 vs 自选"), std::nullopt, statsSplit(r.split));
    if (!r.skill.empty())
        addCard(c, QStringLiteral("stats-skill"), QStringLiteral("按形态的能力表"), std::nullopt, statsSkill(r.skill, r.minN));
    if (!r.notes.empty()) addCard(c, QStringLiteral("stats-notes"), QStringLiteral("口径说明"), std::nullopt, statsNotes(r.notes));
}

StatsEmpty::StatsEmpty(int allGames, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("stats-empty"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 16, 0, 16);
    l->setSpacing(0);
    auto* body = new QWidget;
    auto* bl = new QVBoxLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(0);
    // Finished games that all went unscored are not "no finished games".
    const bool unscored = allGames > 0;
    bl->addWidget(new StatsSay(
                      unscored ? QStringLiteral("已经打完 %1 局，但没有一局计分（复盘重打、自定义练习这类局不计分）。报表里的成长趋势、品类 × 形态矩阵、费用、胜率区间，都要有计分的局才说得出来 —— 编一个数出来比空着更糟。")
                                     .arg(allGames)
                               : say("报表里的成长趋势、品类 × 形态矩阵、费用、胜率区间，都要有打完的局才说得出来。一局都没有的时候这里不印任何数 —— 编一个出来比空着更糟。")),
                  0, Qt::AlignLeft);
    bl->addSpacing(12);
    auto* go = new VtButton(QStringLiteral("去大厅挑个品类 →"), VtButtonKind::filled);
    go->setObjectName(QStringLiteral("stats-empty-go-practice"));
    go->setStyleFn([](const QWidget* w) { return vtTonalButton(w).merge(vtTapTarget(w)); });
    // The router is looked up on click because this widget has no parent yet while it is being
    // built.
    connect(go, &QAbstractButton::clicked, this, [this] {
        if (VtRouter* router = VtRouter::of(this)) router->replace(QStringLiteral("/practice"));
    });
    bl->addWidget(go, 0, Qt::AlignLeft);
    auto* card = new StatsCard(unscored ? QStringLiteral("还没有计分的局") : QStringLiteral("还没有打完的局"), std::nullopt, body);
    card->setObjectName(QStringLiteral("stats-empty-card"));
    card->setMaximumWidth(720);
    l->addWidget(card, 0, Qt::AlignLeft | Qt::AlignTop);
    l->addStretch(1);
}

StatsPage::StatsPage(state::Scope* scope, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("stats-page"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    bar_ = new VtAppBar(QStringLiteral("数据报表"), QStringLiteral("/"), this);
    col->addWidget(bar_);
    if (scope) attach(*scope);
}

StatsPage::~StatsPage() = default;

// Runs on every show, but scope_ is set by the first attach, so the views and the watch are made
// once. If no scope is found, the next show tries again.
void StatsPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!scope_)
        if (state::Scope* s = vtScopeOf(this)) attach(*s);
}

// Call once per page, since it adds the scroll area to the layout. scope_ and async_ must be set
// before the refresh at the end, which uses both.
void StatsPage::attach(state::Scope& scope) {
    scope_ = &scope;
    VtAsyncView::Options o;
    o.what = QStringLiteral("数据报表");
    o.scrollable = false;  // the whole page scrolls and pulls, loaded or not
    o.onRetry = [this] { scope_->invalidate(trainReportProvider); };
    async_ = new VtAsyncView(o);
    auto* frame = new VtPageFrame(async_, std::numeric_limits<double>::infinity(), Qt::AlignTop | Qt::AlignLeft);
    scroll_ = new VtPullRefresh([this] { return reload(scope_); });
    scroll_->setObjectName(QStringLiteral("stats-refresh"));
    if (auto* spinner = scroll_->findChild<VtSpinner*>()) spinner->setStroke(2.5);
    scroll_->setWidget(frame);
    layout()->addWidget(scroll_);
    report_ = scope.watch(trainReportProvider, [this] { refresh(); });
    refresh();
}

void StatsPage::refresh() {
    // An error wins over a value that is still held, so a failed reload replaces the cards with
    // the error.
    const auto report = scope_->read(trainReportProvider);
    if (report.hasError() || !report.value) {
        // Forgetting the report makes the next success build the body again, even if it brings the
        // same figures.
        shown_.reset();
        if (report.hasError()) async_->showError(report.error, report.loading);
        else async_->showLoading();
        return;
    }
    // A reload that brings the same report keeps the page as it is (and the trend's span).
    if (shown_ == *report.value && async_->shows() == VtAsyncView::Shows::data) return;
    shown_ = *report.value;
    // The body is replaced as a whole, so the trend goes back to the span it opens on.
    async_->showData(new StatsBody(*shown_, *scope_));
}

}  // namespace vt
