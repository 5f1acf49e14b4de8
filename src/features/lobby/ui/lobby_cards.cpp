/*
 * Builds the lobby's practice cards and card rows, plus plain blocks sized for three of the
 * lobby's slots. The cards and rows subscribe to state providers in their constructors, then draw
 * once by calling refresh() directly; later changes come back through the same refresh(). The
 * suggestion, week, pattern and goal widgets rebuild from an emptied layout and hide themselves
 * when their main data is not loaded or has nothing to show. The strategy card keeps its fixed
 * text and replaces only its count line and buttons. Taps leave either through the router or
 * through callbacks passed in by the owner.
 */
#include "features/lobby/ui/lobby_cards.h"

#include "app/router/locations.h"
#include "app/router/router.h"
#include "design/button.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/skeleton.h"
#include "design/styles.h"
#include "design/text.h"
#include "services/auth_controller.h"
#include "features/auth/api.h"
#include "features/lobby/model/lobby_cards.h"
#include "features/lobby/state/lobby_locations.h"
#include "features/lobby/state/lobby_providers.h"
#include "features/learn/api.h"
#include "features/lobby/ui/lobby_parts.h"
#include "features/strategy/api.h"
#include "features/training/state/training_holders.h"
#include "features/training/state/training_providers.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace vt {

namespace {

VtTextStyle small(VtColor role = VtColor::textSubtle) { return VtTextStyle(12, 400, role); }

// Does nothing when no router is found from the widget, so a card outside a routed window can
// still be tapped.
void push(const QWidget* from, const QString& location) {
    if (auto* r = VtRouter::of(from)) r->push(location);
}

VtText* makeText(const QString& s, const VtTextStyle& style, QWidget* parent, const QString& key = {}) {
    auto* t = new VtText(s, style, parent);
    // The key becomes the Qt object name by which the text can be looked up; an empty key leaves
    // the name unset.
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

// The data of an async value, only while it is loaded data (not failed).
template <class T>
const T* loaded(const state::Async<T>& a) {
    // A value that sits beside an error counts as not loaded. The result points into the argument,
    // so callers keep the Async in a named local for as long as they use it; a temporary would
    // leave the pointer dangling.
    return a.value && !a.error ? &*a.value : nullptr;
}

// The layout is installed on the host, so a later layout() call returns it. Margins and spacing
// are set outright because Qt would otherwise take them from the widget style.
QVBoxLayout* paddedBox(QWidget* host, QMargins padding) {
    auto* l = new QVBoxLayout(host);
    l->setContentsMargins(padding);
    l->setSpacing(0);
    return l;
}

// A card's title row: the small heading, a flexible gap, and a chevron when it acts.
QHBoxLayout* headRow(const QString& label, bool chevron, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(makeText(label, small(), parent), 1);
    if (chevron) row->addWidget(new VtIcon(icons::chevronRight, 18, VtColor::textSubtle, parent), 0, Qt::AlignVCenter);
    return row;
}

// A flat rounded block whose height depends on the layout class, not on its content. It holds two
// heights and picks one each time it is asked.
class SlotBlock final : public QWidget {
public:
    SlotBlock(int wideH, int narrowH, double radius, QWidget* parent) : QWidget(parent), wide_(wideH), narrow_(narrowH), radius_(radius) {
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // With a fixed vertical policy and height-for-width, the parent layout takes the height
        // from current() instead of stretching the block into spare space.
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    QSize sizeHint() const override { return QSize(320, current()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return current(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(vtPalette(this).surfaceHigh);
        p.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }

private:
    // The width compared is the one VtLayout reports, not the block's own, which is why
    // heightForWidth ignores its argument. The breakpoint itself counts as wide: the week block is
    // 227 high from there up and 249 below.
    int current() const { return VtLayout::of(this).width >= kVtWideBreakpoint ? wide_ : narrow_; }
    int wide_, narrow_;
    double radius_;
};

// The card can be destroyed while the sheet is open, so it is held in a QPointer, which turns null
// in that case. A null card or an empty choice ends the coroutine without navigation.
QCoro::Task<> pickThenStart(QPointer<QWidget> card) {
    const auto chosen = co_await showStrategyPickerSheet(card);
    if (!chosen || !card) co_return;
    // A chosen strategy without a spec passes no mode to the location.
    push(card, strategyTrainingLocation(chosen->id, chosen->spec ? chosen->spec->mode : std::nullopt));
}

}  // namespace

// Returns a named block owned by the parent. The first two numbers are the wide and narrow
// heights, the third is the corner radius.
QWidget* lobbySlot(LobbySlot slot, QWidget* parent) {
    switch (slot) {
    case LobbySlot::suggest: {
        auto* s = new SlotBlock(142, 178, 0, parent);
        s->setObjectName(QStringLiteral("sk-lobby-suggest"));
        return s;
    }
    case LobbySlot::week: {
        auto* s = new SlotBlock(227, 249, 2, parent);
        s->setObjectName(QStringLiteral("sk-lobby-week"));
        return s;
    }
    // Leaves the switch for the block built below, so the function still returns a widget for a
    // value that matches no case.
    case LobbySlot::strategy: break;
    }
    auto* s = new SlotBlock(192, 218, 0, parent);
    s->setObjectName(QStringLiteral("sk-lobby-strategy"));
    return s;
}

// ---- suggestion ------------------------------------------------------------

SuggestionCard::SuggestionCard(state::Scope& scope, QMargins padding, bool hideResume, QWidget* parent)
    : QWidget(parent), scope_(scope), hideResume_(hideResume) {
    setObjectName(QStringLiteral("suggestion-card"));
    // The box must exist before the first refresh(), which clears and refills layout().
    paddedBox(this, padding);
    watch_ = scope_.watch(suggestionProvider, [this] { refresh(); });
    refresh();
}

// Tells whether the last refresh built a card. Unlike isVisible(), it does not depend on whether
// the parents are on screen.
bool SuggestionCard::showing() const { return card_ != nullptr; }

void SuggestionCard::refresh() {
    vtClearLayout(layout());
    // Reset before the early return, so that showing() reports false when no new card follows and
    // the pointer does not keep naming the card just cleared.
    card_ = nullptr;
    const auto value = scope_.read(suggestionProvider);
    const auto* s = loaded(value);
    if (!s || !suggestionShows(*s, hideResume_)) {
        setVisible(false);
        return;
    }
    // The first star follows the pointer into the local value, the second opens what that value
    // holds. This relies on suggestionShows() having turned away an empty suggestion above.
    const TrainSuggestion& sug = **s;
    card_ = new LobbyCard(this);
    card_->setObjectName(QStringLiteral("lobby-suggestion"));
    card_->setRadius(vtPalette(this).radius);
    auto* col = card_->column();
    col->setContentsMargins(17, 17, 17, 17);
    col->addLayout(headRow(QStringLiteral("今天练什么"), sug.canAct(), card_));
    col->addSpacing(4);
    col->addWidget(makeText(sug.title, vtThemeData(this).textTheme.titleMedium, card_, QStringLiteral("suggestion-title")));
    col->addSpacing(4);
    col->addWidget(makeText(sug.reason, small(), card_, QStringLiteral("suggestion-reason")));
    // The gap is added together with the line, so a suggestion without a swap leaves no blank
    // space.
    if (const auto swap = suggestionSwapLine(sug)) {
        col->addSpacing(4);
        col->addWidget(makeText(*swap, small(VtColor::textMuted), card_, QStringLiteral("suggestion-swapped")));
    }
    if (sug.canAct()) {
        // Worked out now and captured by value, because sug refers into a local that is gone by
        // the time of a tap. The same canAct() test adds the chevron, so the arrow appears just
        // when the card has an action.
        const QString location = actionLocation(sug.action);
        card_->setAction([this, location] { push(this, location); });
    }
    layout()->addWidget(card_);
    setVisible(true);
}

// ---- week ------------------------------------------------------------------

WeekCard::WeekCard(state::Scope& scope, QMargins padding, QWidget* parent) : QWidget(parent), scope_(scope) {
    paddedBox(this, padding);
    watch_ = scope_.watch(weekProvider, [this] { refresh(); });
    refresh();
}

bool WeekCard::showing() const { return card_ != nullptr; }

void WeekCard::refresh() {
    vtClearLayout(layout());
    card_ = nullptr;
    const auto value = scope_.read(weekProvider);
    const auto* w = loaded(value);
    // Three cases hide the card, tested in an order that keeps the dereferences valid: data not
    // loaded, no week, and a week without a theme.
    if (!w || !*w || !(*w)->theme) {
        setVisible(false);
        return;
    }
    const TrainWeek& week = **w;
    const WeekTheme& theme = *week.theme;
    card_ = new LobbyCard(this);
    card_->setObjectName(QStringLiteral("week-card"));
    card_->setRadius(vtPalette(this).radius);
    auto* col = card_->column();
    col->setContentsMargins(17, 17, 17, 17);
    col->addWidget(makeText(QStringLiteral("本周练什么"), small(), card_));
    col->addSpacing(4);
    col->addWidget(makeText(theme.name, vtThemeData(this).textTheme.titleMedium, card_, QStringLiteral("week-name")));
    if (!theme.hint.isEmpty()) {
        col->addSpacing(4);
        col->addWidget(makeText(theme.hint, small(VtColor::textMuted), card_, QStringLiteral("week-hint")));
    }
    col->addSpacing(8);
    col->addWidget(makeText(weekMineLine(theme, week.mine), small().withTabular(), card_, QStringLiteral("week-mine")));
    col->addSpacing(12);
    auto* cta = new VtButton(QStringLiteral("开一局这个形态 →"), VtButtonKind::filled, card_);
    cta->setObjectName(QStringLiteral("week-cta"));
    // The style is given as a function of the widget, so it can be worked out from the button
    // itself rather than fixed at this point.
    cta->setStyleFn([](const QWidget* c) { return vtFocusButton(c).merge(vtTapTarget(c)); });
    // Copied into the click handler, since theme refers into data local to this refresh.
    const QString location = patternTrainLocation(theme.id);
    connect(cta, &QAbstractButton::clicked, this, [this, location] { push(this, location); });
    col->addWidget(cta, 0, Qt::AlignLeft);
    // The divider and the line about last week come as a pair; without last week's data the card
    // ends at the button.
    if (week.last) {
        col->addSpacing(12);
        auto* divider = new LobbyDivider(card_);
        divider->setObjectName(QStringLiteral("week-divider"));
        col->addWidget(divider);
        col->addSpacing(12);
        col->addWidget(makeText(weekLastLine(*week.last), small(), card_, QStringLiteral("week-last")));
    }
    layout()->addWidget(card_);
    // Undoes the hiding done by an earlier refresh that had no theme to show.
    setVisible(true);
}

// ---- strategy entry ----------------------------------------------------------

StrategyEntryCard::StrategyEntryCard(state::Scope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    auto* outer = paddedBox(this, QMargins(16, 0, 16, 0));
    auto* card = new LobbyCard(this);
    card->setObjectName(QStringLiteral("lobby-strategy"));
    card->setRadius(vtPalette(this).radius);
    outer->addWidget(card);
    auto* col = card->column();
    col->setContentsMargins(17, 17, 17, 17);
    col->addWidget(makeText(QStringLiteral("按战法练"), small(), card, QStringLiteral("lobby-strategy-card")));
    col->addSpacing(4);
    col->addWidget(makeText(QStringLiteral("带一套规则进局，打完看你有没有照做"), vtThemeData(this).textTheme.titleMedium, card));
    col->addSpacing(6);
    col->addWidget(makeText(QStringLiteral("进场认什么、亏多少走、拿几根走，规则写得清清楚楚；图上画出这条战法在等的价，战绩一条一条分得清。"),
                        small(), card));
    // Starts empty and gets its text in refresh(), so it has to be created before the first call
    // there.
    count_ = makeText(QString(), small(), card, QStringLiteral("lobby-strategy-count"));
    col->addSpacing(6);
    col->addWidget(count_);
    col->addSpacing(12);
    // The buttons live in a widget of their own, which lets refresh() clear them without touching
    // the fixed text above.
    content_ = new QWidget(card);
    new QHBoxLayout(content_);
    content_->layout()->setContentsMargins(0, 0, 0, 0);
    col->addWidget(content_);
    // The book decides the count line and the sign-in state decides the button labels and targets;
    // a change in either redraws both.
    book_ = scope_.watch(strategyBookProvider, [this] { refresh(); });
    auth_ = scope_.watch(authControllerProvider, [this] { refresh(); });
    refresh();
}

// A book that is not loaded costs only the count line. The two buttons are built in any case, with
// wording that follows the sign-in state.
void StrategyEntryCard::refresh() {
    const bool signedIn = scope_.read(authControllerProvider).status == AuthStatus::authenticated;
    const auto book = scope_.read(strategyBookProvider);
    // Counts built-in strategies and skips the others: a book of five with two written by the user
    // gives 3. Zero, whether from a missing book or one without built-ins, hides the line.
    int builtin = 0;
    if (const auto* b = loaded(book))
        for (const TrainStrategy& s : b->items) builtin += s.isBuiltin();
    // The cast holds because the constructor stores a makeText() result in count_. The row cast
    // below likewise rests on the QHBoxLayout made there, and addStretch() needs that type.
    auto* count = static_cast<VtText*>(count_);
    count->setText(QStringLiteral("%1 套内置名家战法，也可以自己写一套").arg(builtin));
    count->setVisible(builtin > 0);

    auto* row = static_cast<QHBoxLayout*>(content_->layout());
    vtClearLayout(row);
    row->setSpacing(8);
    auto* cta = new VtButton(signedIn ? QStringLiteral("挑一个战法开一局 →") : QStringLiteral("登录后挑一个战法练 →"),
                             VtButtonKind::filled, content_);
    cta->setObjectName(QStringLiteral("lobby-strategy-cta"));
    cta->setStyleFn([](const QWidget* c) { return vtTonalButton(c).merge(vtTapTarget(c)); });
    // The captured flag stays in step with the label, because a sign-in change runs refresh() and
    // replaces the button. Signed out, the tap goes to the login location carrying
    // open=strategy-picker, the query showEvent() looks for to open the picker.
    connect(cta, &QAbstractButton::clicked, this, [this, signedIn] {
        if (signedIn)
            pickAndStart();
        else if (auto* r = VtRouter::of(this))
            r->go(loginLocationFor(QStringLiteral("/practice?open=strategy-picker")));
    });
    auto* library = new VtButton(signedIn ? QStringLiteral("看全部战法") : QStringLiteral("登录后看全部战法"), VtButtonKind::text,
                                 content_);
    library->setObjectName(QStringLiteral("lobby-strategy-library"));
    library->setStyleFn([](const QWidget* c) { return vtTertiaryButton(c).merge(vtTapTarget(c)); });
    connect(library, &QAbstractButton::clicked, this, [this] {
        if (auto* r = VtRouter::of(this)) r->go(QStringLiteral("/strategy"));
    });
    row->addWidget(cta);
    row->addWidget(library);
    row->addStretch(1);
}

// The returned task is dropped on purpose: a QCoro coroutine runs on to its end without it.
void StrategyEntryCard::pickAndStart() { pickThenStart(this); }

// Opens the picker when the current location asks for it, at most once in the card's life. A show
// without the query leaves the flag unset, so a later show with it can still open the sheet.
void StrategyEntryCard::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (pickerHandled_) return;
    auto* router = VtRouter::of(this);
    if (!router || router->current().query.value(QStringLiteral("open")) != QStringLiteral("strategy-picker")) return;
    // Set before the sign-in test, so a matching show while signed out also uses up the one
    // automatic opening.
    pickerHandled_ = true;
    if (scope_.read(authControllerProvider).status != AuthStatus::authenticated) return;
    // After the current frame, and only while the card is still shown.
    QTimer::singleShot(0, this, [this] {
        // With this as the timer's context, Qt drops the call if the card is destroyed first; the
        // test here covers a card that still exists but is hidden.
        if (isVisible()) pickAndStart();
    });
}

// ---- patterns --------------------------------------------------------------

namespace {

// The lesson that teaches a card's pattern or task: an icon at the card's right edge,
// 11 px in, over its full height.
class LessonIconCard : public LobbyCard {
public:
    using LobbyCard::LobbyCard;

protected:
    // The icon is a child outside the layouts, so it takes no room by itself; resizeEvent()
    // positions it and the subclasses reserve space for it in a text row. Without a lesson no icon
    // is made.
    void placeLesson(const QString& reason, const LearnLessonRef* ref, const QString& key) {
        if (!ref) return;
        lesson_ = new LearnRefIcon(reason, *ref, this);
        lesson_->setObjectName(key);
    }
    void resizeEvent(QResizeEvent* e) override {
        LobbyCard::resizeEvent(e);
        // The 22 px icon ends 11 px before the right edge: in a card 240 wide it starts at 207 and
        // ends at 229.
        if (lesson_) lesson_->setGeometry(width() - 11 - 22, 0, 22, height());
    }

private:
    LearnRefIcon* lesson_ = nullptr;
};

// The member pointer picks the table, so patterns and goals share this lookup. Links that are
// missing or failed give null, which the cards treat as no lesson. Callers keep links in a local
// while the cards are built.
const LearnLessonRef* lessonOf(const state::Async<LearnLinks>& links, const LearnRefTable LearnLinks::*table, const QString& key) {
    const LearnLinks* l = links.value && !links.error ? &*links.value : nullptr;
    return l ? learnRefIn(l->*table, key) : nullptr;
}

class PatternCard final : public LessonIconCard {
public:
    PatternCard(const TrainPattern& p, const LearnLessonRef* lesson, QWidget* parent) : LessonIconCard(parent) {
        setObjectName(QStringLiteral("pattern-") + p.id);
        setTransparentFill(true);
        setToolTip(p.hint);
        setMaximumWidth(240);
        column()->setContentsMargins(11, 9, 11, 9);
        auto* inner = new QWidget(this);
        auto* col = new QVBoxLayout(inner);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(2);
        auto* first = new QHBoxLayout;
        first->setSpacing(6);
        if (p.isExit()) {
            auto* tag = new LobbyBadge(QStringLiteral("开局带仓"), VtColor::accent, inner);
            tag->setFillAlpha(0.16);
            tag->setObjectName(QStringLiteral("pattern-hold-") + p.id);
            first->addWidget(tag, 0, Qt::AlignVCenter);
        }
        auto* name = makeText(p.name, VtTextStyle(14, 600), inner, QStringLiteral("pattern-name-") + p.id);
        // Kept on one line, so a long name does not add a row to the card.
        name->setWordWrap(false);
        first->addWidget(name, 1);
        col->addLayout(first);
        auto* second = new QHBoxLayout;
        second->setSpacing(6);
        const PatternStateText state = patternStateText(p);
        const VtTextStyle stateStyle = state.tone == PatternStateTone::accent ? VtTextStyle(12, 600, VtColor::accent) : small();
        auto* stateText = makeText(state.text, stateStyle, inner, QStringLiteral("pattern-state-") + p.id);
        stateText->setWordWrap(false);
        second->addWidget(stateText, 0);
        if (p.verdict) {
            // The sign alone picks the colour: above zero is up, below zero is down, and exactly
            // zero stays subtle.
            const int dir = p.verdict->direction();
            const VtColor role = dir > 0 ? VtColor::up : dir < 0 ? VtColor::down : VtColor::textSubtle;
            auto* verdict = makeText(p.verdict->tagFor(p.isExit()), VtTextStyle(12, 600, role), inner, QStringLiteral("pattern-verdict-") + p.id);
            verdict->setWordWrap(false);
            second->addWidget(verdict, 0);
        }
        second->addStretch(1);
        // Reserves the lesson icon's own width at the end of the row, since the icon is drawn over
        // the layout.
        if (lesson) second->addSpacing(22);
        col->addLayout(second);
        column()->addWidget(inner);
        placeLesson(QStringLiteral("这个形态"), lesson, QStringLiteral("pattern-learn-") + p.id);
        // Fades the whole card, children included, for a pattern that can be trained but is not
        // ready; one that cannot be trained keeps full strength. This affects looks alone, as
        // PatternRow sets the tap through patternTap().
        if (p.trainable && !p.ready) {
            auto* dim = new QGraphicsOpacityEffect(this);
            dim->setOpacity(0.45);
            setGraphicsEffect(dim);
        }
    }
};

// A goal's title with a flag and an optional lesson icon. The standing goal differs in three ways:
// accent outline, filled flag, and an extra line below the title.
class GoalCard final : public LessonIconCard {
public:
    GoalCard(const TrainGoal& g, bool standing, const LearnLessonRef* lesson, QWidget* parent) : LessonIconCard(parent) {
        setObjectName(QStringLiteral("goal-") + g.id);
        setTransparentFill(true);
        setOutline(standing ? VtColor::accent : VtColor::border);
        setToolTip(g.why);
        setMaximumWidth(262);
        column()->setContentsMargins(11, 9, 11, 9);
        column()->setSpacing(2);
        auto* first = new QHBoxLayout;
        first->setSpacing(6);
        first->addWidget(new VtIcon(standing ? icons::flag : icons::outlinedFlag, 14, VtColor::accent, this), 0, Qt::AlignVCenter);
        auto* title = makeText(g.title, VtTextStyle(12, 600), this, QStringLiteral("goal-title-") + g.id);
        title->setWordWrap(false);
        first->addWidget(title, 1);
        // The title takes the spare width, so this gap keeps it from running under the lesson
        // icon.
        if (lesson) first->addSpacing(22);
        column()->addLayout(first);
        placeLesson(QStringLiteral("这个任务"), lesson, QStringLiteral("goal-learn-") + g.id);
        if (standing)
            column()->addWidget(makeText(QStringLiteral("一直在练 · 每局自动带上"), small(VtColor::accent), this,
                                     QStringLiteral("goal-standing-") + g.id));
    }
};

}  // namespace

// Both callbacks are called without a check when a card is tapped, so the owner must supply both;
// an empty std::function would throw.
PatternRow::PatternRow(state::Scope& scope, std::function<void(const QString&)> pick,
                       std::function<void(const QString&)> backtest, QWidget* parent)
    : QWidget(parent), scope_(scope), pick_(std::move(pick)), backtest_(std::move(backtest)) {
    setObjectName(QStringLiteral("lobby-pattern-row"));
    new VtFlowLayout(this, 8, 8);
    watch_ = scope_.watch(trainPatternsProvider, [this] { refresh(); });
    // Lessons load apart from the patterns, so their arrival rebuilds the row to add the icons.
    // Until then, or if they fail, the cards appear without them.
    links_ = scope_.watch(learnLinksProvider, [this] { refresh(); });
    refresh();
}

void PatternRow::refresh() {
    vtClearLayout(layout());
    const auto value = scope_.read(trainPatternsProvider);
    const auto* list = loaded(value);
    if (!list || list->empty()) {
        setVisible(false);
        return;
    }
    const auto links = scope_.read(learnLinksProvider);
    for (const TrainPattern& p : patternsInRowOrder(*list)) {
        auto* card = new PatternCard(p, lessonOf(links, &LearnLinks::patterns, p.id), this);
        // A card gets one action or none, and PatternTap::none leaves it without a tap handler.
        // The id is copied into the handler because p does not outlive this refresh.
        switch (patternTap(p)) {
        case PatternTap::backtest: card->setAction([this, id = p.id] { backtest_(id); }); break;
        case PatternTap::train: card->setAction([this, id = p.id] { pick_(id); }); break;
        case PatternTap::none: break;
        }
        layout()->addWidget(card);
    }
    setVisible(true);
}

GoalRow::GoalRow(state::Scope& scope, std::function<void(const QString&)> pick, QWidget* parent)
    : QWidget(parent), scope_(scope), pick_(std::move(pick)) {
    setObjectName(QStringLiteral("lobby-goal-row"));
    new VtFlowLayout(this, 8, 8);
    // The goals, the standing goal and the lesson links are watched separately, and a change in
    // one redraws the whole row. Only the goals decide whether the row shows.
    goals_ = scope_.watch(trainGoalsProvider, [this] { refresh(); });
    standing_ = scope_.watch(standingGoalProvider, [this] { refresh(); });
    links_ = scope_.watch(learnLinksProvider, [this] { refresh(); });
    refresh();
}

void GoalRow::refresh() {
    vtClearLayout(layout());
    const auto value = scope_.read(trainGoalsProvider);
    const auto* list = loaded(value);
    if (!list || list->empty()) {
        setVisible(false);
        return;
    }
    const auto standing = scope_.read(standingGoalProvider);
    // Stays empty while the standing goal is not loaded or has failed, so no card is marked and
    // the goals still show.
    std::optional<QString> standingId;
    if (const auto* s = loaded(standing)) standingId = s->id;
    const auto links = scope_.read(learnLinksProvider);
    for (const TrainGoal& g : *list) {
        // The first test keeps an absent standing goal from being compared. With goals a and b and
        // standing id b, just b gets the standing look.
        auto* card = new GoalCard(g, standingId && *standingId == g.id, lessonOf(links, &LearnLinks::goals, g.id), this);
        card->setAction([this, id = g.id] { pick_(id); });
        layout()->addWidget(card);
    }
    setVisible(true);
}

}  // namespace vt
