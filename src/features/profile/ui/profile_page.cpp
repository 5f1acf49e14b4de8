/*
 * Builds the training profile page and keeps it in step with the app's state. A page waits until
 * it has a scope, then watches the profile of all games, and also that of a selected family while
 * the family is open. Each refresh rebuilds the family chips and chooses what stands under them: a
 * profile body, a skeleton, a failure card, or a card for an empty or closed family. A key and the
 * last profile shown decide whether the widget on screen can stay. A body builds its first
 * sections at once and the rest one event-loop turn later, while folds and scroll position live in
 * a shared state object that outlasts it.
 */
#include "features/profile/ui/profile_page.h"

#include "app/app_bar.h"
#include "app/app_scope.h"
#include "app/router/router.h"
#include "core/app_version.h"
#include "design/async_view.h"
#include "design/button.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/pull_refresh.h"
#include "design/styles.h"
#include "design/text.h"
#include "design/theme.h"
#include "design/tile_grid.h"
#include "features/profile/model/home_verdict.h"
#include "features/profile/ui/ability_views.h"
#include "features/profile/ui/evidence_figures.h"
#include "features/profile/ui/profile_results.h"
#include "features/profile/ui/profile_section.h"
#include "features/profile/ui/profile_tables.h"
#include "features/profile/ui/profile_texts.h"
#include "features/profile/ui/profile_views.h"
#include "features/profile/ui/profile_widgets.h"
#include "features/training/state/training_providers.h"
#include "features/update/api.h"

#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>
#include <map>
#include <set>

namespace vt {

// What a body keeps while it shows one family: rebuilt bodies of the same family (after a
// reload, or a change between narrow and wide) open where the last one was.
struct ProfileBodyState {
    // Shared with the habit sections through profileHabitSections, so what is kept in it passes
    // from one body to the next with the rest of this struct.
    std::shared_ptr<ProfileHabitState> habits = std::make_shared<ProfileHabitState>();
    // Ids of the blocks that are open in the narrow layout. A wide body neither reads nor changes
    // the set, so going from narrow to wide and back finds the same blocks open.
    std::set<QString> openFolds;
    bool abilityItemsOpen = false;
    bool opsOpen = false;
    // Last value of the vertical scroll bar, written on every move. A new body copies it in its
    // constructor, before its own scroll bar can overwrite it.
    int scroll = 0;
};

namespace {

const QString kAll = QStringLiteral("all");

// The widget comes in as a QPointer because the coroutine keeps its own copy of the parameter, and
// that copy turns null if the widget is destroyed. A null one ends the task without a check.
QCoro::Task<> runUpdateCheck(QPointer<QWidget> context) {
    if (context) co_await checkForUpdatesInteractive(context);
}

// A plain title of a section in the medium title style.
QWidget* plainTitle(const QString& text) { return profileText(text, vtThemeData(nullptr).textTheme.titleMedium); }

QWidget* sideNote(const QString& text) { return profileSay(profileText(text, VtTextStyle(12, 400, VtColor::textSubtle))); }

// The bar of the table of contents: "跳到" and one chip per section it can reach.
class TocWrap : public QWidget {
public:
    TocWrap(bool narrow, std::function<void(const QString&)> jump) {
        setObjectName(QStringLiteral("profile-tocwrap"));
        auto* flow = new VtFlowLayout(this, 8, 4);
        flow->setContentsMargins(0, 8, 0, 8);
        auto* label = profileText(QStringLiteral("跳到"), VtTextStyle(12, 400, VtColor::textMuted));
        label->setWordWrap(false);
        flow->addWidget(label);
        // The ids are the keys that ProfileBody::section understands, so a new chip also needs a
        // branch there. A chip is made for each of them even if the profile has no such section;
        // clicking it then does nothing.
        const std::pair<const char*, QString> chips[] = {
            {"net", QStringLiteral("成绩")},         {"warn", QStringLiteral("要改的")},     {"good", QStringLiteral("做得好的")},
            {"unclear", QStringLiteral("还看不出")}, {"habits", QStringLiteral("操作习惯")},
        };
        for (const auto& [id, text] : chips) {
            auto* chip = new VtButton(text, VtButtonKind::outlined, this);
            const QString section = QString::fromLatin1(id);
            chip->setObjectName(QStringLiteral("toc-") + section);
            // The style is a function of the widget, so the colours are looked up when it is
            // evaluated and not fixed at construction. Only `narrow` is captured, which is enough
            // because a change of layout class rebuilds the whole body.
            chip->setStyleFn([narrow](const QWidget* w) {
                const VtPalette& p = vtPalette(w);
                VtButtonStyle s;
                s.textStyle = VtTextStyle(12, 400);
                s.foreground = vtAll(p.text);
                s.side = vtAll(VtSide{1, p.border});
                s.padding = QMarginsF(10, narrow ? 14 : 2, 10, narrow ? 14 : 2);
                s.radius = vtOf(w).brSm();
                s.minHeight = 0;
                return s;
            });
            if (narrow) chip->setMinimumWidth(44);
            connect(chip, &QAbstractButton::clicked, this, [jump, section] { jump(section); });
            flow->addWidget(chip);
        }
    }

protected:
    // Paints its own background, then a border over the last pixel row: at a height of 40 the line
    // covers y = 39.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const VtPalette& pal = vtPalette(this);
        p.fillRect(rect(), vtThemeData(this).scaffoldBackground);
        p.fillRect(QRect(0, height() - 1, width(), 1), pal.border);
    }
};

// A titled block of the habits section. Narrow: a header that folds it open and shut,
// with a summary of what it holds; otherwise always open.
QWidget* foldBlock(const QString& id, const QString& title, const QString& summary, ProfileSectionBody* children, bool narrow,
                   std::shared_ptr<ProfileBodyState> state) {
    QWidget* col = profileColumn(0);
    col->setObjectName(QStringLiteral("fold-block-") + id);
    QBoxLayout* l = profileBox(col);
    // The wide form has no header to click, so it leaves out the summary and does not touch the
    // saved state.
    if (!narrow) {
        l->addWidget(profileSay(plainTitle(title)));
        l->addSpacing(8);
        l->addWidget(children);
        return col;
    }
    auto* header = new ProfileTapArea(col);
    header->setObjectName(QStringLiteral("fold-") + id);
        auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* t = plainTitle(title);
    // profileText is wrapped by plainTitle as a plain QWidget, hence the cast. It is unchecked, so
    // plainTitle has to go on returning a VtText. Without wrapping, the title stays on one line
    // and the summary, with stretch 1, takes the remaining width.
    static_cast<VtText*>(t)->setWordWrap(false);
    row->addWidget(t, 0, Qt::AlignVCenter);
    auto* sum = profileText(summary, VtTextStyle(12, 400, VtColor::textSubtle), QStringLiteral("fold-summary-") + id);
    row->addWidget(sum, 1, Qt::AlignVCenter);
    const bool open = state->openFolds.count(id) > 0;
    auto* chevron = new VtIcon(open ? icons::expandLess : icons::expandMore, 20, VtColor::textSubtle);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    l->addWidget(header);
    QWidget* holder = profileColumn(0);
    profileBox(holder)->addSpacing(8);
    profileBox(holder)->addWidget(children);
    holder->setVisible(open);
    l->addWidget(holder);
    // The raw pointers are captured because holder and chevron belong to the same column as the
    // header and go away with it. The state is captured as a shared pointer, so it stays alive as
    // long as this connection. isVisible can stand for "open" here: a header that is being clicked
    // is on screen, so holder is hidden only if it was folded.
    QObject::connect(header, &QAbstractButton::clicked, header, [id, holder, chevron, state] {
        const bool nowOpen = !holder->isVisible();
        holder->setVisible(nowOpen);
        chevron->setGlyph(nowOpen ? icons::expandLess : icons::expandMore);
        if (nowOpen) state->openFolds.insert(id);
        else state->openFolds.erase(id);
    });
    return col;
}

// Makes one tile per row in the order of the rows. The callable only has to turn a row into a
// widget, which lets the caller bind extra arguments such as `narrow`.
template <class Row, class Tile>
QWidget* tileGrid(const std::vector<Row>& rows, Tile tile) {
    auto* grid = new VtTileGrid(300, 460, 3, 8);
    for (const Row& r : rows) grid->addTile(tile(r));
    return grid;
}

}  // namespace

// Targets for jump. They start null, are filled as the sections are built and stay null for a
// section the profile does not have. QPointer also clears them if the widget is destroyed.
struct ProfileBody::Sections {
    QPointer<QWidget> net, warn, good, unclear, habits;
};

// `state` is moved into state_ in the initialiser list, so the constructor body must use state_
// and never the parameter. The layout class is read from the parent when there is one, since this
// widget has only just been created and has not been laid out.
ProfileBody::ProfileBody(const TrainProfile& p, state::Scope& scope, std::shared_ptr<ProfileBodyState> state,
                         std::function<QCoro::Task<>()> onRefresh, std::optional<QString> verdict, QWidget* parent)
    : QWidget(parent), sections_(std::make_unique<Sections>()), state_(std::move(state)) {
    setObjectName(QStringLiteral("profile-body"));
    const VtLayout layout = VtLayout::of(parent ? parent : this);
    const bool narrow = layout.narrow;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("profile-sections"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 16);
    col->setSpacing(16);

    auto jumpTo = [this](const QString& section) { jump(section); };
    auto* toc = new TocWrap(narrow, jumpTo);
    // On a narrow window the chips sit outside the scroll area and stay in place while the content
    // moves. On a wide one they are the first item of the content and scroll away with it.
    if (narrow) outer->addWidget(toc);
    else col->addWidget(toc);

    auto addSection = [col](QWidget* section) { col->addWidget(section); };

    // 1. next step
    if (p.next) {
        auto* body = new ProfileSectionBody;
        body->add(profileSay(profileNext(*p.next, narrow, [this](const QString& location) { profilePush(this, location); })));
        addSection(new ProfileSection(QStringLiteral("sec-next"), ProfileMark::strong, plainTitle(QStringLiteral("下一步练什么")), body));
    }

    // 2. results
    {
        auto* body = new ProfileSectionBody;
        if (!p.enough) body->add(profileSay(profileNotEnough(p)));
        // The size is cast to int to compare with a signed limit. The separate test for empty
        // matters when that limit is 0 or less, where the comparison alone would let an empty
        // trend through. With a limit of 5, four points show no trend and five do.
        if (!p.trend.empty() && static_cast<int>(p.trend.size()) >= p.minTrendGames) {
            body->add(profileSay(profileTrend(p.trend)));
            body->addGap(16);
        }
        body->add(profileOverall(p, verdict));
        if (p.ability) {
            body->addGap(16);
            body->addSide(profileAbility(*p.ability));
        }
        body->addGap(16);
        body->add(sideNote(QStringLiteral("每条都标了这条结论用了多少样本（局或笔）—— 样本少的时候，结论只是「目前看起来」")));
        if (p.redraws && p.redraws->total > 0) {
            body->addGap(16);
            body->add(profileSay(profileRedraws(*p.redraws)));
        }
        if (p.questionSplit) {
            body->addGap(16);
            body->add(profileSay(profileQuestionSplit(*p.questionSplit)));
        }
        body->addGap(16);
        QWidget* link = profileRow(0);
        profileBox(link)->addWidget(profileStatsLink(narrow), 0, Qt::AlignLeft);
        profileBox(link)->addStretch(1);
        body->add(profileSay(link));
        if (p.ability) {
            body->addGap(16);
            auto* items = new ProfileAbilityItems(*p.ability, state_->abilityItemsOpen);
            // Captures the shared state and not `this`, so the choice lands in the object that the
            // next body of this family reads.
            connect(items, &ProfileAbilityItems::openChanged, this, [s = state_](bool open) { s->abilityItemsOpen = open; });
            body->add(items);
        }
        auto* section = new ProfileSection(QStringLiteral("sec-net"), ProfileMark::strong, plainTitle(QStringLiteral("你的成绩")), body);
        sections_->net = section;
        addSection(section);
    }

    // The stretch has to stay the last item: it takes up spare height, and the later sections are
    // inserted right before it.
    col->addStretch(1);
    // What the first screen does not show comes a turn later, so that the page paints
    // sooner; a jump to a section builds it at once.
    rest_ = [this, p, &scope, narrow, col] {
        // Hides the outer addSection, which appends. Here count() - 1 is the index of the stretch,
        // so a section goes in ahead of it: with two sections and the stretch, count is 3 and the
        // new one gets index 2. The closure holds a copy of the profile, because the constructor's
        // reference may be gone by the time it runs, but only a reference to the scope, which must
        // outlive this body.
        auto addSection = [col](QWidget* section) { col->insertWidget(col->count() - 1, section); };
        // 3. progress
        if (p.improvement) {
            // Names are collected from byPattern and keyed by pattern id. A repeated id keeps the
            // name of its last row.
            std::map<QString, QString> names;
            for (const PatternStat& row : p.byPattern) names[row.pattern] = row.patternName;
            auto* body = new ProfileSectionBody;
            body->add(profileSay(profileProgress(*p.improvement, names)));
            addSection(new ProfileSection(QStringLiteral("sec-progress"), p.improvement->all.reliable ? ProfileMark::strong : ProfileMark::hatch,
                                          plainTitle(QStringLiteral("你和上个月的自己")), body));
        }

        // 4–6. habit findings
        const ProfileHabitSections habits = profileHabitSections(p.habits, narrow, state_->habits);
        // Each of the three may be null, and null ones are skipped. They are still stored below,
        // so that section() returns null and a jump to them is ignored.
        for (ProfileSection* s : {habits.warn, habits.good, habits.unclear})
            if (s) addSection(s);
        sections_->warn = habits.warn;
        sections_->good = habits.good;
        sections_->unclear = habits.unclear;

        // 7. operation cards
        if (!p.ops.empty()) {
            auto* body = new ProfileSectionBody;
            auto* cards = new ProfileOpsCards(p.ops, narrow, state_->opsOpen);
            // The same arrangement as for the ability items: the open state of the cards goes to
            // the shared object, from which the constructor call above reads it.
            connect(cards, &ProfileOpsCards::openChanged, this, [s = state_](bool open) { s->opsOpen = open; });
            body->add(cards);
            addSection(new ProfileSection(QStringLiteral("sec-ops"), ProfileMark::strong, plainTitle(QStringLiteral("你的每一局")), body));
        }

        // 8. skill per pattern
        if (!p.skill.empty()) {
            std::map<QString, PatternStat> patterns;
            for (const PatternStat& row : p.byPattern) patterns[row.pattern] = row;
            auto* body = new ProfileSectionBody;
            body->add(profileSay(profileSkill(p.skill, p.skillMinN, patterns)));
            addSection(new ProfileSection(QStringLiteral("sec-skill"), ProfileMark::none, plainTitle(QStringLiteral("按形态的能力表")), body));
        }

        // 9. habits of trading, and the notes
        {
            // This section is built for every profile, even when all the lists below are empty,
            // because the notes are added without a condition. The "habits" chip therefore has a
            // target as soon as the rest is built.
            auto* body = new ProfileSectionBody;
            bool first = true;
            auto block = [&](const QString& id, const QString& title, int count, const QString& unit, int warn, ProfileSectionBody* children) {
                if (!first || id != QLatin1String("reasons")) body->addGap(24);
                first = false;
                body->add(foldBlock(id, title, foldCount(count, unit, warn), children, narrow, state_));
            };
            // Puts the explanatory note above the content with a gap of 8. The result is a section
            // body, which is what foldBlock takes as its children.
            auto noted = [](const QString& note, QWidget* content) {
                auto* b = new ProfileSectionBody;
                b->addSide(sideNote(note));
                b->addGap(8);
                b->add(content);
                return b;
            };
            if (!p.byReason.empty()) {
                int warn = 0;
                // Adds a bool, so it counts the rows whose verdict is "warn": for warn, good, warn
                // the result is 2. The number goes into the block's summary, which a narrow window
                // shows even when the block is folded.
                for (const ReasonStat& r : p.byReason) warn += r.verdict == QLatin1String("warn");
                block(QStringLiteral("reasons"), QStringLiteral("你为什么进场"), static_cast<int>(p.byReason.size()), QStringLiteral("种理由"), warn,
                      noted(QStringLiteral("只统计开仓理由：亏了才标「认亏出场」，拿平仓理由算胜率是循环论证。每一类都跟你其余的进场比，不是跟 50% 比。"),
                            tileGrid(p.byReason, [narrow](const ReasonStat& r) { return profileReasonTile(r, narrow); })));
            }
            if (!p.byExitReason.empty()) {
                int warn = 0;
                for (const ExitReasonStat& r : p.byExitReason) warn += r.verdict == QLatin1String("warn");
                block(QStringLiteral("exit-reasons"), QStringLiteral("你为什么出场"), static_cast<int>(p.byExitReason.size()), QStringLiteral("种出场"),
                      warn,
                      noted(QStringLiteral("看的是走之后行情还往你的方向走了多少。每一类都跟你其余的出场比，不是跟 50% 比。"),
                            tileGrid(p.byExitReason, [narrow](const ExitReasonStat& r) { return profileExitReasonTile(r, narrow); })));
            }
            // No verdict is read for tasks, so the warning count is a fixed 0; the same goes for
            // the patterns and modes below.
            if (!p.byGoal.empty())
                block(QStringLiteral("goals"), QStringLiteral("任务做到了没有"), static_cast<int>(p.byGoal.size()), QStringLiteral("条任务"), 0,
                      noted(QStringLiteral("只记账，不下结论 —— 局数少的时候，比率会被一两局带着跳。"),
                            tileGrid(p.byGoal, [](const GoalStat& g) { return profileGoalTile(g); })));
            if (!p.byPattern.empty())
                block(QStringLiteral("patterns"), QStringLiteral("形态练得怎么样"), static_cast<int>(p.byPattern.size()), QStringLiteral("个形态"), 0,
                      noted(QStringLiteral("看的是超额：形态池子本身就偏强势，赚了 10% 而同期一直拿着 12.5%，那是跑输的。"),
                            profileSay(profilePatternTable(p.byPattern))));
            if (!p.byMode.empty()) {
                // The modes table has no note, so its body is put together directly and not
                // through `noted`.
                auto* b = new ProfileSectionBody;
                b->add(profileSay(profileModeTable(p.byMode)));
                block(QStringLiteral("modes"), QStringLiteral("分品类"), static_cast<int>(p.byMode.size()), QStringLiteral("个品类"), 0, b);
            }
            body->add(profileSay(new ProfileNoteList(scope)));
            auto* section =
                new ProfileSection(QStringLiteral("sec-habits"), ProfileMark::none, plainTitle(QStringLiteral("你的操作习惯")), body);
            sections_->habits = section;
            addSection(section);
        }
    };
    // With `this` as the context object, Qt drops the call if the body is destroyed before the
    // timer fires. A jump may have built the rest by then, in which case buildRest returns at
    // once.
    QTimer::singleShot(0, this, [this] { buildRest(); });

    scroll_ = new VtPullRefresh(std::move(onRefresh));
    scroll_->setObjectName(QStringLiteral("profile-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setWidget(content);
    outer->addWidget(scroll_, 1);
    // Back where the last body of this family was, once the content has its height.
    const int keep = state_->scroll;
    // The range grows in steps as content arrives, so the position is restored only when it fits.
    // With 1800 saved, a first range of 900 is passed over, and the range of 3200 after the rest
    // is built sets 1800. Requiring the value to be 0 keeps a user who has already scrolled from
    // being moved.
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this, keep](int, int max) {
        if (keep > 0 && keep <= max && scroll_->verticalScrollBar()->value() == 0) scroll_->verticalScrollBar()->setValue(keep);
    });
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [s = state_](int v) { s->scroll = v; });
}

// Defined here and not in the header because the unique_ptr needs the complete type of Sections to
// delete it.
ProfileBody::~ProfileBody() = default;

// Returns null for an unknown key, for a section the profile lacks and for one that buildRest has
// not made yet. Call buildRest first when that difference matters, as jump does.
QWidget* ProfileBody::section(const QString& key) const {
    if (key == QLatin1String("net")) return sections_->net;
    if (key == QLatin1String("warn")) return sections_->warn;
    if (key == QLatin1String("good")) return sections_->good;
    if (key == QLatin1String("unclear")) return sections_->unclear;
    if (key == QLatin1String("habits")) return sections_->habits;
    return nullptr;
}

// Runs the deferred sections at most once, whether the timer or a jump comes first. The closure is
// moved to a local so that it stays alive while it runs, and rest_ is set to null explicitly
// because a moved-from std::function is not guaranteed to be empty.
void ProfileBody::buildRest() {
    if (!rest_) return;
    const auto build = std::move(rest_);
    rest_ = nullptr;
    build();
}

// The order matters: the deferred sections must exist before the target is looked up, and the
// layout must be active before its position is read, or a fresh section would not have its real y
// yet.
void ProfileBody::jump(const QString& key) {
    buildRest();
    if (QWidget* w = scroll_->widget()) {
        // The sections just built need their places before one of them is scrolled to.
        w->layout()->activate();
    }
    QWidget* target = section(key);
    if (!target || !scroll_->widget()) return;
    // Mapping to the content widget gives a position that does not depend on the current scroll
    // offset. The scroll bar clamps it, so a section near the end may stop below the top of the
    // view.
    const int y = target->mapTo(scroll_->widget(), QPoint(0, 0)).y();
    scroll_->verticalScrollBar()->setValue(y);
}

ProfilePage::ProfilePage(QString family, state::Scope* scope, QWidget* parent)
    : QWidget(parent), family_(std::move(family)), selected_(kAll) {
    setObjectName(QStringLiteral("profile-page"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    bar_ = new VtAppBar(QStringLiteral("训练画像"), std::nullopt, this);
    auto* check = new VtIconButton(icons::update, QStringLiteral("检查更新（当前 ") + appVersionText() + QStringLiteral("）"), bar_);
    check->setObjectName(QStringLiteral("profile-check-update"));
    check->setIconSize(20);
    connect(check, &QAbstractButton::clicked, this, [this] { runUpdateCheck(this); });
    bar_->addAction(check);
    page->addWidget(bar_);
    // Without a scope the page has only its app bar until showEvent finds one. With a scope the
    // first content is chosen before the page has its final size, and resizeEvent corrects it if
    // the layout class turns out different.
    if (scope) attach(*scope);
}

ProfilePage::~ProfilePage() = default;

ProfileBody* ProfilePage::body() const { return qobject_cast<ProfileBody*>(content_.data()); }

// The lookup waits for the show because the page may not have been placed in its window at
// construction. A page can be shown many times; the test of scope_ keeps it from attaching twice.
void ProfilePage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!scope_)
        if (state::Scope* s = vtScopeOf(this)) attach(*s);
}

void ProfilePage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (!scope_) return;
    const VtLayout l = VtLayout::of(this);
    if (std::pair(l.narrow, l.wide) != layoutClass_) {
        // The content key knows nothing of the layout, so without clearing it refreshContent would
        // find the same key and profile and keep the widget built for the old width. Sizes within
        // one class rebuild nothing. bodyStates_ is left alone, so folds and scroll position carry
        // over.
        contentKey_.clear();
        refresh();
    }
}

// Must run only once, as it adds a frame and a watch each time. scope_ and column_ have to be set
// before refresh, which returns without a scope and puts its widgets into the column's layout.
void ProfilePage::attach(state::Scope& scope) {
    scope_ = &scope;
    column_ = new QWidget;
    column_->setObjectName(QStringLiteral("profile-column"));
    auto* col = new QVBoxLayout(column_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* frame = new VtPageFrame(column_, std::numeric_limits<double>::infinity(), Qt::AlignTop | Qt::AlignLeft);
    static_cast<QVBoxLayout*>(layout())->addWidget(frame, 1);
    profile_ = scope.watch(trainProfileProvider, [this] { refresh(); });
    refresh();
}

void ProfilePage::select(const QString& family) {
    if (family == selected_) return;
    selected_ = family;
    // The body still on screen holds its own pointer to its state, so what it writes until it is
    // replaced does not reach the fresh states.
    bodyStates_.clear();
    refresh();
}

// Gives a family only from a settled result: during a load, after an error or for an id that is
// not in the list it is nullopt. Needs scope_ to be set.
std::optional<ProfileFamily> ProfilePage::selectedFamily() const {
    const auto all = scope_->read(trainProfileProvider);
    if (!all.value || all.error || all.loading) return std::nullopt;
    for (const ProfileFamily& f : all.value->families)
        if (f.id == selected_) return f;
    return std::nullopt;
}

void ProfilePage::refresh() {
    if (!scope_) return;
    const VtLayout l = VtLayout::of(this);
    // Stored before the content is built, because the skeleton takes its shape from it and
    // resizeEvent compares against it.
    layoutClass_ = {l.narrow, l.wide};
    refreshBar();
    refreshContent();
}

void ProfilePage::refreshBar() {
    const auto all = scope_->read(trainProfileProvider);
    const bool present = all.value && !all.error && !all.loading;
    auto* col = static_cast<QVBoxLayout*>(column_->layout());
    if (familyBar_) {
        col->removeWidget(familyBar_);
        // Deletion is deferred because a chip's own click leads here through select and refresh,
        // so the old bar may still be in the middle of its handler.
        familyBar_->deleteLater();
        familyBar_ = nullptr;
    }
    // Loading shows a placeholder, and a settled result with families shows the chips. An error
    // without a load in progress, or an empty list, leaves no bar at all.
    if (!present && all.loading) familyBar_ = ProfileFamilyBar::placeholder();
    else if (present && !all.value->families.empty())
        familyBar_ = new ProfileFamilyBar(all.value->families, selected_, [this](const QString& id) { select(id); });
    if (familyBar_) col->insertWidget(0, familyBar_);
}

void ProfilePage::refreshContent() {
    state::Scope& scope = *scope_;
    const auto all = scope.read(trainProfileProvider);
    const std::optional<ProfileFamily> family = selected_ == kAll ? std::nullopt : selectedFamily();

    std::optional<state::Async<TrainProfile>> shown;
    QString key;
    std::function<void()> retry;
    const QString watched = family && family->open ? family->id : QString();
    // Compares ids so that a refresh of the same family keeps its watch, while a change replaces
    // it. An empty id, for all games or a closed family, drops the watch. The callback refreshes
    // only the content, since the chips depend on the profile of all games alone.
    if (watched != watchedFamily_) {
        watchedFamily_ = watched;
        familyProfile_ = watched.isEmpty() ? state::Watch{}
                                           : scope.watch(trainProfileOfProvider(watched), [this] { refreshContent(); });
    }
    if (!family) {
        shown = all;
        key = kAll;
        retry = [this] { scope_->invalidate(trainProfileProvider); };
    } else if (family->open) {
        shown = scope.read(trainProfileOfProvider(family->id));
        key = family->id;
        retry = [this, id = family->id] { scope_->invalidate(trainProfileOfProvider(id)); };
    } else {
        key = QStringLiteral("closed:") + family->id;
    }
    // A reference into the map, so filling it also stores the new state. Later bodies under the
    // same id get this same object until select clears the map.
    std::shared_ptr<ProfileBodyState>& bodyState = bodyStates_[family ? family->id : kAll];
    if (!bodyState) bodyState = std::make_shared<ProfileBodyState>();

    auto pull = [this] { return pullToRefresh(); };
    QWidget* next = nullptr;
    // Only the closed branch leaves `shown` unset, and it runs only with a family, so
    // dereferencing `family` is valid here.
    if (!shown) {
        if (contentKey_ == key) return;
        next = profileFamilyClosed(*family);
        shownProfile_.reset();
    } else if (shown->value) {
        const TrainProfile& p = *shown->value;
        // Only a family can count as empty. The profile of all games with 0 games still gets a
        // full body.
        const bool empty = family && p.games == 0;
        const QString dataKey = key + (empty ? QStringLiteral(":empty") : QStringLiteral(":data"));
        // Both the key and the data must match to keep the widget. Going from "all:loading" to
        // "all:data" rebuilds, a reload that brings an equal profile does not, and one with a
        // changed profile does. A value is tested before error and loading, so a profile already
        // held stays on screen during a reload or after a failed one.
        if (contentKey_ == dataKey && shownProfile_ == p) return;
        key = dataKey;
        shownProfile_ = p;
        if (empty) {
            next = profileFamilyEmpty(*family, [this] {
                if (VtRouter* r = VtRouter::of(this)) r->go(QStringLiteral("/practice"));
            });
        } else {
            const std::optional<QString> verdict = p.enough ? std::optional(HomeVerdict::of(p).text) : std::nullopt;
            // The page is passed as parent so that the body can read the layout class from it;
            // adding it to the column below gives it its final parent.
            next = new ProfileBody(p, scope, bodyState, pull, verdict, this);
        }
    } else {
        shownProfile_.reset();
        const bool failed = static_cast<bool>(shown->error);
        const QString stateKey = key + (failed ? QStringLiteral(":error") : QStringLiteral(":loading"));
        // A failure card is rebuilt so that its button follows the retry in flight.
        if (contentKey_ == stateKey && !failed) return;
        key = stateKey;
        QWidget* inner = failed ? static_cast<QWidget*>(new VtFailureCard(shown->error, QStringLiteral("训练画像"), std::nullopt,
                                                                          shown->loading, retry))
                                : profileSkeleton(layoutClass_.first, layoutClass_.second);
        auto* holder = profileColumn(0);
        // The stretch after the card or skeleton keeps it at the top at its own height, while the
        // scroll area around it still offers the pull to refresh.
        profileBox(holder)->addWidget(inner);
        profileBox(holder)->addStretch(1);
        auto* scroll = new VtPullRefresh(pull);
        scroll->setObjectName(failed ? QStringLiteral("profile-failure") : QStringLiteral("profile-loading"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(holder);
        next = scroll;
    }
    contentKey_ = key;
    auto* col = static_cast<QVBoxLayout*>(column_->layout());
    // The old widget is hidden at once, so it is not seen beside the new one, but deleted later,
    // as one of its own handlers may have led here. content_ is a QPointer, so a widget already
    // destroyed is skipped.
    if (content_) {
        col->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = next;
    col->addWidget(next, 1);
}

// Starts the reload of the overall profile, then invalidates the selected family so that it is
// fetched anew. Only the first is awaited, so the pull can end before the family's profile
// arrives; its watch brings that in. No member is used after the await, which lets the page be
// destroyed meanwhile.
QCoro::Task<> ProfilePage::pullToRefresh() {
    QPointer<ProfilePage> self(this);
    state::Scope* scope = scope_;
    if (!scope) co_return;
    auto all = scope->refresh(trainProfileProvider);
    if (selected_ != kAll) scope->invalidate(trainProfileOfProvider(selected_));
    co_await std::move(all);
}

}  // namespace vt
