/*
 * Builds one strategy's page: an app bar with edit and practice buttons above a pull-to-refresh
 * column of cards. A page without a scope stays an empty shell until attach() gets one, from the
 * constructor or the first show, and starts four watches. A change in any watched state runs
 * refresh(), which updates the bar and then rebuilds the whole body from the examples, the
 * strategy book merged with local strategies, and the lesson links. Examples decide whether there
 * is a body; the other sources only add cards to it. Editing runs as a coroutine guarded by busy_
 * and ends by invalidating the examples after a save.
 */
#include "features/strategy/ui/strategy_detail_page.h"

#include "app/app_bar.h"
#include "app/app_scope.h"
#include "app/heading.h"
#include "app/router/locations.h"
#include "app/router/router.h"
#include "core/format/number_text.h"
#include "design/async_view.h"
#include "design/button.h"
#include "design/flow_layout.h"
#include "design/layout.h"
#include "design/pull_refresh.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/learn/api.h"
#include "features/strategy/model/local_strategies.h"
#include "features/strategy/model/strategy_ruler.h"
#include "features/strategy/state/local_strategies.h"
#include "features/strategy/ui/strategy_edit.h"
#include "features/strategy/ui/strategy_figures.h"
#include "features/strategy/ui/strategy_stat_line.h"
#include "features/training/state/training_providers.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <limits>

namespace vt {

namespace {

// An empty key leaves the object name unset, so only texts that pass one can be found by name.
VtText* text(const QString& s, VtTextStyle style, QWidget* parent = nullptr, const QString& key = {}) {
    auto* t = new VtText(s, style, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

VtTextStyle bodyText(VtColor role = VtColor::textMuted) {
    return VtTextStyle(14, 400, role);
}

// A titled section box.
class Card final : public QWidget {
public:
    // The 24 px bottom margin lies outside the inner box and makes the gap between stacked cards,
    // which is why detailBody() can keep its own spacing at 0. The content may arrive without a
    // parent: adding it to the box's layout gives it one.
    Card(const QString& title, const QString& key, QWidget* content) {
        setObjectName(key);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 24);
        auto* box = new QWidget(this);
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(16, 16, 16, 16);
        col->setSpacing(8);
        col->addWidget(new VtHeading(title, vtThemeData(this).textTheme.titleMedium, box));
        col->addWidget(content);
        outer->addWidget(box);
        box_ = box;
    }

protected:
    // Paints the surface and border behind the inner box only. Filling rect() instead would also
    // colour the gap below it and make neighbouring cards touch.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const VtPalette& pal = vtPalette(this);
        vtPaintDecoration(p, QRectF(box_->geometry()), VtDecoration{pal.surface, VtSide{1, pal.border}, vtOf(this).brMd()});
    }

private:
    QWidget* box_;
};

QWidget* column(int spacing = 0) {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return w;
}

// The cast is unchecked, so pass only widgets made by column(), whose layout is known to be a
// QVBoxLayout.
QVBoxLayout* colOf(QWidget* w) { return static_cast<QVBoxLayout*>(w->layout()); }

QWidget* detailSections(const std::vector<StrategyDetailSection>& sections) {
    QWidget* w = column();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const StrategyDetailSection& s = sections[i];
        QWidget* one = column();
        // The name carries the section's zero-based position, so the first is strategy-detail-0
        // and reordering the sections moves the names with the positions.
        one->setObjectName(QStringLiteral("strategy-detail-%1").arg(i));
        // A title or body of nothing but spaces counts as missing. The 2 px gap is added only when
        // both are present, so a lone title or body gets no stray space.
        const bool title = !s.title.trimmed().isEmpty();
        const bool body = !s.body.trimmed().isEmpty();
        if (title) colOf(one)->addWidget(text(s.title, VtTextStyle(14, 600)));
        if (title && body) colOf(one)->addSpacing(2);
        if (body) colOf(one)->addWidget(text(s.body, bodyText()));
        if (i > 0) colOf(w)->addSpacing(12);
        colOf(w)->addWidget(one);
    }
    return w;
}

QWidget* playbookSections(const std::vector<StrategyPlaybookSection>& sections) {
    QWidget* w = column();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (i > 0) colOf(w)->addSpacing(12);
        colOf(w)->addWidget(text(sections[i].title, VtTextStyle(14, 600)));
        for (const QString& item : sections[i].items) {
            auto* row = new QHBoxLayout;
            row->setContentsMargins(0, 2, 0, 0);
            row->setSpacing(8);
            auto* dot = text(QStringLiteral("·"), VtTextStyle(14, 400, VtColor::textSubtle));
            // Without wrapping and with a fixed width the bullet takes just its own size, and the
            // item text, with stretch 1, gets the rest. Top alignment keeps the bullet beside the
            // first line when the item wraps.
            dot->setWordWrap(false);
            dot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            row->addWidget(dot, 0, Qt::AlignTop);
            row->addWidget(text(item, bodyText()), 1);
            colOf(w)->addLayout(row);
        }
    }
    return w;
}

// Each figure is optional and is left out when absent, rather than shown as zero.
QWidget* backtestNumbers(const StrategyBacktest& b) {
    QWidget* w = column();
    const VtTextStyle figure = VtTextStyle(12, 400, VtColor::textMuted).withTabular();
    auto* wrap = new QWidget;
    auto* flow = new VtFlowLayout(wrap, 12, 2);
    if (b.annualReturnPct) flow->addWidget(text(QStringLiteral("年化 ") + strategySignedPct(*b.annualReturnPct), figure));
    if (b.profitFactor) flow->addWidget(text(QStringLiteral("盈亏比 ") + fmt::fixed(*b.profitFactor, 2), figure));
    if (b.maxDrawdownPct) flow->addWidget(text(QStringLiteral("最大回撤 ") + strategySignedPct(*b.maxDrawdownPct), figure));
    // A note that already contains the words for a number of rounds suppresses this figure, so the
    // sample count is not given twice. With 32 samples and a note lacking those words, the row
    // ends with "32 个回合".
    if (b.samples && !b.note.contains(QStringLiteral("个回合")))
        flow->addWidget(text(QString::number(*b.samples) + QStringLiteral(" 个回合"), figure));
    // The wrapper has no parent until it joins the column. With none of the four figures present
    // it is deleted here, which also frees its flow layout and avoids an empty row.
    if (flow->count() > 0) colOf(w)->addWidget(wrap);
    else delete wrap;
    const VtTextStyle trade = VtTextStyle(14).withTabular();
    if (b.bestTradePct) {
        colOf(w)->addSpacing(4);
        colOf(w)->addWidget(text(QStringLiteral("区间内最好的一笔 ") + strategySignedPct(*b.bestTradePct), trade));
    }
    if (b.worstTradePct) {
        colOf(w)->addSpacing(4);
        colOf(w)->addWidget(text(QStringLiteral("区间内最差的一笔 ") + strategySignedPct(*b.worstTradePct), trade));
    }
    if (!b.note.trimmed().isEmpty()) {
        colOf(w)->addSpacing(8);
        colOf(w)->addWidget(text(b.note, VtTextStyle(12, 400, VtColor::textMuted), nullptr, QStringLiteral("strategy-backtest-note")));
    }
    return w;
}

// Stacks the cards in reading order and skips those with nothing to show. The examples are
// required; without a strategy the page still gets its condition, ruler and example cards, but no
// record, explanations, playbook, back-test or lesson link.
QWidget* detailBody(const StrategyExamples& x, const std::optional<TrainStrategy>& s, std::optional<int> minN,
                    const std::optional<LearnLinks>& links) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("strategy-detail-body"));
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 16, 0, 16);
    col->setSpacing(0);
    if (!x.cond.trimmed().isEmpty())
        col->addWidget(new Card(QStringLiteral("一句话条件"), QStringLiteral("strategy-cond"), text(x.cond, bodyText(VtColor::text))));
    // ok() has to come first: it covers the missing ruler that the dereference would not survive,
    // and the indices the figure uses unchecked.
    if (StrategyRulerCard::ok(x.ruler))
        col->addWidget(new Card(QStringLiteral("规则长什么样"), QStringLiteral("strategy-ruler-card"), new StrategyRulerCard(*x.ruler)));
    // Either the examples or the note is enough for the card, so a note explaining an empty list
    // is still shown.
    if (!x.examples.empty() || !x.note.trimmed().isEmpty()) {
        QWidget* list = column();
        if (!x.note.trimmed().isEmpty())
            colOf(list)->addWidget(text(x.note, VtTextStyle(12, 400, VtColor::textMuted), nullptr, QStringLiteral("strategy-examples-note")));
        for (const StrategyExample& e : x.examples) {
            colOf(list)->addSpacing(8);
            colOf(list)->addWidget(new StrategyExampleCard(e));
        }
        col->addWidget(new Card(QStringLiteral("真实历史例子"), QStringLiteral("strategy-examples"), list));
    }
    if (s) {
        auto* stats = new StrategyStatLine(*s, minN, true);
        stats->setObjectName(QStringLiteral("strategy-detail-stats-") + s->id);
        col->addWidget(new Card(QStringLiteral("这个战法的战绩"), QStringLiteral("strategy-stats"), stats));
        if (!s->detail.empty())
            col->addWidget(new Card(QStringLiteral("说明"), QStringLiteral("strategy-detail"), detailSections(s->detail)));
        if (!s->playbook.empty())
            col->addWidget(new Card(QStringLiteral("操作方式"), QStringLiteral("strategy-playbook"), playbookSections(s->playbook)));
        if (s->backtest)
            col->addWidget(new Card(QStringLiteral("这套规则的回测"), QStringLiteral("strategy-backtest"), backtestNumbers(*s->backtest)));
        // The id of the strategy this one equals, if any, goes along to the lesson lookup as a
        // second id beside its own.
        const std::optional<QString> sameAsId = s->sameAs ? std::optional<QString>(s->sameAs->id) : std::nullopt;
        // Links that have not loaded give no lesson, just like a strategy without one. The links
        // watch rebuilds the body when they arrive, so the link can appear later.
        if (const auto lesson = links ? links->forStrategy(s->id, sameAsId) : std::nullopt) {
            // A player's strategy that equals another one is worded like a built-in; only one
            // without such a match gets the self-made wording.
            const bool kind = s->isBuiltin() || s->sameAs.has_value();
            auto* link = new LearnRefLink(kind ? QStringLiteral("这类战法") : QStringLiteral("自建战法"), *lesson);
            link->setObjectName(QStringLiteral("strategy-learn"));
            col->addWidget(link, 0, Qt::AlignLeft);
        }
    }
    col->addSpacing(32);
    // The stretch takes up spare height, so a short page keeps its cards at the top instead of
    // spreading them out.
    col->addStretch(1);
    return body;
}

// A free coroutine with its arguments by value: scope and id live in its own frame, so it does not
// touch the page after the wait. The scope itself must outlive the refresh.
QCoro::Task<> reloadExamples(state::Scope* scope, QString id) {
    const auto examples = strategyExamplesProvider(id);
    co_await scope->refresh(examples);
}

}  // namespace

StrategyDetailPage::StrategyDetailPage(QString id, state::Scope* scope, QWidget* parent)
    : QWidget(parent), id_(std::move(id)) {
    setObjectName(QStringLiteral("strategy-detail-page"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    bar_ = new VtAppBar(QStringLiteral("战法"), QStringLiteral("/strategy"), this);
    editButton_ = new VtButton(QStringLiteral("改"), VtButtonKind::text, bar_);
    editButton_->setObjectName(QStringLiteral("strategy-detail-edit"));
    editButton_->setStyleFn(vtTapTarget);
    // Both buttons start hidden because nothing is known yet; refreshBar() shows them once the
    // data allows it.
    editButton_->hide();
    connect(editButton_, &QAbstractButton::clicked, this, [this] { edit(); });
    trainButton_ = new VtButton(QStringLiteral("按这个战法练"), VtButtonKind::filled, bar_);
    trainButton_->setObjectName(QStringLiteral("strategy-detail-train"));
    trainButton_->setStyleFn([](const QWidget* w) { return vtTonalButton(w).merge(vtTapTarget(w)); });
    trainButton_->hide();
    connect(trainButton_, &QAbstractButton::clicked, this, [this] {
        // Everything is read at the moment of the click, not captured when the button was made, so
        // a reload or an edit in between is respected. No scope or no examples means the click
        // does nothing.
        const auto x = scope_ ? scope_->read(strategyExamplesProvider(id_)) : state::Async<StrategyExamples>{};
        if (!x.value) return;
        const auto s = strategyOf(x.value->id);
        // A strategy that is not found, has no spec or has no mode in it passes no mode, and the
        // training location is built from the id alone.
        const std::optional<QString> mode = s && s->spec ? s->spec->mode : std::nullopt;
        if (VtRouter* router = VtRouter::of(this)) router->push(strategyTrainingLocation(x.value->id, mode));
    });
    bar_->addAction(editButton_);
    bar_->addAction(trainButton_);
    col->addWidget(bar_);
    if (scope) attach(*scope);
}

StrategyDetailPage::~StrategyDetailPage() = default;

QString StrategyDetailPage::title() const { return bar_->title(); }

// The scope is found through the window, which a widget under construction may not belong to yet,
// so the search waits for a show. Later shows skip it once scope_ is set; a second attach() would
// add another view and four more watches.
void StrategyDetailPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!scope_)
        if (state::Scope* s = vtScopeOf(this)) attach(*s);
}

// Runs once per page. The order matters: scope_ and async_ must be set before refresh(), which
// uses both without checking, and the watches call refresh() too.
void StrategyDetailPage::attach(state::Scope& scope) {
    scope_ = &scope;
    VtAsyncView::Options o;
    o.what = QStringLiteral("这个战法的历史例子");
    // Invalidates only this strategy's examples; the book, local strategies and links are left as
    // they are.
    o.onRetry = [this] { scope_->invalidate(strategyExamplesProvider(id_)); };
    async_ = new VtAsyncView(o);
    auto* frame = new VtPageFrame(async_, std::numeric_limits<double>::infinity(), Qt::AlignTop | Qt::AlignLeft);
    auto* pull = new VtPullRefresh([this] { return reloadExamples(scope_, id_); });
    pull->setObjectName(QStringLiteral("strategy-detail-scroll"));
    pull->setWidget(frame);
    layout()->addWidget(pull);
    examples_ = scope.watch(strategyExamplesProvider(id_), [this] { refresh(); });
    book_ = scope.watch(strategyBookProvider, [this] { refresh(); });
    locals_ = scope.watch(localStrategiesProvider, [this] { refresh(); });
    links_ = scope.watch(learnLinksProvider, [this] { refresh(); });
    // Draws from what the holders have now, without waiting for the first change.
    refresh();
}

// Looks the id up in the server's book with the player's local strategies merged in. Until the
// book has a value nothing is found, not even a local strategy. The result is a copy because the
// merged book is a local, and a pointer into it would dangle on return.
std::optional<TrainStrategy> StrategyDetailPage::strategyOf(const QString& id) const {
    const auto book = scope_->read(strategyBookProvider);
    if (!book.value) return std::nullopt;
    const StrategyBook merged = bookWithLocalStrategies(&*book.value, scope_->read(localStrategiesProvider).list());
    if (const TrainStrategy* s = merged.find(id)) return *s;
    return std::nullopt;
}

std::optional<int> StrategyDetailPage::minN() const {
    const auto book = scope_->read(strategyBookProvider);
    return book.value ? book.value->strategyMinN : std::nullopt;
}

void StrategyDetailPage::refreshBar() {
    const auto x = scope_->read(strategyExamplesProvider(id_));
    // The generic title stands in both while there are no examples and when their name is empty.
    bar_->setTitle(x.value && !x.value->name.isEmpty() ? x.value->name : QStringLiteral("战法"));
    const auto s = strategyOf(id_);
    // The edit button needs a strategy that was found and is not built in, so it stays hidden
    // until the book is there. While an edit is open it remains visible but disabled. Practice
    // depends on the examples alone.
    editButton_->setVisible(s && !s->isBuiltin());
    editButton_->setEnabled(!busy_);
    trainButton_->setVisible(x.value.has_value());
}

void StrategyDetailPage::refresh() {
    refreshBar();
    const auto x = scope_->read(strategyExamplesProvider(id_));
    if (!x.value) {
        // With no value there is nothing to build, so the builder returns null and the view is
        // left to present the state it was handed.
        async_->setValue(x, [](const StrategyExamples&) -> QWidget* { return nullptr; });
        return;
    }
    const auto links = scope_->read(learnLinksProvider);
    // The body is made anew each time, never patched. The strategy is looked up by the id inside
    // the examples, while the bar uses the page's own id_.
    async_->showData(detailBody(*x.value, strategyOf(x.value->id), minN(), links.value));
}

QCoro::Task<> StrategyDetailPage::edit() {
    // busy_ keeps a second click from opening another editor. The strategy is checked again here,
    // since the button's state may be older than the book.
    if (busy_ || !scope_) co_return;
    const auto s = strategyOf(id_);
    if (!s || s->isBuiltin()) co_return;
    // The page can be destroyed while the editor is open. After the wait, self has to be tested
    // before any member is touched, and the error callback makes the same test.
    QPointer<StrategyDetailPage> self(this);
    busy_ = true;
    // Only the bar is refreshed, to disable the button; rebuilding the body would be wasted work.
    refreshBar();
    // Built before the wait: a converted temporary inside co_await is freed twice by this compiler.
    StrategyErrorFn onError = [self](const QString& m) {
        if (self) strategySay(self, m);
    };
    const bool saved = co_await editStrategy(this, *s, std::move(onError));
    if (!self) co_return;
    busy_ = false;
    refreshBar();
    // A cancelled edit changes nothing, so the examples are fetched again only after a save.
    if (saved) scope_->invalidate(strategyExamplesProvider(id_));
}

}  // namespace vt
