/*
 * Builds the page frame once, then refills one host for the cards and one for the mode grid as the
 * watched holders change. The constructor, or a show that finds a scope, leads to attach(), which
 * creates the hosts, sets the watches and calls refresh(). refresh() works out what should be on
 * screen and compares it with what it built last, so an unchanged card area or grid is left alone.
 * Taps on modes, patterns and goals end in push(), and a pull runs refreshAll(), whose new mode
 * list comes back through its watch.
 */
#include "features/lobby/ui/lobby_page.h"

#include "app/app_scope.h"
#include "app/router/router.h"
#include "design/async_view.h"
#include "design/layout.h"
#include "design/pull_refresh.h"
#include "design/text.h"
#include "features/lobby/state/lobby_locations.h"
#include "features/lobby/state/lobby_providers.h"
#include "features/lobby/ui/custom_train_sheet.h"
#include "features/lobby/ui/lobby_cards.h"
#include "features/lobby/ui/lobby_parts.h"
#include "features/lobby/ui/mode_grid.h"
#include "features/lobby/ui/top_bar.h"
#include "features/training/state/training_holders.h"
#include "features/training/state/training_providers.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

namespace {

// Zero margins and spacing replace the style's defaults, so the gaps come from the explicit
// margins and addSpacing() calls.
QVBoxLayout* bareColumn(QWidget* host) {
    auto* l = new QVBoxLayout(host);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}

// A heading, 8 px, and a subtle note filling the row.
QWidget* sectionHeader(const QString& heading, const QString& note) {
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(16, 0, 16, 0);
    l->setSpacing(8);
    l->addWidget(lobbyHeading(heading, row), 0, Qt::AlignVCenter);
    auto* n = new VtText(note, VtTextStyle(12, 400, VtColor::textSubtle), row);
    l->addWidget(n, 1, Qt::AlignVCenter);
    return row;
}

}  // namespace

LobbyPage::LobbyPage(state::Scope* scope, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("lobby-page"));
    if (scope) attach(*scope);
}

LobbyPage::~LobbyPage() = default;

// Without a scope from the constructor, the page looks for one when shown and tries again at the
// next show if there was none. Once scope_ is set, later shows do not attach a second time.
void LobbyPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!scope_)
        if (state::Scope* s = vtScopeOf(this)) attach(*s);
}

// Must run once per page: it installs the page's layout, and Qt refuses a second one on the same
// widget. The hosts have to exist before the first refresh(), which dereferences them without a
// check.
void LobbyPage::attach(state::Scope& scope) {
    scope_ = &scope;
    auto* page = bareColumn(this);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("lobby-top-bar"));
    bar->setMinimumHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 4, 0, 4);
    barRow->setSpacing(8);
    auto* title = new VtText(QStringLiteral("练习"), VtTextStyle(21, 600), bar);
    title->setObjectName(QStringLiteral("page-title"));
    title->setWordWrap(false);
    title->setMaxLines(1);
    // An ignored width hint lets a long title give way: the actions keep their preferred width and
    // the title gets the rest.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    barRow->addWidget(title, 1, Qt::AlignVCenter);
    barRow->addWidget(new VtTopBarActions(scope, true, bar), 0, Qt::AlignVCenter);
    page->addWidget(bar);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("lobby-content"));
    column_ = bareColumn(content);
    column_->addSpacing(8);
    // A column of its own lets refresh() clear and refill the cards without touching the other
    // items of column_.
    cardsHost_ = new QWidget(content);
    bareColumn(cardsHost_);
    column_->addWidget(cardsHost_);

    auto* modeHeader = new QWidget(content);
    auto* mh = new QHBoxLayout(modeHeader);
    mh->setContentsMargins(16, 0, 16, 0);
    mh->setSpacing(8);
    mh->addWidget(lobbyHeading(QStringLiteral("选一个品类"), modeHeader), 1, Qt::AlignVCenter);
    mh->addWidget(new CustomEntry(scope, modeHeader), 0, Qt::AlignVCenter);
    column_->addWidget(modeHeader);
    column_->addSpacing(12);
    gridHost_ = new QWidget(content);
    bareColumn(gridHost_);
    column_->addWidget(gridHost_);
    column_->addSpacing(32);
    column_->addWidget(sectionHeader(QStringLiteral("练一个形态"), QStringLiteral("股票双盲 · 形态出现那一根就是开局最后一根")));
    column_->addSpacing(8);
    // Stays empty until refresh() sees a first mode list; the heading above it is there from the
    // start.
    patternHost_ = new QWidget(content);
    bareColumn(patternHost_)->setContentsMargins(16, 0, 16, 0);
    column_->addWidget(patternHost_);
    column_->addSpacing(32);
    column_->addWidget(sectionHeader(QStringLiteral("带一个任务"), QStringLiteral("打完会告诉你做到没做到")));
    column_->addSpacing(8);
    goalHost_ = new QWidget(content);
    bareColumn(goalHost_)->setContentsMargins(16, 0, 16, 0);
    column_->addWidget(goalHost_);
    column_->addSpacing(32);
    // Takes up spare height, so the sections stay packed at the top when the content is shorter
    // than the view.
    column_->addStretch(1);

    scroll_ = new VtPullRefresh([this] { return refreshAll(); }, this);
    scroll_->setObjectName(QStringLiteral("lobby-page-content"));
    scroll_->setWidget(content);
    page->addWidget(scroll_, 1);

    // The three watches share one refresh(), which reads the holders afresh, so the order in which
    // they change does not matter. The direct call below fills the page from what they hold now
    // instead of waiting for a change.
    modes_ = scope.watch(trainModesProvider, [this] { refresh(); });
    pools_ = scope.watch(modePoolsProvider, [this] { refresh(); });
    profile_ = scope.watch(homeProfileProvider, [this] { refresh(); });
    loginExpired_ = listenLoginExpired(this, scope);
    refresh();
}

// Does nothing when no router is found for the page.
void LobbyPage::push(const QString& location) {
    if (auto* r = VtRouter::of(this)) r->push(location);
}

// The card area depends on whether a list is present, the grid also on whether there is an error.
// Neither value nor error gives placeholders and the skeleton; an error alone gives placeholders
// and the failure card; a value with an error keeps the cards above the failure card; a value
// alone gives cards and grid.
void LobbyPage::refresh() {
    state::Scope& scope = *scope_;
    const auto modes = scope.read(trainModesProvider);
    const bool hasValue = modes.value.has_value();
    const bool loadedData = hasValue && !modes.error;

    const Cards cards = hasValue ? Cards::cards : Cards::placeholders;
    // Later calls with the same answer leave the cards in place. A rebuilt StrategyEntryCard would
    // begin again with pickerHandled_ false and so forget that its picker had been dealt with.
    if (cards != cards_) {
        cards_ = cards;
        auto* l = static_cast<QVBoxLayout*>(cardsHost_->layout());
        vtClearLayout(l);
        if (cards == Cards::cards) {
            l->addWidget(new SuggestionCard(scope, QMargins(16, 8, 16, 16), false, cardsHost_));
            l->addWidget(new WeekCard(scope, QMargins(16, 0, 16, 16), cardsHost_));
            l->addWidget(new StrategyEntryCard(scope, cardsHost_));
        } else {
            l->addWidget(lobbyInset(lobbySlot(LobbySlot::suggest), 16, 8, 16, 16));
            l->addWidget(lobbyInset(lobbySlot(LobbySlot::week), 16, 0, 16, 0));
            l->addSpacing(16);
            l->addWidget(lobbyInset(lobbySlot(LobbySlot::strategy)));
        }
        // Room between the strategy card and the mode heading.
        l->addSpacing(24);
        if (hasValue) {
            // The rows come with the first list and stay; they follow their own holders.
            if (patternHost_->layout()->count() == 0) {
                patternHost_->layout()->addWidget(new PatternRow(
                    scope, [this](const QString& id) { push(patternTrainLocation(id)); },
                    [this](const QString& id) { push(patternBacktestLocation(id)); }, patternHost_));
                goalHost_->layout()->addWidget(new GoalRow(scope, [this](const QString& id) { push(goalTrainLocation(id)); }, goalHost_));
            }
        }
    }

    const GridState state = loadedData ? GridState::grid : modes.error ? GridState::failure : GridState::skeleton;
    const ModePools pools = scope.read(modePoolsProvider).value.value_or(ModePools{});
    const auto profile = scope.read(homeProfileProvider);
    // A profile with an error counts as none, even if a value is still there.
    const ModeGames games = modeGamesOf(profile.value && !profile.error ? *profile.value : std::nullopt);
    // Skips the rebuild if the grid would come out the same, as when a holder reloads equal data,
    // or if the skeleton already stands. The failure card is made anew each time, because its
    // error or loading flag may have changed while the state stayed the same.
    const bool sameGrid = state == GridState::grid && gridState_ == GridState::grid && gridModes_ == modes.value &&
                          gridGames_ == games && gridPools_ == pools;
    if (sameGrid || (state != GridState::grid && state == gridState_ && state != GridState::failure)) return;
    gridState_ = state;
    auto* l = static_cast<QVBoxLayout*>(gridHost_->layout());
    vtClearLayout(l);
    // Cleared before the switch so that grid() answers null in the failure and skeleton states.
    grid_ = nullptr;
    switch (state) {
    case GridState::grid:
        gridModes_ = modes.value;
        gridGames_ = games;
        gridPools_ = pools;
        grid_ = new ModeGrid(*modes.value, games, pools, [this](const QString& id) { push(modeStartLocation(id)); });
        l->addWidget(lobbyInset(grid_));
        break;
    case GridState::failure: {
        gridModes_.reset();
        // Retrying only invalidates the provider; the watch in modes_ then brings the outcome back
        // through refresh().
        auto* card = new VtFailureCard(modes.error, QStringLiteral("品类"), std::nullopt, modes.loading,
                                       [this] { scope_->invalidate(trainModesProvider); });
        l->addWidget(lobbyInset(card));
        break;
    }
    case GridState::skeleton:
    case GridState::none:
        gridModes_.reset();
        // LobbySkeleton adds the 16 px side insets itself, so it goes in without lobbyInset.
        // GridState::none is just the starting value, which differs from any computed state and so
        // makes the first refresh() build something.
        l->addWidget(new LobbySkeleton);
        break;
    }
}

QCoro::Task<> LobbyPage::refreshAll() {
    state::Scope& scope = *scope_;
    // The mode list first, then the rest; the wait is for the modes only.
    auto modes = scope.refresh(trainModesProvider);
    scope.invalidate(historyProvider);
    scope.invalidate(suggestionProvider);
    scope.invalidate(weekProvider);
    scope.invalidate(trainGoalsProvider);
    scope.invalidate(standingGoalProvider);
    // The last step: nothing after the wait reads the page's members.
    co_await std::move(modes);
}

}  // namespace vt
