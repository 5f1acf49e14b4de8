/*
 * Assembles the home page and chooses its body by login state. HomePage::attach builds the frame
 * as soon as a scope is known, either in the constructor or at a show, and refreshBody then puts
 * in the guest or the signed-in body. Each body watches its own providers and hands cards to
 * HomeGrid, which spreads them over one or two columns by window width. A pull to refresh goes to
 * the providers and not to the widgets; the watches bring the new values back to the page.
 */
#include "features/home/ui/home_page.h"

#include "app/app_scope.h"
#include "design/async_view.h"
#include "design/button.h"
#include "design/flow_layout.h"
#include "design/layout.h"
#include "design/pull_refresh.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/auth/api.h"
#include "features/home/ui/achievement_views.h"
#include "features/home/ui/home_daily.h"
#include "features/home/ui/home_guide.h"
#include "features/home/ui/home_learn_card.h"
#include "features/home/ui/home_parts.h"
#include "features/home/ui/home_report_views.h"
#include "features/home/ui/home_status.h"
#include "features/home/ui/leaderboard_views.h"
#include "features/lobby/api.h"
#include "features/profile/model/train_profile.h"
#include "features/training/state/how_to_play.h"
#include "features/training/state/training_providers.h"
#include "features/update/api.h"
#include "services/auth_controller.h"
#include "services/storage_providers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace vt {

namespace {

// Every status other than authenticated counts as a guest. It also serves as the selector of the
// page's auth watch, which reduces the state to this one flag.
bool isSignedIn(const AuthState& s) { return s.status == AuthStatus::authenticated; }

// ---- bodies ----

class GuestBody final : public QWidget {
public:
    GuestBody(state::Scope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
        setObjectName(QStringLiteral("home-guest-body"));
        auto* l = homeColumn(this);
        // A fixed place in the grid for the guide, so that refresh() can replace the guide without
        // rebuilding the grid or the cards around it.
        guideHost_ = new QWidget;
        homeColumn(guideHost_);
        l->addWidget(new HomeGrid({guideHost_, new HomeLearnCard(scope), new HomeModesCard(scope)},
                                  {new AchievementStrip(scope), new LeaderboardCard(scope)}, this));
        active_ = scope_.watch(activePointerProvider, [this] { refresh(); });
        refresh();
    }

private:
    void refresh() {
        const auto prefs = scope_.read(prefsProvider);
        // Read on each refresh but not watched: a change of this flag shows up when the active
        // pointer next triggers a refresh.
        const bool seen = howToPlaySeen(prefs.get());
        const auto active = scope_.read(activePointerProvider);
        const auto* pointer = loadedData(active);
        // Two levels are tested: a null pointer means there is no loaded data, an empty value
        // means no game is open. Either way the guide keeps its buttons.
        const bool unfinished = pointer && pointer->has_value();
        // The fields are stage, signedIn, showCta, games and need. A guest who has seen the
        // instructions and has a game open gets {login, false, false, 0, 5}, a login guide without
        // buttons.
        const HomeGuide::Params params{seen ? GuideStage::login : GuideStage::firstGame, false, !unfinished, 0, 5};
        // Keeping an equal guide matters beyond the cost: a new one would start its candle demo
        // from the beginning.
        if (guide_ && guide_->params() == params) return;
        vtClearLayout(guideHost_->layout());
        guide_ = new HomeGuide(params, guideHost_);
        guideHost_->layout()->addWidget(guide_);
    }

    state::Scope& scope_;
    QWidget* guideHost_;
    HomeGuide* guide_ = nullptr;
    state::Watch active_;
};

class SignedInBody final : public QWidget {
public:
    SignedInBody(state::Scope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
        setObjectName(QStringLiteral("home-signed-in-body"));
        VtAsyncView::Options options;
        options.what = QStringLiteral("你的训练");
        options.onRetry = [this] { scope_.invalidate(homeProfileProvider); };
        view_ = new VtAsyncView(std::move(options), this);
        homeColumn(this)->addWidget(view_);
        profile_ = scope_.watch(homeProfileProvider, [this] { refresh(); });
        history_ = scope_.watch(historyProvider, [this] { refresh(); });
        // The value is not used here. This subscription lasts as long as the body, whereas the
        // suggestion card is made anew with each build.
        suggestion_ = scope_.watch(suggestionProvider, [] {});
        refresh();
    }

private:
    // The input of the last build, kept for comparison. An empty profile inside it means the load
    // succeeded without a profile, which differs from shown_ itself being empty.
    struct Shown {
        std::optional<TrainProfile> profile;
        std::vector<SessionRecord> recent;
        bool operator==(const Shown&) const = default;
    };

    void refresh() {
        const auto profile = scope_.read(homeProfileProvider);
        // Errors and loading matter only without a value, so a failed reload that still carries
        // the old profile leaves the cards in place.
        if (!profile.value) {
            // Forgetting the last input makes the next successful load build the cards again even
            // if the data is the same.
            shown_.reset();
            if (profile.error) {
                view_->showError(profile.error, profile.loading);
            } else {
                view_->showLoading();
            }
            return;
        }
        const auto history = scope_.read(historyProvider);
        // History is optional for the page: while it is missing or has failed, the cards are built
        // with an empty list, and the history watch runs this again later.
        const auto* recent = loadedData(history);
        Shown next{*profile.value, recent ? *recent : std::vector<SessionRecord>{}};
        // The charts read the recent games only once the player has games.
        if (!next.profile || next.profile->games == 0) next.recent.clear();
        // Rebuilding would throw away the cards and whatever state they hold, so equal data
        // already on show is left alone.
        if (shown_ == next && view_->shows() == VtAsyncView::Shows::data) return;
        shown_ = next;
        view_->showData(build(*shown_));
    }

    // The grid is made inside the page so that it takes its columns from the window at
    // once rather than moving cards to the other column later.
    QWidget* build(const Shown& s) {
        // A load without a profile still needs a widget to hand to the view, so it gets an empty
        // one.
        if (!s.profile) return new QWidget;
        const TrainProfile& p = *s.profile;
        state::Scope& scope = scope_;
        if (p.games == 0) {
            auto* guide = new HomeGuide({GuideStage::firstGame, true, true, 0, 5});
            return new HomeGrid({guide, new HomeLearnCard(scope), new HomeModesCard(scope)},
                                {new AchievementStrip(scope), new LeaderboardCard(scope)}, this);
        }
        std::vector<QWidget*> main;
        if (!p.enough) {
            main.push_back(new HomeGuide({GuideStage::notEnough, true, true, p.games, p.minGames}));
        } else {
            main.push_back(new HomeVerdictCard(scope, p));
        }
        // The first chart follows the verdict or guide directly and the others go to the end. With
        // three charts the order is verdict, chart 0, suggestion, lessons, chart 1, chart 2.
        const auto charts = homeCharts(p, s.recent);
        if (!charts.empty()) main.push_back(new HomeBarChart(charts.front()));
        main.push_back(new SuggestionCard(scope, QMargins(), true));
        main.push_back(new HomeLearnCard(scope));
        for (std::size_t i = 1; i < charts.size(); ++i) main.push_back(new HomeBarChart(charts[i]));
        return new HomeGrid(std::move(main), {new AchievementStrip(scope), new LeaderboardCard(scope), new HomeLinks}, this);
    }

    state::Scope& scope_;
    VtAsyncView* view_;
    std::optional<Shown> shown_;
    state::Watch profile_;
    state::Watch history_;
    state::Watch suggestion_;
};

}  // namespace

// ---- grid ----

HomeGrid::HomeGrid(std::vector<QWidget*> main, std::vector<QWidget*> side, QWidget* parent)
    : QWidget(parent), main_(std::move(main)), side_(std::move(side)) {
    new VtWindowResizeWatch(this, [this] { arrange(); });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    left_ = new QWidget(this);
    left_->setObjectName(QStringLiteral("home-col-left"));
    homeColumn(left_, 16);
    right_ = new QWidget(this);
    right_->setObjectName(QStringLiteral("home-col-right"));
    homeColumn(right_, 16);
    // The side column keeps its width and the main one takes the rest: a grid 1000 px wide leaves
    // 1000 - 336 - 16 = 648 px.
    right_->setFixedWidth(336);
    row->addWidget(left_, 1, Qt::AlignTop);
    row->addWidget(right_, 0, Qt::AlignTop);
    for (QWidget* w : main_) w->setParent(left_);
    // Side cards start under the left column too, so each card has a parent before arrange()
    // decides where it belongs.
    for (QWidget* w : side_) w->setParent(left_);
    arrange();
}

// Moves the existing cards between the columns instead of making new ones. In one column the side
// cards follow the main ones.
void HomeGrid::arrange() {
    const bool two = VtLayout::of(this).wide;
    // Most resizes do not cross the width limit and end here without touching the layouts.
    if (two_ == two) return;
    two_ = two;
    setObjectName(two ? QStringLiteral("home-grid-2col") : QStringLiteral("home-grid-1col"));
    auto* left = static_cast<QVBoxLayout*>(left_->layout());
    auto* right = static_cast<QVBoxLayout*>(right_->layout());
    // Hidden cards keep their state; the boxes skip them and their gaps.
    for (QWidget* w : main_) left->removeWidget(w);
    for (QWidget* w : side_) {
        // A side card may be in either column, so it is taken out of both; removing a widget from
        // a layout that does not hold it does nothing.
        left->removeWidget(w);
        right->removeWidget(w);
    }
    for (QWidget* w : main_) left->addWidget(w);
    for (QWidget* w : side_) {
        // Has to be read before setParent, which hides the widget as a side effect. Restoring it
        // shows ordinary cards again and keeps those that had hidden themselves hidden.
        const bool hidden = w->isHidden();
        w->setParent(two ? right_ : left_);
        (two ? right : left)->addWidget(w);
        w->setHidden(hidden);
    }
    // Hiding the empty column also gives its 336 px and the gap back to the left one.
    right_->setVisible(two);
}

// ---- links ----

HomeLinks::HomeLinks(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("home-links"));
    auto* flow = new VtFlowLayout(this, 8, 8);
    struct Link {
        const char* label;
        const char* key;
        const char* to;
        // Chooses homePush over homeGo; only the backtest link sets it.
        bool push;
    };
    static const Link links[] = {
        {"看完整画像 →", "home-to-profile", "/profile", false}, {"训练记录 →", "home-to-history", "/history", false},
        {"形态回测 →", "home-to-backtest", "/backtest", true},  {"战法 →", "home-to-strategy", "/strategy", false},
        {"我的爆竹 →", "home-to-wallet", "/wallet", false},
    };
    for (const Link& l : links) {
        auto* b = new VtButton(QString::fromUtf8(l.label), VtButtonKind::outlined, this);
        b->setObjectName(QString::fromLatin1(l.key));
        b->setStyleFn([](const QWidget* c) { return vtSecondaryButton(c); });
        const QString to = QString::fromLatin1(l.to);
        const bool push = l.push;
        connect(b, &QAbstractButton::clicked, this, [this, to, push] {
            if (push) {
                homePush(this, to);
            } else {
                homeGo(this, to);
            }
        });
        flow->addWidget(b);
    }
}

// ---- page ----

HomePage::HomePage(state::Scope* scope, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("home-page"));
    UpdateGate::attach(this);
    // Without a scope the page stays empty until showEvent finds one.
    if (scope) attach(*scope);
}

HomePage::~HomePage() = default;

void HomePage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!scope_)
        if (state::Scope* s = vtScopeOf(this)) attach(*s);
    // The login check is queued once per page. The flag is set before the timer fires, so showing
    // the page twice in quick succession does not queue a second check.
    if (scope_ && !resumeChecked_) {
        resumeChecked_ = true;
        // After the first frame, and only while the page is still shown.
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) maybeResumeLogin(this, scope_);
        });
    }
}

// Must run only once per page, since it adds the bar and the scroll area to the page's layout;
// showEvent ensures this by testing scope_, which is set first.
void HomePage::attach(state::Scope& scope) {
    scope_ = &scope;
    auto* page = homeColumn(this);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("home-top-bar"));
    bar->setMinimumHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 4, 0, 4);
    barRow->setSpacing(8);
    auto* title = new VtText(QStringLiteral("Vantle"), VtTextStyle(21, 600), bar);
    title->setObjectName(QStringLiteral("page-title"));
    title->setWordWrap(false);
    title->setMaxLines(1);
    // Ignoring the title's own width lets it give way in a narrow window, so it does not force a
    // minimum width on the page.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    barRow->addWidget(title, 1, Qt::AlignVCenter);
    barRow->addWidget(new VtTopBarActions(scope, false, bar), 0, Qt::AlignVCenter);
    page->addWidget(bar);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("home-content"));
    auto* column = homeColumn(content);
    column->setContentsMargins(0, 16, 0, 16);
    column->addWidget(new HomeDailyCard(scope, content));
    column->addWidget(new HomeStatusRow(scope, content));
    auto* body = new QWidget(content);
    body->setObjectName(QStringLiteral("home-body"));
    bodyHost_ = homeColumn(body);
    // The side margin belongs to the body and not to the whole column, because the daily card
    // above brings its own 16 px inset.
    bodyHost_->setContentsMargins(16, 0, 16, 0);
    column->addWidget(body);
    column->addSpacing(32);
    // Takes up spare height, so a short page keeps its cards at the top.
    column->addStretch(1);

    scroll_ = new VtPullRefresh([this] { return refreshAll(); }, this);
    scroll_->setObjectName(QStringLiteral("home-page-content"));
    scroll_->setWidget(content);
    page->addWidget(scroll_, 1);

    auth_ = scope.watch(authControllerProvider, isSignedIn, [this](bool) { refreshBody(); });
    loginExpired_ = listenLoginExpired(this, scope);
    // Makes the first body; the watch above handles later changes of login state.
    refreshBody();
}

void HomePage::refreshBody() {
    const bool signedIn = isSignedIn(scope_->read(authControllerProvider));
    // An unchanged login state keeps the present body, along with its watches and loaded cards.
    if (signedIn_ == signedIn) return;
    signedIn_ = signedIn;
    vtClearLayout(bodyHost_);
    // Made in its place: a body moved there after the style sheet reached it would be
    // styled all over again, and the grid reads its columns from the window.
    QWidget* host = bodyHost_->parentWidget();
    QWidget* body = signedIn ? static_cast<QWidget*>(new SignedInBody(*scope_, host)) : new GuestBody(*scope_, host);
    bodyHost_->addWidget(body);
}

// Reachable only through the pull area made in attach(), so scope_ is set by then. Only the
// profile is awaited: the pull ends with it, while history, the active pointer and the suggestion
// are merely invalidated and may arrive later.
QCoro::Task<> HomePage::refreshAll() {
    state::Scope& scope = *scope_;
    auto profile = scope.refresh(homeProfileProvider);
    scope.invalidate(historyProvider);
    scope.invalidate(activePointerProvider);
    scope.invalidate(suggestionProvider);
    co_await std::move(profile);
}

}  // namespace vt
