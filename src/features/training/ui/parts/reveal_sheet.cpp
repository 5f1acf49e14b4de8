/*
 * Builds the sheet shown when a game ends and runs the actions that lead on from it.
 * showRevealSheet puts a RevealBody and a RevealFooter into one sheet, and each keeps its own copy
 * of the game's SessionView, so which sections appear is settled once, in the constructors. Parts
 * that depend on data arriving later (daily question, strategy book, review, standing goal,
 * sign-in) watch a provider, read it again in refresh() and hide or rebuild themselves. The
 * widgets hold the scope by reference, so it has to outlive them. Actions that leave the sheet
 * first take the router, window or scope they need, because closing the route can destroy the
 * widget that was tapped.
 */
#include "features/training/ui/parts/reveal_sheet.h"

#include "app/app_scope.h"
#include "app/router/locations.h"
#include "app/router/router.h"
#include "core/links/links.h"
#include "core/net/failure_policy.h"
#include "design/button.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/modal.h"
#include "design/notice.h"
#include "design/sheet.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/auth/api.h"
#include "features/home/api.h"
#include "features/learn/api.h"
#include "features/strategy/api.h"
#include "features/training/model/catalog.h"
#include "features/training/model/train_week.h"
#include "features/training/state/review_providers.h"
#include "features/training/state/session_controller.h"
#include "features/training/state/training_holders.h"
#include "features/training/state/training_providers.h"
#include "features/training/ui/parts/note_field.h"
#include "features/training/ui/parts/pattern_verdict_line.h"
#include "features/training/ui/parts/rule_trade_line.h"
#include "features/training/ui/parts/strategy_execution_lines.h"
#include "features/training/ui/parts/review_sheet.h"
#include "features/training/ui/parts/score_grid.h"
#include "features/training/ui/parts/session_verdict.h"
#include "features/training/ui/reveal_texts.h"
#include "services/auth_controller.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace vt {

namespace {

// Makes a text widget with optional extras: an empty `key` leaves the object name unset, and
// `maxLines` 0 leaves the line count at the widget's own default.
VtText* line(const QString& s, VtTextStyle style, QWidget* parent, const QString& key = {}, int maxLines = 0) {
    auto* t = new VtText(s, style, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    if (maxLines) t->setMaxLines(maxLines);
    return t;
}

VtTextStyle muted12() { return VtTextStyle(12, 400, VtColor::textMuted); }

// A rounded pill with an icon and a bold text.
class Pill final : public QWidget {
public:
    // A `trailing` of 0 means no second icon. The fixed size policy keeps the pill at the size its
    // content asks for, so in a column it goes through leftAligned() or into a box of its own.
    Pill(char32_t icon, const QString& text, VtColor role, QWidget* parent, char32_t trailing = 0)
        : QWidget(parent), role_(role) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 4, 10, 4);
        row->setSpacing(4);
        row->addWidget(new VtIcon(icon, 14, role, this), 0, Qt::AlignVCenter);
        auto* t = new VtText(text, VtTextStyle(12, 700, role).withTabular(), this);
        t->setWordWrap(false);
        row->addWidget(t, 0, Qt::AlignVCenter);
        if (trailing) row->addWidget(new VtIcon(trailing, 14, role, this), 0, Qt::AlignVCenter);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = vtPalette(this).color(role_);
        p.setPen(QPen(vtWithAlpha(c, 0.5), 1));
        p.setBrush(vtWithAlpha(c, 0.1));
        // The half-pixel inset keeps the 1 px outline inside the widget: at 100 × 24 the path runs
        // from 0.5 to 99.5 and the pen covers 0 to 100. The radius is half the inset height, here
        // 11.5, which makes the ends semicircles.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }

private:
    VtColor role_;
};

// Stretches a fixed-size child to the start of its row.
QWidget* leftAligned(QWidget* child, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    // The child may come with no parent, as the pills do. From here the box owns it and deletes it
    // along with itself.
    child->setParent(box);
    row->addWidget(child);
    // The stretch takes the spare width, so the child stays at the start instead of being centred
    // or widened.
    row->addStretch(1);
    return box;
}

// Shows where the player stands on the daily question. Depending on dailyRankText it is an accent
// pill, a muted line with an icon, or hidden. `counted` is only handed through to that function,
// with its unset state kept apart from false.
class DailyRankLine final : public QWidget {
public:
    DailyRankLine(state::Scope& scope, std::optional<bool> counted, QWidget* parent) : QWidget(parent), counted_(counted) {
        setObjectName(QStringLiteral("reveal-daily-rank"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 12, 0, 0);
        // The callback keeps a reference to the scope. The direct refresh() after it draws the
        // value that is already there, without waiting for the first change.
        watch_ = scope.watch(dailyQuestionProvider, [this, &scope] { refresh(scope); });
        refresh(scope);
    }

private:
    void refresh(state::Scope& scope) {
        // The pill and the muted line are different widgets, so the content is built anew each
        // time. Without the clearing, each change of the question would add another row below the
        // last.
        vtClearLayout(layout());
        const auto q = scope.read(dailyQuestionProvider);
        std::optional<DailyRankText> t;
        // There are two levels to check: `q.value` is empty while the provider has no result, and
        // the inner value is empty when the result holds no question. Either one leaves `t` unset.
        if (q.value && *q.value) t = dailyRankText(**q.value, counted_);
        if (t) {
            if (t->pill) {
                layout()->addWidget(leftAligned(new Pill(icons::calendarToday, t->text, VtColor::accent, nullptr), this));
            } else {
                auto* row = new QWidget(this);
                auto* rl = new QHBoxLayout(row);
                rl->setContentsMargins(0, 0, 0, 0);
                rl->setSpacing(4);
                rl->addWidget(new VtIcon(icons::calendarToday, 14, VtColor::textMuted, row), 0, Qt::AlignTop);
                rl->addWidget(line(t->text, muted12(), row, {}, 2), 1);
                layout()->addWidget(row);
            }
        }
        // Hiding the whole widget also removes its 12 px top margin from the column, which is why
        // RevealBody adds no gap of its own before this line.
        setVisible(t.has_value());
    }

    std::optional<bool> counted_;
    state::Watch watch_;
};

// The game's strategy: its name, how the game kept to it, and the rule's own trade.
class StrategyLine final : public QWidget {
public:
    // Needs a view with `strategy` set: the constructor and refresh() dereference it unchecked.
    // RevealBody creates this widget only under that condition.
    StrategyLine(state::Scope& scope, SessionView view, QWidget* parent) : QWidget(parent), scope_(scope), view_(std::move(view)) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        col->addWidget(line(QStringLiteral("战法 · ") + view_.strategy->name, VtTextStyle(14, 600), this, QStringLiteral("reveal-strategy")));
        // The changing rows sit in a container of their own, so refresh() can clear them and leave
        // the strategy's name above untouched.
        rows_ = new QWidget(this);
        auto* rows = new QVBoxLayout(rows_);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        col->addWidget(rows_);
        bookWatch_ = scope_.watch(strategyBookProvider, [this] { refresh(); });
        reviewWatch_ = scope_.watch(reviewProvider(view_.sessionId), [this] { refresh(); });
        refresh();
    }

private:
    void refresh() {
        const auto book = scope_.read(strategyBookProvider);
        // A null book is passed while the strategy book has no value, so the execution lines are
        // worked out from the game alone until it arrives and refresh() runs again.
        auto lines = sessionExecutionLines(view_, book.value ? &*book.value : nullptr);
        const auto review = scope_.read(reviewProvider(view_.sessionId));
        std::optional<ReviewByRule> byRule = review.value ? review.value->byRule : std::nullopt;
        std::optional<TrainStrategy> found;
        // The entry is copied into `found`, because `book` is local to this call and a pointer
        // from find() should not be kept beyond it. A strategy that is not in the book leaves
        // `found` empty, and no statistics row is added.
        if (book.value)
            if (const TrainStrategy* s = book.value->find(view_.strategy->id)) found = *s;
        // Rebuilt on each change of the book or the review: both come rarely.
        lines_ = std::move(lines);
        byRule_ = std::move(byRule);
        found_ = std::move(found);
        // The cast relies on the constructor having given `rows_` a QVBoxLayout; change both
        // together.
        auto* col = static_cast<QVBoxLayout*>(rows_->layout());
        vtClearLayout(col);
        if (found_) {
            // `found_` is filled only when `book.value` exists, so strategyMinN can be read here
            // without a second check.
            auto* stat = new StrategyStatLine(*found_, book.value->strategyMinN, false, rows_);
            stat->setObjectName(QStringLiteral("reveal-strategy-stat"));
            col->addWidget(stat);
        }
        addExecutionRows(col, lines_, 4, rows_);
        // ruleTradeLine may return null, and then the row is left out.
        if (QWidget* rule = ruleTradeLine(byRule_, rows_)) col->addWidget(rule);
    }

    state::Scope& scope_;
    SessionView view_;
    QWidget* rows_;
    std::vector<ExecutionLine> lines_;
    std::optional<ReviewByRule> byRule_;
    std::optional<TrainStrategy> found_;
    state::Watch bookWatch_;
    state::Watch reviewWatch_;
};

// Lets the player keep this game's goal for the games to come, or drop it again. The row stores no
// on/off flag: refresh() and press() both derive it from the providers through on(), so a change
// made elsewhere shows here too. Only `busy_` is local, and it covers the time a request is under
// way.
class StandingGoalRow final : public QWidget {
public:
    StandingGoalRow(state::Scope& scope, QString goal, QWidget* parent) : QWidget(parent), scope_(scope), goal_(std::move(goal)) {
        setObjectName(QStringLiteral("reveal-standing-goal"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        icon_ = new VtIcon(icons::outlinedFlag, 16, VtColor::textSubtle, this);
        row->addWidget(icon_, 0, Qt::AlignTop);
        auto* texts = new QWidget(this);
        auto* tc = new QVBoxLayout(texts);
        tc->setContentsMargins(0, 0, 0, 0);
        tc->setSpacing(2);
        text_ = line(QString(), VtTextStyle(12), texts, QStringLiteral("standing-goal-text"), 2);
        error_ = line(QString(), VtTextStyle(12, 400, VtColor::down), texts, QStringLiteral("standing-goal-error"));
        error_->hide();
        tc->addWidget(text_);
        tc->addWidget(error_);
        row->addWidget(texts, 1);
        button_ = new VtButton(QString(), VtButtonKind::outlined, this);
        button_->setObjectName(QStringLiteral("standing-goal-button"));
        button_->setStyleFn([](const QWidget* c) { return vtSecondaryButton(c); });
        row->addWidget(button_, 0, Qt::AlignVCenter);
        connect(button_, &QAbstractButton::clicked, this, [this] { press(); });
        goalWatch_ = scope_.watch(standingGoalProvider, [this] { refresh(); });
        authWatch_ = scope_.watch(authControllerProvider, [this] { refresh(); });
        refresh();
    }

private:
    bool signedIn() const { return scope_.read(authControllerProvider).status == AuthStatus::authenticated; }
    // On means signed in and the standing goal is this very goal. If the stored goal is another
    // one, or the player is signed out, the row shows as off, and pressing it when signed in
    // replaces the stored goal with this one.
    bool on() const {
        const auto g = scope_.read(standingGoalProvider);
        return signedIn() && g.value && g.value->id == goal_;
    }
    void refresh() {
        const bool isOn = on();
        const auto g = scope_.read(standingGoalProvider);
        icon_->setGlyph(isOn ? icons::flag : icons::outlinedFlag);
        icon_->setRole(isOn ? VtColor::accent : VtColor::textSubtle);
        text_->setText(isOn ? standingGoalLine(g.value ? g.value->record : std::nullopt) : QStringLiteral("以后每一局都练这个"));
        text_->setTextStyle(VtTextStyle(12, 400, isOn ? VtColor::accent : VtColor::textSubtle));
        // The order of the cases matters: signed out comes first, then a running request, then on
        // or off. A signed-in player with the goal on sees "…" during the request and "不练了"
        // otherwise.
        if (!signedIn()) {
            button_->setText(QStringLiteral("登录后一直练"));
        } else {
            button_->setText(busy_ ? QStringLiteral("…") : isOn ? QStringLiteral("不练了") : QStringLiteral("一直练"));
        }
        button_->setEnabled(!busy_);
    }
    // A signed-out press only opens the login dialog and sets no goal. After signing in, the
    // authentication watch relabels the button and the player presses again.
    void press() {
        if (!signedIn()) {
            showLoginDialog(this);
            return;
        }
        if (busy_) return;
        set(on() ? std::nullopt : std::optional<QString>(goal_));
    }
    // Called without being awaited. A QCoro task runs at once up to its first suspension, so
    // `busy_` is set and the button disabled before press() returns, which keeps a second request
    // from starting.
    QCoro::Task<> set(std::optional<QString> goal) {
        QPointer<StandingGoalRow> self(this);
        busy_ = true;
        error_->hide();
        refresh();
        // The message is kept in a local and shown later, because the row may have gone during the
        // wait and its labels can be touched only after the check on `self`.
        QString failure;
        try {
            co_await scope_.read(standingGoalActionsProvider).set(goal);
        } catch (const std::exception& e) {
            failure = needsLogin(e) ? QStringLiteral("登录已失效，重新登录后再设") : QStringLiteral("没成功，再试一次");
        }
        // The sheet can be closed while the request runs. From here on the code uses members, so
        // it has to stop if the row no longer exists.
        if (!self) co_return;
        busy_ = false;
        if (!failure.isEmpty()) {
            error_->setText(failure);
            error_->show();
        }
        // Runs after success and failure alike: it takes the "…" off the button, enables it and
        // reads the goal again, so a failed request falls back to the state the provider still
        // holds.
        refresh();
    }

    state::Scope& scope_;
    QString goal_;
    bool busy_ = false;
    VtIcon* icon_;
    VtText* text_;
    VtText* error_;
    VtButton* button_;
    state::Watch goalWatch_;
    state::Watch authWatch_;
};

// Invites the player to the daily question after some other game. It shows only while there is an
// unplayed question and the game just finished was not the daily one itself.
class DailyNudgeLine final : public VtStatefulButton {
public:
    DailyNudgeLine(state::Scope& scope, bool daily, QWidget* parent) : VtStatefulButton(parent), scope_(scope), daily_(daily) {
        setObjectName(QStringLiteral("reveal-daily-nudge"));
        setFocusPolicy(Qt::TabFocus);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 16, 0, 4);
        row->setSpacing(4);
        row->addWidget(new VtIcon(icons::calendarToday, 14, VtColor::textMuted, this), 0, Qt::AlignVCenter);
        text_ = line(QString(), muted12(), this, {}, 2);
        row->addWidget(text_, 1, Qt::AlignVCenter);
        auto* go = line(QStringLiteral("去打 →"), VtTextStyle(12, 600), this);
        go->setWordWrap(false);
        row->addWidget(go, 0, Qt::AlignVCenter);
        connect(this, &QAbstractButton::clicked, this, [this] { open(); });
        watch_ = scope_.watch(dailyQuestionProvider, [this] { refresh(); });
        refresh();
    }
    // The button has no text or icon of its own to measure, so its size comes from the layout of
    // its children.
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintOverlay(p, QRectF(rect()), vtPalette(this).radius, *vtThemeData(this).textButton.overlay);
    }

private:
    // The one rule for both showing the line and acting on a tap. It returns a copy, so open() can
    // go on using the question after the sheet is closed.
    std::optional<DailyQuestion> question() const {
        const auto q = scope_.read(dailyQuestionProvider);
        if (!q.value || !*q.value || (*q.value)->played || daily_) return std::nullopt;
        return **q.value;
    }
    void refresh() {
        const auto q = question();
        if (q) text_->setText(dailyNudgeText(q->playBars));
        setVisible(q.has_value());
    }
    void open() {
        // Asks again at the moment of the tap instead of remembering what refresh() saw. If the
        // question has been played or withdrawn since, the tap does nothing.
        const auto q = question();
        if (!q) return;
        // The router is taken first: the sheet and what it sits in go away on closing.
        VtRouter* router = VtRouter::of(this);
        const QString to = dailyCtaRoute(*q);
        if (auto* route = VtModalRoute::of(this)) route->close();
        if (router) router->push(to);
    }

    state::Scope& scope_;
    bool daily_;
    VtText* text_;
    state::Watch watch_;
};

// A tappable area whose look comes from its children.
class PlainButton final : public VtStatefulButton {
public:
    // Tab focus means the keyboard can reach the button, while a mouse click does not move the
    // focus to it.
    explicit PlainButton(QWidget* parent) : VtStatefulButton(parent) { setFocusPolicy(Qt::TabFocus); }

protected:
    void paintEvent(QPaintEvent*) override {}
};

// Closes the sheet `inside` sits in, then opens the review sheet of the game over the
// same window.
void openReviewFrom(QWidget* inside, const QString& sessionId) {
    // The window is looked up while `inside` still belongs to it, since closing the route may
    // destroy `inside`. The QPointer turns null if the window itself goes, and then no review is
    // opened.
    QPointer<QWidget> top = inside->window();
    if (auto* route = VtModalRoute::of(inside)) route->close();
    if (top) showReviewSheet(top, sessionId);
}

// A tappable line: an icon, a text of up to two lines and a bold action word.
class ActionLine : public VtStatefulButton {
public:
    ActionLine(char32_t icon, const QString& action, QWidget* parent) : VtStatefulButton(parent) {
        setFocusPolicy(Qt::TabFocus);
        // A button keeps at least its one-line width; this line wraps instead.
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Has an effect only together with heightForWidth() below: the parent layout then asks how
        // tall the line is at its real width, so a text that wraps to two lines gets the room for
        // both.
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 12, 0, 0);
        row->setSpacing(6);
        row->addWidget(new VtIcon(icon, 14, VtColor::textMuted, this), 0, Qt::AlignTop);
        // Starts empty; the subclasses fill it through the protected `text_`.
        text_ = line(QString(), muted12(), this, {}, 2);
        row->addWidget(text_, 1, Qt::AlignTop);
        auto* go = line(action, VtTextStyle(12, 600), this);
        go->setWordWrap(false);
        row->addWidget(go, 0, Qt::AlignTop);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    int heightForWidth(int w) const override { return vtLayoutHeight(layout(), w); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The layout leaves 12 px free at the top and the highlight starts at 10 px, so it reaches
        // 2 px above the text and keeps off the section before. Change the two numbers together.
        const QRectF r = QRectF(rect()).adjusted(0, 10, 0, 0);
        paintOverlay(p, r, vtPalette(this).radius, *vtThemeData(this).textButton.overlay);
    }
    VtText* text_;
};

// The lesson the server drew from this game, once its review has come.
class RevealLessonLine final : public ActionLine {
public:
    RevealLessonLine(state::Scope& scope, QString sessionId, QWidget* parent)
        : ActionLine(icons::lightbulb, QStringLiteral("看复盘 →"), parent), scope_(scope), id_(std::move(sessionId)) {
        setObjectName(QStringLiteral("reveal-lesson"));
        connect(this, &QAbstractButton::clicked, this, [this] { openReviewFrom(this, id_); });
        watch_ = scope_.watch(reviewProvider(id_), [this] { refresh(); });
        refresh();
    }

private:
    void refresh() {
        const auto review = scope_.read(reviewProvider(id_));
        // A review that has not arrived and one without a lesson are treated the same: the line
        // stays hidden. The text is read only when both are present.
        const bool shown = review.value && review.value->lesson.has_value();
        if (shown) text_->setText(review.value->lesson->text);
        setVisible(shown);
    }

    state::Scope& scope_;
    QString id_;
    state::Watch watch_;
};

// The prompt that moves the keyboard into the note field; for signed-in players only.
class RevealNoteEntry final : public ActionLine {
public:
    // The text is fixed and only the visibility changes. Watching the authentication state lets
    // the prompt appear when the player signs in while the sheet is open, for example from the
    // standing goal row.
    RevealNoteEntry(state::Scope& scope, std::function<void()> onTap, QWidget* parent)
        : ActionLine(icons::editNote, QStringLiteral("记一句 →"), parent), scope_(scope) {
        setObjectName(QStringLiteral("reveal-note-entry"));
        text_->setText(QStringLiteral("这一局有什么想记的？"));
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
        watch_ = scope_.watch(authControllerProvider, [this] { refresh(); });
        refresh();
    }

private:
    void refresh() { setVisible(scope_.read(authControllerProvider).status == AuthStatus::authenticated); }

    state::Scope& scope_;
    state::Watch watch_;
};

// Both arguments are taken by value because the coroutine can outlast the click handler that
// started it. When opening fails, the notice includes the address so the player can type it in; if
// the sheet has gone by then, nothing is shown.
QCoro::Task<> openQuant(QPointer<QWidget> from, QString address) {
    const bool ok = co_await openExternal(address);
    if (!ok && from) showVtNotice(from, QStringLiteral("打不开浏览器，请手动访问 ") + address);
}

// A free function on purpose: it works from a scope pointer and its own copy of the mode, so it
// does not depend on the footer, which may be destroyed when the sheet closes.
QCoro::Task<> startNext(state::Scope* scope, QString mode) { co_await scope->notifier(sessionControllerProvider).newGame(mode); }

}  // namespace

RevealBody::RevealBody(state::Scope& scope, SessionView view, QWidget* parent)
    : QWidget(parent), scope_(scope), view_(std::move(view)) {
    setObjectName(QStringLiteral("reveal-body"));
    // The parameter `view` has been moved from by now, so the sections below must read the stored
    // member through `v`.
    const SessionView& v = view_;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Spacing in the column cannot be hidden, so each gap belongs inside the same condition as its
    // section; otherwise a section left out would leave a hole. Widgets that hide themselves later
    // carry the gap in their own margins instead.
    auto gap = [col](int h) { col->addSpacing(h); };

    col->addWidget(line(QStringLiteral("揭晓"), vtThemeData(this).textTheme.labelSmall, this, QStringLiteral("reveal-heading")));
    gap(4);
    col->addWidget(line(revealName(v), VtTextStyle(21, 700), this, QStringLiteral("reveal-name")));
    gap(2);
    const QString sub = revealSubLine(v);
    auto* subLine = line(sub, muted12().withTabular(), this, QStringLiteral("reveal-sub"));
    subLine->setVisible(!sub.isEmpty());
    col->addWidget(subLine);
    if (const auto note = notCountedNote(v)) {
        gap(12);
        col->addWidget(line(*note, muted12(), this, QStringLiteral("reveal-not-counted")));
    }
    gap(12);
    col->addWidget(line(noveltyNote(v.novelty), muted12(), this, QStringLiteral("reveal-novelty")));
    if (v.daily) {
        col->addWidget(new DailyRankLine(scope_, v.counted, this));
    }
    if (v.strategy) {
        gap(12);
        col->addWidget(new StrategyLine(scope_, v, this));
    }
    if (v.pattern) {
        gap(12);
        auto* verdict = new PatternVerdictLine(scope_, *v.pattern, 600, this);
        verdict->setObjectName(QStringLiteral("reveal-pattern-verdict"));
        col->addWidget(verdict);
    }
    // A page exists only for some combinations of mode and code; without one the link is left out.
    // The click handler copies the address, as `page` ends with this block.
    if (const auto page = quantPageFor(v.mode, v.tsCode)) {
        gap(12);
        auto* link = new VtButton(QStringLiteral("看「%1」当时发生了什么 —— 行情 / 资金 / 龙虎榜").arg(revealName(v)), VtButtonKind::text, this);
        link->setObjectName(QStringLiteral("reveal-quant-link"));
        link->setGlyph(icons::openInNew);
        link->setStyleFn([](const QWidget* c) {
            VtButtonStyle s;
            s.foreground = vtAll(vtPalette(c).accent);
            s.textStyle = VtTextStyle(12, 600);
            s.padding = QMarginsF(0, 4, 0, 4);
            return s;
        });
        connect(link, &QAbstractButton::clicked, this, [this, address = *page] { openQuant(this, address); });
        col->addWidget(leftAligned(link, this));
    }
    if (v.trial) {
        gap(12);
        col->addWidget(line(QStringLiteral("体验局 · 短一点，先让你看到揭晓。再来一局就是完整长度。"), muted12(), this, QStringLiteral("reveal-trial")));
    }
    if (v.tierChange) {
        gap(12);
        const TierChange& t = *v.tierChange;
        // A change that is neither up nor down gets the swap icon. Only a rise is drawn in the
        // accent colour; the other two are muted. The pill is created without a parent because
        // leftAligned() takes it over.
        auto* pill = new Pill(t.up ? icons::arrowUpward : t.down ? icons::arrowDownward : icons::swapVert, tierChangeText(t),
                              t.up ? VtColor::accent : VtColor::textMuted, nullptr);
        pill->setObjectName(QStringLiteral("reveal-tier"));
        col->addWidget(leftAligned(pill, this));
    }
    if (v.walletChange) {
        gap(12);
        auto* wallet = new PlainButton(this);
        wallet->setObjectName(QStringLiteral("reveal-wallet"));
        auto* wl = new QHBoxLayout(wallet);
        wl->setContentsMargins(0, 0, 0, 0);
        wl->addWidget(new Pill(icons::celebration,
                               walletDeltaText(v.walletChange->delta) + QStringLiteral(" 爆竹 · 余额 %1").arg(v.walletChange->balance),
                               VtColor::accent, wallet, icons::chevronRight));
        // Set after the pill has been added, so the size hint already includes it. The clickable
        // area then matches the pill and does not extend across the row.
        wallet->setFixedSize(wl->sizeHint());
        connect(wallet, &QAbstractButton::clicked, this, [wallet] {
            // The router is looked up from `wallet` before the route is closed, the same order as
            // in DailyNudgeLine::open().
            VtRouter* router = VtRouter::of(wallet);
            if (auto* route = VtModalRoute::of(wallet)) route->close();
            if (router) router->go(QStringLiteral("/wallet"));
        });
        col->addWidget(leftAligned(wallet, this));
    }
    if (!v.newAchievements.empty()) {
        gap(12);
        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("reveal-achievements"));
        auto* flow = new VtFlowLayout(box, 8, 4);
        for (const TextMap& a : v.newAchievements) {
            QString icon;
            QString title;
            // Picks two entries out of the map and ignores other keys. A missing title leaves the
            // pill with just its prefix, and a missing icon passes an empty name to
            // achievementIcon.
            for (const auto& [k, val] : a) {
                if (k == QLatin1String("icon")) icon = val;
                if (k == QLatin1String("title")) title = val;
            }
            flow->addWidget(new Pill(achievementIcon(icon), QStringLiteral("新成就 · ") + title, VtColor::accent, box));
        }
        col->addWidget(box);
    }
    NoteField* note = nullptr;
    if (v.score) {
        gap(24);
        col->addWidget(new SessionVerdict(*v.score, this));
        col->addWidget(new RevealLessonLine(scope_, v.sessionId, this));
        // The prompt needs a score and a finished game, while the note field further down needs
        // only the finished game. So wherever the prompt exists, the field it points to is built
        // as well.
        if (v.isFinished()) {
            // The request turns on once: a second tap changes nothing.
            col->addWidget(new RevealNoteEntry(scope_, [this] {
                if (noteFocusRequested_) return;
                noteFocusRequested_ = true;
                if (noteField_) noteField_->requestFocus();
            }, this));
        }
        gap(16);
        col->addWidget(new ScoreGrid(*v.score, v.elapsedSec, v.barUnit, this));
    }
    if (v.goal) {
        gap(16);
        col->addWidget(new StandingGoalRow(scope_, *v.goal, this));
    }
    // The comparison also works without a score for this game: PrevNow::of then gets a null
    // pointer.
    if (v.prev && v.prev->hasAnything()) {
        gap(16);
        col->addWidget(new PrevCompare(*v.prev, PrevNow::of(v.score ? &*v.score : nullptr), this));
    }
    if (v.isFinished()) {
        gap(24);
        note = new NoteField(scope_, v.sessionId, v.note, v.noteMax, this);
        col->addWidget(note);
    }
    // Assigned last, because the field is built after the prompt that uses it. The prompt's
    // handler reads `noteField_` at the tap, not when it is created; for an unfinished game it
    // stays null.
    noteField_ = note;
}

RevealFooter::RevealFooter(state::Scope& scope, SessionView view, std::optional<QString> lesson, QWidget* parent)
    : QWidget(parent), scope_(scope), view_(std::move(view)) {
    setObjectName(QStringLiteral("reveal-footer"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Sits above the buttons and hides itself, margins included, when there is no daily question
    // to offer.
    col->addWidget(new DailyNudgeLine(scope_, view_.daily, this));

    auto* again = new VtButton(QStringLiteral("再来一局"), VtButtonKind::filled, this);
    again->setObjectName(QStringLiteral("reveal-again"));
    again->setStyleFn([](const QWidget* c) { return vtFocusButton(c); });
    connect(again, &QAbstractButton::clicked, this, [this] {
        // Scope and mode are copied to locals first, because after close() the footer and its
        // members may be gone. The sheet closes before the new game is requested, unlike replay(),
        // which waits for the result.
        state::Scope* scope = &scope_;
        const QString mode = view_.mode;
        if (auto* route = VtModalRoute::of(this)) route->close();
        startNext(scope, mode);
    });
    col->addSpacing(12);
    col->addWidget(again);
    if (lesson && !lesson->isEmpty()) {
        // Back to the lesson the game came from, once the course knows it.
        auto* back = new LearnBackLinkFor(scope_, *lesson, QStringLiteral("reveal-learn"), [this] {
            if (auto* route = VtModalRoute::of(this)) route->close();
        }, this);
        // The gap goes with the link.
        back->layout()->setContentsMargins(0, 4, 0, 0);
        col->addWidget(back);
    }
    col->addSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* replayBtn = new VtButton(QStringLiteral("重打这一局"), VtButtonKind::outlined, this);
    replayBtn->setObjectName(QStringLiteral("reveal-replay"));
    replayBtn->setStyleFn([](const QWidget* c) {
        // Passes the enabled state to the style because replay() disables this button while it
        // runs. The two buttons beside it are not disabled here and use the default.
        VtButtonStyle s = vtSecondaryButton(c, c->isEnabled());
        s.padding = QMarginsF(8, 12, 8, 12);
        return s;
    });
    replayButton_ = replayBtn;
    connect(replayBtn, &QAbstractButton::clicked, this, [this] { replay(); });
    auto* close = new VtButton(QStringLiteral("知道了"), VtButtonKind::outlined, this);
    close->setObjectName(QStringLiteral("reveal-close"));
    close->setStyleFn([](const QWidget* c) {
        VtButtonStyle s = vtSecondaryButton(c);
        s.padding = QMarginsF(8, 12, 8, 12);
        return s;
    });
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (auto* route = VtModalRoute::of(this)) route->close();
    });
    auto* review = new VtButton(QStringLiteral("看复盘"), VtButtonKind::outlined, this);
    review->setObjectName(QStringLiteral("reveal-review"));
    review->setStyleFn([](const QWidget* c) {
        VtButtonStyle s = vtSecondaryButton(c);
        s.padding = QMarginsF(8, 12, 8, 12);
        return s;
    });
    connect(review, &QAbstractButton::clicked, this, [this] { openReviewFrom(this, view_.sessionId); });
    // Equal stretch shares the width evenly: with 8 px between the buttons, a row of 316 px gives
    // (316 − 16) / 3 = 100 px each. The order on screen comes from these calls, not from the order
    // of creation above.
    row->addWidget(review, 1);
    row->addWidget(replayBtn, 1);
    row->addWidget(close, 1);
    col->addLayout(row);
}

// Starts the same game again and keeps the sheet open until the answer is in. Success closes the
// sheet; failure leaves it open with the button restored, so the player can try again.
QCoro::Task<> RevealFooter::replay() {
    if (replaying_) co_return;
    replaying_ = true;
    // The cast relies on the constructor having stored a VtButton in `replayButton_`.
    auto* button = static_cast<VtButton*>(replayButton_);
    button->setText(QStringLiteral("…"));
    button->setEnabled(false);
    // Fixed before the call: where to report and which sheet to close stay valid while it runs.
    QPointer<VtModalRoute> route = VtModalRoute::of(this);
    QPointer<QWidget> top = window();
    QPointer<RevealFooter> self(this);
    state::Scope* scope = &scope_;
    const QString id = view_.sessionId;
    bool failed = false;
    try {
        co_await scope->notifier(sessionControllerProvider).replay(id);
    } catch (...) {
        // Any exception counts as the same failure. It is only noted here, and the widgets are
        // dealt with below, once it is known which of them still exist.
        failed = true;
    }
    if (failed) {
        // `button` is a child of the footer, so both may be touched only while `self` is set.
        if (self) {
            replaying_ = false;
            button->setText(QStringLiteral("重打这一局"));
            button->setEnabled(true);
        }
        // Checked apart from `self`: if the player has closed the sheet during the call, the
        // window can still show that the replay failed. Earlier notices are cleared first, so
        // repeated failures do not pile up.
        if (top) {
            clearVtNotices(top);
            showVtNotice(top, QStringLiteral("重打没开成，再试一次"));
        }
        co_return;
    }
    // `replaying_` stays set on success, since the sheet goes away now and a second tap must not
    // start another replay. The pointer is null if the route was destroyed during the wait.
    if (route) route->close();
}

// Does nothing when `context` has no scope. Otherwise the task lasts as long as the awaited
// showVtSheet call.
QCoro::Task<> showRevealSheet(QWidget* context, SessionView view, std::optional<QString> lesson) {
    state::Scope* scope = vtScopeOf(context);
    if (!scope) co_return;
    // Built before the wait: a converted temporary inside co_await is freed twice by this compiler.
    std::function<QWidget*()> build = [scope, view, lesson] {
        auto* sheet = new VtSheet(new RevealBody(*scope, view), new RevealFooter(*scope, view, lesson), 0.86);
        sheet->setObjectName(QStringLiteral("reveal-sheet"));
        return sheet;
    };
    co_await showVtSheet(context, std::move(build));
}

}  // namespace vt
