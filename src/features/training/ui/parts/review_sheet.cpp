/*
 * Shows the review of one game and keeps it current. ReviewBody watches the review, the game
 * record and the strategy book, and every change runs refresh, which picks failure, spinner or
 * data. For data it asks reviewBlocks for the plan, and build turns each planned block into a
 * widget through block. A chart passed in by the page is lent to the curves block and must be
 * taken back before the blocks are replaced. showReviewSheet wraps a body without chart or
 * interaction in a sheet with a footer.
 */
#include "features/training/ui/parts/review_sheet.h"

#include "app/app_scope.h"
#include "design/async_view.h"
#include "design/box.h"
#include "design/button.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/modal.h"
#include "design/sheet.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/learn/api.h"
#include "features/training/state/review_providers.h"
#include "features/training/state/session_lesson_memory.h"
#include "features/training/state/training_providers.h"
#include "features/training/ui/parts/review_cards.h"
#include "features/training/ui/parts/review_gaps.h"
#include "features/training/ui/parts/review_trips.h"
#include "features/training/ui/parts/equity_curve.h"
#include "features/training/ui/parts/session_verdict.h"
#include "features/training/ui/reveal_texts.h"
#include "features/training/ui/review_texts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vt {

namespace {

// The gap goes between blocks only, so five blocks take four gaps, 64 in all, and the outer margin
// comes from the options alone.
constexpr int kBlockGap = 16;

// The key becomes the object name; an empty key leaves it unset.
VtText* text(const QString& s, const VtTextStyle& style, QWidget* parent, const QString& key = {}) {
    auto* t = new VtText(s, style, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

// A thin rule in the border colour.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    // The temporary painter ends with the statement, so painting is finished when the handler
    // returns.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), vtPalette(this).border); }
};

QWidget* noteRecall(const QString& note, QWidget* parent) {
    auto* box = new VtBox(VtColor::surfaceHigh, VtColor::border, VtBox::Corners::small, parent);
    box->setObjectName(QStringLiteral("review-note-recall"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    row->addWidget(new VtIcon(icons::editNote, 16, VtColor::accent, box), 0, Qt::AlignTop);
    row->addWidget(text(QStringLiteral("你当时写：") + note, VtTextStyle(14), box, QStringLiteral("review-note-text")), 1);
    return box;
}

// The outcome has three states: done unset shows the muted help icon, true the up colour with a
// check, false the down colour with a minus. The unset case is tested first because the other two
// read the value inside the optional.
QWidget* goalVerdict(const ReviewGoal& goal, QWidget* parent) {
    auto* box = new VtBox(VtColor::surfaceHigh, VtColor::border, VtBox::Corners::small, parent);
    box->setObjectName(QStringLiteral("review-goal"));
    const VtColor role = !goal.done ? VtColor::textMuted : *goal.done ? VtColor::up : VtColor::down;
    const char32_t glyph = !goal.done ? icons::helpOutline : *goal.done ? icons::checkCircleOutline : icons::removeCircleOutline;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    row->addWidget(new VtIcon(glyph, 18, role, box), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(QStringLiteral("这一局的任务：") + goal.title, VtTextStyle(14), box, QStringLiteral("review-goal-title")));
    if (!goal.detail.isEmpty())
        texts->addWidget(text(goal.detail, VtTextStyle(12, 400, VtColor::textSubtle), box, QStringLiteral("review-goal-detail")));
    row->addLayout(texts, 1);
    auto* word = text(goalVerdictWord(goal.done), VtTextStyle(14, 700, role), box, QStringLiteral("review-goal-word"));
    // The verdict word keeps to one line, so a long title wraps instead of squeezing it.
    word->setWordWrap(false);
    row->addWidget(word, 0, Qt::AlignTop);
    return box;
}

}  // namespace

// The order matters: view_ must exist before refresh can run, whether from a watch or from the
// direct call at the end. That call shows whatever the providers already hold.
ReviewBody::ReviewBody(state::Scope& scope, QString sessionId, Options options, QWidget* parent)
    : QWidget(parent), scope_(scope), sessionId_(std::move(sessionId)), options_(options), chart_(options.chart) {
    setObjectName(QStringLiteral("review-body"));
    if (chart_) {
        // The chart becomes a child of the body and stays hidden until a curves block takes it in.
        // chart_ is a QPointer, so it turns null if the chart is destroyed elsewhere.
        chart_->setParent(this);
        chart_->hide();
    }
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    VtAsyncView::Options o;
    o.what = QStringLiteral("复盘");
    // A retry invalidates the review alone; the game record and the book are left as they are.
    o.onRetry = [this] { scope_.invalidate(reviewProvider(sessionId_)); };
    view_ = new VtAsyncView(std::move(o), this);
    col->addWidget(view_);
    sessionWatch_ = scope_.watch(reviewSessionProvider(sessionId_), [this] { refresh(); });
    reviewWatch_ = scope_.watch(reviewProvider(sessionId_), [this] { refresh(); });
    bookWatch_ = scope_.watch(strategyBookProvider, [this] { refresh(); });
    refresh();
}

// The single way from state to screen, run after each change in a watched provider. Only the
// review decides whether there is anything to show; the record and the book just add to it.
void ReviewBody::refresh() {
    const auto review = scope_.read(reviewProvider(sessionId_));
    if (!review.value) {
        // A failure shows only the failure card; a first load only the spinner.
        blocks_.clear();
        // With these cleared, the next data cannot be taken for what is already on show.
        shownReview_.reset();
        shownRecord_.reset();
        // The chart is pulled out before the view changes, because Qt deletes children together
        // with their parent.
        if (chart_) {
            chart_->hide();
            chart_->setParent(this);
        }
        // The error is tested before the spinner, so a retry that still carries the old error
        // keeps the failure card, with the loading flag passed along.
        if (review.error) {
            view_->showError(review.error, review.loading);
        } else if (view_->shows() != VtAsyncView::Shows::loading) {
            view_->showLoading();
        }
        return;
    }
    // Without its game the body shows what needs only the review.
    auto record = scope_.read(reviewSessionProvider(sessionId_)).value;
    auto lines = executionLines(record);
    // Nothing is rebuilt when all inputs are equal to those on show. A rebuild makes new widgets,
    // so it would for instance fold an opened repeat line again.
    if (view_->shows() == VtAsyncView::Shows::data && shownReview_ == review.value && shownRecord_ == record &&
        shownLines_ == lines)
        return;
    if (chart_) {
        // The page's chart outlives the blocks it sits in.
        chart_->hide();
        chart_->setParent(this);
    }
    // Stored before build runs, because build passes their presence to the plan and the strategy
    // block draws them.
    shownLines_ = std::move(lines);
    view_->showData(build(*review.value, record ? &*record : nullptr));
    // Kept only after build, which works on the review and the record by reference. They are the
    // values the next refresh compares with.
    shownReview_ = std::move(review.value);
    shownRecord_ = std::move(record);
}

// Returns no lines without a record or a strategy. A book that is not loaded is passed as null;
// when it arrives, its watch runs refresh, and a changed result leads to a rebuild.
std::vector<ExecutionLine> ReviewBody::executionLines(const std::optional<SessionView>& record) const {
    if (!record || !record->strategy) return {};
    const auto book = scope_.read(strategyBookProvider);
    return sessionExecutionLines(*record, book.value ? &*book.value : nullptr);
}

// A null record means the game is not available, and the plan is told so through the same pointer.
// blocks_ is filled here, so blocks() matches what the returned widget contains.
QWidget* ReviewBody::build(const SessionReview& review, const SessionView* record) {
    // Made inside the view it is shown in: moving a built tree to another parent restyles
    // every widget in it again.
    auto* body = new QWidget(view_);
    body->setObjectName(QStringLiteral("review-blocks"));
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(options_.padding);
    col->setSpacing(0);
    blocks_ = reviewBlocks({&review, record, options_.showNote, chart_ != nullptr, !shownLines_.empty()});
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        // No gap before the first block, where the padding already gives the distance.
        if (i > 0) col->addSpacing(kBlockGap);
        col->addWidget(block(blocks_[i], review, record, body));
    }
    return body;
}

// Makes one block as a child of parent. Many cases read an optional or the record without a test,
// relying on the plan to name a block only when its data is present: verdict needs a record with a
// score, goalVerdict a goal, prevCompare a record with a previous game. A new rule in the plan has
// to keep to this.
QWidget* ReviewBody::block(ReviewBlock b, const SessionReview& review, const SessionView* record, QWidget* parent) {
    switch (b) {
    case ReviewBlock::heading: {
        auto* box = new QWidget(parent);
        box->setObjectName(QStringLiteral("review-heading"));
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(4);
        col->addWidget(text(QStringLiteral("复盘"), vtThemeData(box).textTheme.labelSmall, box));
        col->addWidget(text(QStringLiteral("这一局的过程"), VtTextStyle(21, 700), box));
        return box;
    }
    case ReviewBlock::notCounted:
        return text(notCountedNote(*record).value_or(QString()), VtTextStyle(12, 400, VtColor::textMuted), parent,
                    QStringLiteral("review-not-counted"));
    case ReviewBlock::verdict:
        return new SessionVerdict(*record->score, parent);
    case ReviewBlock::noteRecall:
        return noteRecall(record->note->trimmed(), parent);
    case ReviewBlock::goalVerdict:
        return goalVerdict(*review.goal, parent);
    case ReviewBlock::prevCompare:
        // The current score may be missing here, unlike the previous game, so it is passed as a
        // pointer that can be null.
        return new PrevCompare(*record->prev, PrevNow::of(record->score ? &*record->score : nullptr), parent);
    case ReviewBlock::strategy:
        return reviewStrategyCard(*record, shownLines_, review.byRule, parent);
    case ReviewBlock::vsUsual:
        return reviewVsUsual(*review.vsUsual, parent);
    case ReviewBlock::gaps:
        return reviewGapList(scope_, review, sessionId_, options_.interactive, parent);
    case ReviewBlock::gapsNone:
        return text(review.gapEmptyHint(), VtTextStyle(12, 400, VtColor::textMuted), parent, QStringLiteral("review-gaps-none"));
    case ReviewBlock::attribution:
        return reviewAttributionCard(review, parent);
    case ReviewBlock::trips:
        return reviewTripList(scope_, review, sessionId_, options_.interactive, parent);
    case ReviewBlock::causes: {
        // reviewCard hands back the inner layout through this pointer; the block's content goes
        // there and not into the box itself.
        QVBoxLayout* content = nullptr;
        VtBox* box = reviewCard(QStringLiteral("每一笔"), parent, &content);
        box->setObjectName(QStringLiteral("review-cause-card"));
        content->addWidget(reviewTripCauses(review, box));
        return box;
    }
    case ReviewBlock::dataRecipe:
        return reviewDataRecipeCard(scope_, sessionId_, parent);
    case ReviewBlock::toProfile:
        return reviewToProfile(scope_, review, record, parent);
    case ReviewBlock::curves: {
        QVBoxLayout* content = nullptr;
        // The card serves two cases: with curves it holds the comparison and then the chart under
        // its own heading, without them the chart heading becomes the card title.
        const bool curves = review.hasCurves();
        VtBox* box = reviewCard(curves ? QStringLiteral("三条线") : QStringLiteral("这一局的 K 线"), parent, &content);
        box->setObjectName(QStringLiteral("review-curves-card"));
        // The holding line needs the game record, which this block can do without.
        if (record) {
            if (const auto line = holdingLine(*record)) {
                content->addWidget(text(*line, VtTextStyle(12, 400, VtColor::textMuted).withTabular(), box,
                                        QStringLiteral("review-holding-line")));
                content->addSpacing(8);
            }
        }
        if (curves) {
            content->addWidget(new EquityCurve(review.equityCurve, review.holdCurve, review.ruleCurve,
                                               record ? record->score : std::nullopt, box));
        }
        if (chart_) {
            if (curves) {
                content->addSpacing(12);
                content->addWidget(new Divider(box));
                content->addSpacing(8);
                content->addWidget(text(QStringLiteral("这一局的 K 线"), VtTextStyle(12, 400, VtColor::textMuted), box));
                content->addSpacing(8);
            }
            // The box owns the chart from here on, until refresh takes it back before the next
            // change of view.
            chart_->setParent(box);
            content->addWidget(chart_);
            // The chart was hidden explicitly, and Qt does not show such a child along with its
            // parent.
            chart_->show();
        }
        return box;
    }
    }
    // Reached only for a value the switch does not handle; an empty widget keeps the caller from
    // adding null to its layout.
    return new QWidget(parent);
}

// Without a scope around the context the task ends at once and no sheet opens. The id is taken by
// value, so the coroutine holds its own copy across the wait.
QCoro::Task<> showReviewSheet(QWidget* context, QString sessionId) {
    state::Scope* scope = vtScopeOf(context);
    if (!scope) co_return;
    // Built before the wait: a converted temporary inside co_await is freed twice by this compiler.
    std::function<QWidget*()> build = [scope, sessionId] {
        // The sheet's body has padding, no chart, no taps that point at one, and no repeat of the
        // player's note.
        auto* body = new ReviewBody(*scope, sessionId, ReviewBody::Options{QMargins(24, 24, 24, 24), nullptr, false, false});
        auto* close = new VtButton(QStringLiteral("知道了"), VtButtonKind::text);
        close->setObjectName(QStringLiteral("review-sheet-close"));
        QObject::connect(close, &QAbstractButton::clicked, close, [close] {
            // The route is looked up at the click, because the button is not inside any route yet
            // while the sheet is being built.
            if (auto* route = VtModalRoute::of(close)) route->close();
        });
        auto* footer = new QWidget;
        auto* fl = new QVBoxLayout(footer);
        fl->setContentsMargins(0, 8, 0, 0);
        // Back to the lesson this game was started from, when one is remembered.
        if (const auto lesson = scope->read(sessionLessonMemoryProvider).lessonOf(sessionId)) {
            // The link closes the sheet through the close button, which sits in the same footer
            // and so finds the same route.
            fl->addWidget(new LearnBackLinkFor(*scope, *lesson, QStringLiteral("review-sheet-learn"), [close] {
                if (auto* route = VtModalRoute::of(close)) route->close();
            }, footer));
        }
        fl->addWidget(close);
        auto* sheet = new VtSheet(body, footer, 0.86, std::nullopt, QMargins(0, 0, 0, 0));
        sheet->setObjectName(QStringLiteral("review-sheet"));
        return sheet;
    };
    co_await showVtSheet(context, std::move(build));
}

}  // namespace vt
