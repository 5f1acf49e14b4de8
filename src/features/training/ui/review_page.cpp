/*
 * Builds the review page of one finished game, or a dead-link page when the address has no id or
 * the server answers 404. The page, its top bar, the note block and the exit buttons each watch
 * the same session provider and rebuild their own part, so a change in one leaves the others
 * alone. Each compares what it would show with what it shows now, or checks a width threshold,
 * before tearing widgets down. Replaying is the one asynchronous step: it locks the buttons that
 * start a game, waits for the repository, then navigates or shows a notice.
 */
#include "features/training/ui/review_page.h"

#include "app/app_scope.h"
#include "app/back_button.h"
#include "app/router/router.h"
#include "core/net/failure_policy.h"
#include "design/box.h"
#include "design/button.h"
#include "design/layout.h"
#include "design/notice.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/learn/api.h"
#include "features/training/data/train_repository.h"
#include "features/training/state/playback.h"
#include "features/training/state/review_providers.h"
#include "features/training/state/session_lesson_memory.h"
#include "features/training/state/training_providers.h"
#include "design/flow_layout.h"
#include "features/training/ui/parts/note_field.h"
#include "features/training/ui/parts/review_chart.h"
#include "features/training/ui/parts/review_sheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vt {

namespace {

VtText* vtext(const QString& s, const VtTextStyle& style, QWidget* parent, const QString& key = {}) {
    auto* t = new VtText(s, style, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

// A small box on the raised surface around one line.
VtBox* chip(const QString& s, const VtTextStyle& style, const QString& key) {
    // The box is created without a parent and is adopted by the layout the caller puts it in. Its
    // fixed size policy keeps it as wide as its text when the row has room to spare.
    auto* box = new VtBox(VtColor::surfaceHigh, std::nullopt, VtBox::Corners::small);
    box->setObjectName(key);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 2, 8, 2);
    auto* t = vtext(s, style, box, key + QStringLiteral("-text"));
    t->setWordWrap(false);
    row->addWidget(t);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

// None while the game is loading, after a failure without a value, and for an empty id, which
// never reaches the provider.
std::optional<SessionView> loadedGame(state::Scope& scope, const QString& id) {
    if (id.isEmpty()) return std::nullopt;
    return scope.read(reviewSessionProvider(id)).value;
}

// The bar over the page: back, what game this is, its strategy and its length.
class ReviewTopBar final : public QWidget {
public:
    // The first rebuild runs in the constructor, with or without a loaded game; the watch then
    // repeats it whenever the session provider changes. An empty id sets no watch, so that bar
    // keeps its plain title.
    ReviewTopBar(state::Scope& scope, QString session, QWidget* parent) : QWidget(parent), scope_(scope), session_(std::move(session)) {
        setObjectName(QStringLiteral("review-topbar"));
        setAttribute(Qt::WA_StyledBackground, false);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(12, 2, 12, 2);
        col->setSpacing(0);
        if (!session_.isEmpty()) watch_ = scope_.watch(reviewSessionProvider(session_), [this] { rebuild(); });
        rebuild();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const VtPalette& pal = vtPalette(this);
        p.fillRect(rect(), pal.surface);
        p.fillRect(QRect(0, height() - 1, width(), 1), pal.border);
    }
    // Rebuilds when the width crosses 600, say from 599 to 600, and not on each pixel of a drag.
    // rebuild() stores the new wide_, which ends the cycle until the next crossing.
    void resizeEvent(QResizeEvent*) override {
        if (wideNow() != wide_) rebuild();
    }

private:
    bool wideNow() const { return VtLayout::of(this).width >= 600; }

    // Replaces everything inside one child box, so the outer layout holds a single item to clear.
    // The title is given a null game until one is loaded, and the chips are left out until then.
    void rebuild() {
        const auto game = loadedGame(scope_, session_);
        wide_ = wideNow();
        vtClearLayout(layout());
        auto* box = new QWidget(this);
        layout()->addWidget(box);
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        auto* first = new QHBoxLayout;
        first->setSpacing(4);
        first->addWidget(new VtBackButton(QStringLiteral("/"), std::nullopt, box), 0, Qt::AlignVCenter);
        auto* title = vtext(reviewPageTitle(game ? &*game : nullptr), VtTextStyle(14, 600), box, QStringLiteral("review-title"));
        title->setMaxLines(1);
        first->addWidget(title, 1, Qt::AlignVCenter);
        std::vector<QWidget*> chips;
        if (game && game->strategy) {
            chips.push_back(chip(QStringLiteral("战法 · ") + game->strategy->name, VtTextStyle(12), QStringLiteral("review-strategy")));
        }
        if (game) chips.push_back(chip(reviewInfoText(*game), VtTextStyle(12, 400, VtColor::textMuted).withTabular(), QStringLiteral("review-info")));
        // From 600 up the chips share the title's row. Below that they move to a wrapping line of
        // their own, indented 32, so that they do not squeeze the title.
        if (wide_) {
            for (std::size_t i = 0; i < chips.size(); ++i) {
                if (i > 0) first->addSpacing(4);
                first->addWidget(chips[i], 0, Qt::AlignVCenter);
            }
            col->addLayout(first);
            return;
        }
        col->addLayout(first);
        if (chips.empty()) return;
        auto* line = new QWidget(box);
        line->setObjectName(QStringLiteral("review-topbar-chips"));
        auto* flow = new VtFlowLayout(line, 8, 2);
        flow->setContentsMargins(32, 0, 0, 4);
        for (QWidget* c : chips) flow->addWidget(c);
        col->addWidget(line);
    }

    state::Scope& scope_;
    QString session_;
    bool wide_ = true;
    state::Watch watch_;
};

class DeadLinkPage final : public QWidget {
public:
    // Static content: the reason picks the three texts once, and the page watches nothing. Another
    // reason means another page, which ReviewPage::refresh() builds.
    DeadLinkPage(ReviewDeadReason reason, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("review-dead-page"));
        const ReviewDeadTexts t = reviewDeadTexts(reason);
        auto* panel = new VtBox(VtColor::surface, VtColor::border, VtBox::Corners::small);
        panel->setObjectName(QStringLiteral("review-dead"));
        auto* col = new QVBoxLayout(panel);
        col->setContentsMargins(16, 16, 16, 16);
        col->setSpacing(0);
        col->addWidget(vtext(t.first, VtTextStyle(12, 400, VtColor::textMuted).withTabular(), panel, QStringLiteral("review-dead-code")));
        col->addSpacing(8);
        col->addWidget(vtext(t.headline, VtTextStyle(15), panel, QStringLiteral("review-dead-headline")));
        col->addSpacing(4);
        col->addWidget(vtext(t.explanation, VtTextStyle(12, 400, VtColor::textSubtle), panel, QStringLiteral("review-dead-why")));
        col->addSpacing(12);
        auto* buttons = new QWidget(panel);
        auto* flow = new VtFlowLayout(buttons, 8, 4);
        flow->setContentsMargins(0, 0, 0, 0);
        auto* history = new VtButton(QStringLiteral("去看训练记录 →"), VtButtonKind::filled, buttons);
        history->setObjectName(QStringLiteral("review-dead-history"));
        history->setStyleFn([](const QWidget* c) { return vtFocusButton(c); });
        // The router is looked up at the click, from the button itself, so the page can be built
        // before it sits under a router; without one the click does nothing.
        connect(history, &QAbstractButton::clicked, history, [history] {
            if (VtRouter* r = VtRouter::of(history)) r->go(QStringLiteral("/history"));
        });
        auto* home = new VtButton(QStringLiteral("回首页"), VtButtonKind::outlined, buttons);
        home->setObjectName(QStringLiteral("review-dead-home"));
        home->setStyleFn([](const QWidget* c) { return vtSecondaryButton(c); });
        connect(home, &QAbstractButton::clicked, home, [home] {
            if (VtRouter* r = VtRouter::of(home)) r->go(QStringLiteral("/"));
        });
        flow->addWidget(history);
        flow->addWidget(home);
        col->addWidget(buttons);

        auto* list = new QWidget;
        auto* ll = new QVBoxLayout(list);
        ll->setContentsMargins(0, 16, 0, 16);
        ll->addWidget(panel);
        // Takes up the spare height so the panel keeps its own height at the top of the scroll
        // area.
        ll->addStretch(1);
        auto* frame = new VtPageFrame(list, std::numeric_limits<double>::infinity(), Qt::AlignTop | Qt::AlignLeft);
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(frame);
        scroll->viewport()->setAutoFillBackground(false);
        frame->setAutoFillBackground(false);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(scroll);
    }
};

// The note field of a finished game; a fresh field when the stored note changes.
class NoteBlock final : public QWidget {
public:
    // Starts empty and fills in once the session provider holds a finished game, which may already
    // be the case at construction.
    NoteBlock(state::Scope& scope, QString session, QWidget* parent) : QWidget(parent), scope_(scope), session_(std::move(session)) {
        setObjectName(QStringLiteral("review-note-block"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        watch_ = scope_.watch(reviewSessionProvider(session_), [this] { refresh(); });
        refresh();
    }

private:
    void refresh() {
        const auto game = loadedGame(scope_, session_);
        std::optional<QString> key;
        // The key joins the session id and the stored note: note "abc" in game s1 gives
        // "note-s1-abc". A missing note and an empty one give the same key, so going from one to
        // the other does not replace the field.
        if (game && game->isFinished()) key = QStringLiteral("note-%1-%2").arg(session_, game->note.value_or(QString()));
        // An unchanged key leaves the field in place, so a provider update that does not touch the
        // note cannot throw away what the player is typing.
        if (key == key_) return;
        key_ = key;
        vtClearLayout(layout());
        if (!key) return;
        auto* col = static_cast<QVBoxLayout*>(layout());
        col->addSpacing(16);
        auto* field = new NoteField(scope_, session_, game->note, game->noteMax, this);
        field->setProperty("identity", *key);
        col->addWidget(field);
        col->addSpacing(32);
    }

    state::Scope& scope_;
    QString session_;
    std::optional<QString> key_;
    state::Watch watch_;
};

}  // namespace

// A scope passed in builds the page at once. Without one the page stays empty until showEvent()
// finds a scope.
ReviewPage::ReviewPage(QString session, std::optional<QString> lesson, state::Scope* scope, QWidget* parent)
    : QWidget(parent), session_(std::move(session)), lesson_(std::move(lesson)) {
    setObjectName(QStringLiteral("review-route"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    if (scope) attach(*scope);
}

// The scope is looked up from this widget when it is shown, since it may not have its final parent
// earlier. Once attach() has set scope_, later shows skip this, so the top bar and the watch are
// added once.
void ReviewPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!scope_)
        if (state::Scope* s = vtScopeOf(this)) attach(*s);
}

// None means the normal page, which covers loading and failures other than a 404 as well as a
// loaded game. The empty id is tested first, since that answer needs no scope.
std::optional<ReviewDeadReason> ReviewPage::deadReason() const {
    if (session_.isEmpty()) return ReviewDeadReason::noId;
    if (!scope_) return std::nullopt;
    const auto game = scope_->read(reviewSessionProvider(session_));
    // A value outweighs an error: when a reload fails but the earlier game is still held, the page
    // stays up.
    if (game.value || !game.error) return std::nullopt;
    try {
        // The error is stored as an exception pointer, so it has to be rethrown to learn its type.
        // The catch-all keeps other exceptions from escaping into the caller, and they end as "not
        // dead".
        std::rethrow_exception(game.error);
    } catch (const ApiException& e) {
        if (e.status() == 404) return ReviewDeadReason::notFound;
    } catch (...) {
    }
    return std::nullopt;
}

// scope_ has to be set before refresh(), which reads the provider and builds the content through
// it. The top bar is added here, outside the swapped content, so it stays when the page turns into
// a dead link.
void ReviewPage::attach(state::Scope& scope) {
    scope_ = &scope;
    layout_->addWidget(new ReviewTopBar(scope, session_, this));
    // A link without a game fetches nothing.
    if (!session_.isEmpty()) game_ = scope.watch(reviewSessionProvider(session_), [this] { refresh(); });
    refresh();
}

void ReviewPage::refresh() {
    const auto reason = deadReason();
    // shown_ is an optional around an optional: the outer one is empty before the first build, the
    // inner one is the dead reason. Without the outer level the first normal page would compare
    // equal to "nothing built yet" and never appear.
    if (shown_ && *shown_ == reason) return;
    shown_ = reason;
    if (content_) {
        // Gone from sight at once; the delete waits for the event loop, since the change
        // may come from a tap inside the old content.
        layout_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    // The old body goes away with the old content, so the pointer is dropped here and stays null
    // on a dead-link page.
    body_ = nullptr;
    if (reason) {
        content_ = new DeadLinkPage(*reason, this);
    } else {
        // Built from the top down, each part inside its place: moving a built tree to
        // another parent styles every widget in it again.
        auto* page = new QWidget(this);
        page->setObjectName(QStringLiteral("review-page"));
        auto* pl = new QVBoxLayout(page);
        pl->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea(page);
        scroll->setObjectName(QStringLiteral("review-page-scroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        pl->addWidget(scroll);
        auto* column = new QWidget;
        column->setObjectName(QStringLiteral("review-page-content"));
        auto* frame = new VtPageFrame(column, std::numeric_limits<double>::infinity(), Qt::AlignTop | Qt::AlignLeft);
        frame->setAutoFillBackground(false);
        scroll->setWidget(frame);
        auto* col = new QVBoxLayout(column);
        col->setContentsMargins(0, 16, 0, 0);
        col->setSpacing(0);
        // The chart is created first because the body takes it through its options.
        auto* chart = new ReviewChart(*scope_, session_, column);
        body_ = new ReviewBody(*scope_, session_, ReviewBody::Options{QMargins(), chart, true, true}, column);
        col->addWidget(body_);
        col->addWidget(new NoteBlock(*scope_, session_, column));
        col->addWidget(new ReviewExits(*scope_, session_, lesson_, column));
        // Absorbs the height left over when the blocks are shorter than the window, so they stay
        // packed at the top.
        col->addStretch(1);
        content_ = page;
    }
    layout_->addWidget(content_, 1);
}

// Watches the session when there is an id. The course and the learning links are watched later,
// from refresh(), when a lookup first needs them.
ReviewExits::ReviewExits(state::Scope& scope, QString session, std::optional<QString> lesson, QWidget* parent)
    : QWidget(parent), scope_(scope), session_(std::move(session)), lesson_(std::move(lesson)) {
    setObjectName(QStringLiteral("review-exits"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 16, 0, 24);
    col->setSpacing(0);
    if (!session_.isEmpty()) game_ = scope_.watch(reviewSessionProvider(session_), [this] { refresh(); });
    refresh();
}

// Works out the suggestion, the lesson link and the mode, and compresses them into a key; the
// buttons are rebuilt when that key changes. Any of the three watches can call it, in any order.
void ReviewExits::refresh() {
    const auto game = loadedGame(scope_, session_);
    const std::optional<ReviewNextStep> next = game ? std::optional(reviewNextStep(*game)) : std::nullopt;

    // The lesson: the one this game came from once the course has it, else the one the
    // learning links tie the game to.
    const std::optional<QString> key = resolveSessionLesson(session_, scope_.read(sessionLessonMemoryProvider), lesson_);
    std::optional<LearnLessonItem> back;
    if (key) {
        // The active() test keeps repeated refreshes from subscribing again. The read below may
        // find nothing yet; the watch calls back when the course arrives.
        if (!course_.active()) course_ = scope_.watch(learnCourseProvider, [this] { refresh(); });
        const auto course = scope_.read(learnCourseProvider);
        if (course.value) back = course.value->lessonByKey(key);
    }
    std::optional<LearnSessionRef> ref;
    // Also reached while the course is still loading, so a link by game can show first and give
    // way to the lesson link once the course has the key.
    if (!back && game) {
        if (!links_.active()) links_ = scope_.watch(learnLinksProvider, [this] { refresh(); });
        const auto links = scope_.read(learnLinksProvider);
        if (links.value) {
            ref = links.value->forSession(game->goal, game->mode, game->pattern,
                                          game->strategy ? std::optional(game->strategy->id) : std::nullopt);
        }
    }
    // Until the game is loaded the new-game button falls back to blind_a; the mode is part of the
    // key, so a game with another mode rebuilds the button.
    const QString mode = game ? game->mode : QStringLiteral("blind_a");
    // Every input that changes what is drawn has to be in this key, or the row goes stale. The
    // suggestion's query is included since the click handler captures a location built from it.
    // busy_ is left out because setBusy() updates the existing buttons in place.
    const QString shownKey = QStringLiteral("%1|%2|%3|%4|%5")
                                 .arg(next ? next->label + next->hint + QString::fromStdString(next->query.dump()) : QString(),
                                      back ? back->key + back->title : QString(),
                                      ref ? ref->reason + ref->lessonRef.key + ref->lessonRef.title : QString(), mode)
                                 .arg(next && next->sameMode);
    if (shownKey == shownKey_ && layout()->count() > 0) return;
    shownKey_ = shownKey;

    vtClearLayout(layout());
    // These hold plain pointers to the buttons of the row just cleared. They are emptied before
    // new ones are added, since setBusy() walks them and would otherwise touch old buttons.
    guarded_.clear();
    replayButton_ = nullptr;
    auto* box = new QWidget(this);
    layout()->addWidget(box);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Called exactly once per build, either on a line of its own or inside the bottom row. It
    // registers the button twice: in guarded_ for disabling and in replayButton_ for the label
    // change.
    auto makeReplay = [this] {
        auto* b = new VtButton(busy_ ? QStringLiteral("…") : QStringLiteral("重打 · 同一只票"), VtButtonKind::filled, this);
        b->setObjectName(QStringLiteral("review-same"));
        b->setStyleFn([](const QWidget* c) { return vtFocusButton(c); });
        connect(b, &QAbstractButton::clicked, this, [this] { replay(); });
        replayButton_ = b;
        guarded_.push_back(b);
        return b;
    };
    if (next) {
        auto* suggest = new VtButton(next->label, VtButtonKind::filled, this);
        suggest->setObjectName(QStringLiteral("review-next"));
        suggest->setStyleFn([](const QWidget* c) { return vtTonalButton(c); });
        // The location is computed now and captured by value, because next is a local that is gone
        // when the click comes.
        const QString location = reviewNextLocation(*next);
        connect(suggest, &QAbstractButton::clicked, this, [this, location] {
            if (busy_) return;
            if (VtRouter* r = VtRouter::of(this)) r->push(location);
        });
        guarded_.push_back(suggest);
        col->addWidget(suggest);
        col->addSpacing(4);
        auto* hint = vtext(next->hint, VtTextStyle(12, 400, VtColor::textSubtle), this, QStringLiteral("review-next-hint"));
        hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        col->addWidget(hint);
        col->addSpacing(8);
    }
    QWidget* link = nullptr;
    if (back) {
        link = new LearnBackLink(*back, {}, this);
    } else if (ref) {
        link = new LearnRefLink(ref->reason, ref->lessonRef, {}, this);
    }
    if (link) {
        link->setObjectName(QStringLiteral("review-learn"));
        col->addWidget(link);
        col->addSpacing(8);
    }
    // When the suggestion keeps the same mode, the random new game is left out and replay takes
    // its place beside the history button. Otherwise replay gets its own line and the bottom row
    // holds new game and history.
    const bool sameMode = next && next->sameMode;
    if (!sameMode) {
        col->addWidget(makeReplay());
        col->addSpacing(8);
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    if (sameMode) {
        row->addWidget(makeReplay(), 1);
    } else {
        auto* fresh = new VtButton(QStringLiteral("随机换一局新的"), VtButtonKind::outlined, this);
        fresh->setObjectName(QStringLiteral("review-new"));
        fresh->setStyleFn([](const QWidget* c) { return vtSecondaryButton(c, c->isEnabled()); });
        const QString location = reviewNewGameLocation(mode);
        // The training page starts the game itself: nothing here outlives the page.
        connect(fresh, &QAbstractButton::clicked, this, [this, location] {
            if (busy_) return;
            if (VtRouter* r = VtRouter::of(this)) r->push(location);
        });
        guarded_.push_back(fresh);
        row->addWidget(fresh, 1);
    }
    // Not added to guarded_, so the player can still leave while a replay request is running.
    auto* toHistory = new VtButton(QStringLiteral("回记录"), VtButtonKind::outlined, this);
    toHistory->setObjectName(QStringLiteral("review-back"));
    toHistory->setStyleFn([](const QWidget* c) { return vtSecondaryButton(c); });
    connect(toHistory, &QAbstractButton::clicked, this, [this] {
        if (VtRouter* r = VtRouter::of(this)) r->go(QStringLiteral("/history"));
    });
    row->addWidget(toHistory, 1);
    col->addLayout(row);
    // A refresh can land in the middle of a replay; the new buttons are created enabled and take
    // over the running busy state here.
    setBusy(busy_);
}

// Disables every button that would start another game and shows "…" on the replay button. The flag
// is also tested in the click handlers and in replay().
void ReviewExits::setBusy(bool busy) {
    busy_ = busy;
    for (VtButton* b : guarded_) b->setEnabled(!busy);
    if (replayButton_) replayButton_->setText(busy ? QStringLiteral("…") : QStringLiteral("重打 · 同一只票"));
}

// Asks the repository for a new game on the same stock and opens it. The code after co_await runs
// later from the event loop, when this widget may already be deleted, so the guards taken before
// the wait decide what may still be touched.
QCoro::Task<> ReviewExits::replay() {
    if (busy_) co_return;
    setBusy(true);
    // Everything the wait needs is taken now: the repository and the router live on
    // whatever happens to this page meanwhile.
    QPointer<ReviewExits> self(this);
    // window() and the router are looked up while this is surely alive. As QPointers they turn
    // null if their target is destroyed during the wait.
    QPointer<QWidget> top = window();
    QPointer<VtRouter> router = VtRouter::of(this);
    state::Scope* scope = &scope_;
    // The shared pointer holds the repository for the whole wait, even if its provider lets go of
    // it.
    const std::shared_ptr<TrainRepository> repo = scope->read(trainRepositoryProvider);
    std::optional<QString> location;
    // Any exception, from the request or from building the location, leaves location empty; that
    // is the single failure signal tested below.
    try {
        const SessionView replayed = co_await repo->replay(session_);
        location = reviewReplayLocation(replayed.sessionId);
    } catch (...) {
        location.reset();
    }
    // Must come before any use of a member. If the page went away during the wait, the coroutine
    // ends here with no push and no notice.
    if (!self) co_return;
    // Bumped before navigating, so whatever watches the revision learns of the new game even
    // though this page is about to be covered.
    if (location) scope->notifier(sessionsRevisionProvider).bump();
    if (location && router) {
        // The buttons are released before the push, and no member is used after it, since
        // navigation may take this page away.
        setBusy(false);
        router->push(*location);
        co_return;
    }
    setBusy(false);
    if (top) {
        // Earlier notices are cleared first, so repeated failures show one message instead of a
        // pile.
        clearVtNotices(top);
        showVtNotice(top, QStringLiteral("没开成，再试一次"), kVtNoticeMs);
    }
}

}  // namespace vt
