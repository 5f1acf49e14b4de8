/*
 * Shows the wrong answers that are due again as one batch and sends each new answer as soon as it
 * is picked. The page watches learnReviewProvider and turns its value into either an empty view or
 * a body with one card per question. A tap on a card runs the body's pick, which records the
 * option in the visit, marks the card, sends the answer and then writes the reply or the failure
 * back into the visit. Texts and visibility are derived from that visit by refreshStatus, so a
 * change to the visit shows only after that call. The visit lives in the body, and replacing the
 * body starts a new one.
 */
#include "features/learn/ui/learn_review_page.h"

#include "app/app_scope.h"
#include "app/heading.h"
#include "app/router/router.h"
#include "design/async_view.h"
#include "design/button.h"
#include "design/layout.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/learn/state/learn_locations.h"
#include "features/learn/state/learn_providers.h"
#include "features/learn/ui/learn_bits.h"
#include "features/learn/ui/learn_quiz.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vt {

// The first option for a position stands: a second call changes nothing and returns no number,
// which tells the caller to send nothing. Numbers start at 1, so the initial 0 in applied_ lies
// below every real request.
std::optional<std::uint64_t> LearnReviewVisit::pick(int position, int option) {
    if (picks.count(position)) return std::nullopt;
    picks[position] = option;
    return ++sent_;
}

// Numbers follow the order of sending, not of arrival. With requests 1 and 2 out, reply 2 saying 3
// left sets applied_ to 2; reply 1 arriving later with 4 left is dropped, since 1 < 2, and the
// count stays 3.
void LearnReviewVisit::answered(std::uint64_t request, int stillDue) {
    if (request < applied_) return;
    applied_ = request;
    left = stillDue;
}

// The pick is kept, so a failed position still counts as done and cannot be answered again in this
// visit. The count in left is untouched.
void LearnReviewVisit::failed(int position, const QString& message) { errors[position] = message; }

QString LearnReviewVisit::status(const LearnReviewBatch& batch) const {
    // The subtraction is unsigned and cannot wrap here, because this branch runs only while there
    // are fewer picks than items. With 5 items and 2 picks it reports 3.
    if (!allPicked(batch.items.size()))
        return QStringLiteral("还有 %1 道没做").arg(static_cast<int>(batch.items.size() - picks.size()));
    // Until some reply has landed, the total that came with the batch stands in for the count, for
    // example when every request failed.
    const int remaining = left.value_or(batch.total);
    if (remaining < 1) return QStringLiteral("这一批做完了，错题本里没有到期的题了。");
    return QStringLiteral("这一批做完了，错题本里还有 %1 道到期。").arg(remaining);
}

namespace {

VtButton* backToCourse(const QString& key, QWidget* parent) {
    auto* b = new VtButton(QStringLiteral("回学习路线"), VtButtonKind::filled, parent);
    b->setObjectName(key);
    b->setStyleFn([](const QWidget* c) { return vtTonalButton(c).merge(vtTapTarget(c)); });
    // The router is looked up at the click, not at construction, so the button can be built before
    // its parents are in the window. Using the button itself as context ends the connection with
    // it.
    QObject::connect(b, &QAbstractButton::clicked, b, [b] {
        if (VtRouter* router = VtRouter::of(b)) router->go(QStringLiteral("/learn"));
    });
    return b;
}

// The scroll area takes ownership of the content but has no parent yet itself, so the caller must
// put it into a layout or hand it on.
QScrollArea* scrolled(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget, which switches the content's background filling on; set
    // earlier, it would be undone.
    content->setAutoFillBackground(false);
    return scroll;
}

// Nothing due: a title (the server's message after a 404), a line and the way back.
QWidget* emptyView(const std::optional<QString>& message) {
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("learn-review-empty"));
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(learnText(message.value_or(QStringLiteral("错题本里没有该复习的题")), vtThemeData().textTheme.titleMedium, column,
                        QStringLiteral("learn-review-empty-title")));
    col->addSpacing(4);
    col->addWidget(learnText(QStringLiteral("课里的小测验答错的题，会在第二天出现在这里。"),
                        VtTextStyle(14, 400, VtColor::textMuted).withHeight(1.5), column));
    col->addSpacing(12);
    col->addWidget(backToCourse(QStringLiteral("learn-review-empty-back"), column), 0, Qt::AlignLeft);
    auto* centred = new QWidget;
    auto* cl = new QVBoxLayout(centred);
    cl->setContentsMargins(0, 32, 0, 32);
    cl->addStretch(1);
    cl->addWidget(column, 0, Qt::AlignHCenter);
    cl->addStretch(1);
    auto* frame = new VtPageFrame(centred, 720, Qt::AlignCenter);
    return scrolled(frame);
}

}  // namespace

// ---- page ----

LearnReviewPage::LearnReviewPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("learn-review-page"));
    VtAsyncView::Options options;
    options.what = QStringLiteral("错题本");
    // Only invalidates the provider; the new value reaches the view through the watch set up in
    // showEvent.
    options.onRetry = [this] {
        if (auto* scope = vtScopeOf(this)) scope->invalidate(learnReviewProvider);
    };
    view_ = new VtAsyncView(options);
    view_->setObjectName(QStringLiteral("learn-review-async"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(new LearnTopBar(QStringLiteral("错题本"), QStringLiteral("/learn")));
    l->addWidget(view_, 1);
}

LearnReviewPage::~LearnReviewPage() = default;

// The scope is sought once the page is shown. If there is none yet, the watch stays inactive and
// the next show tries again; once it is active, later shows return early and do not subscribe
// twice. The direct refresh draws the value that is already there.
void LearnReviewPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (watch_.active()) return;
    if (auto* scope = vtScopeOf(this)) {
        watch_ = scope->watch(learnReviewProvider, [this] { refresh(); });
        refresh();
    }
}

void LearnReviewPage::refresh() {
    auto* scope = vtScopeOf(this);
    if (!scope) return;
    // The builder is given the widget now on display. Returning that same body for an equal batch
    // keeps its picks and error lines, while a different batch gets a new body with an empty
    // visit.
    learnAsync(
        view_, scope->read(learnReviewProvider),
        [](const LearnReviewBatch& batch, QWidget* shown) -> QWidget* {
            // The batch stays as it came while the page is shown; a new one is a new visit.
            if (auto* body = qobject_cast<LearnReviewBody*>(shown); body && body->batch() == batch) return body;
            if (batch.items.empty()) return emptyView(std::nullopt);
            return new LearnReviewBody(batch);
        },
        [](const ApiException& e) { return emptyView(e.message()); });
}

// ---- body ----

LearnReviewBody::LearnReviewBody(const LearnReviewBatch& batch, QWidget* parent) : QWidget(parent), batch_(batch) {
    setObjectName(QStringLiteral("learn-review-body"));
    auto* column = new QWidget;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 16, 0, 16);
    col->setSpacing(0);
    col->addWidget(new VtHeading(QStringLiteral("再做一遍：%1 道").arg(batch_.items.size()), vtThemeData(this).textTheme.titleMedium, column));
    col->addSpacing(2);
    col->addWidget(learnText(QStringLiteral("这几道是你之前答错、隔了一天的题。答对就从错题本里拿掉，答错明天再出。"),
                        VtTextStyle(12, 400, VtColor::textMuted).withHeight(1.5), column));
    col->addSpacing(12);
    // Each turn adds one card and one error text, so an index into cards_ or errors_ is also the
    // position used as key in the visit's maps.
    for (std::size_t k = 0; k < batch_.items.size(); ++k) {
        const LearnReviewItem& item = batch_.items[k];
        const int position = static_cast<int>(k);
        if (k > 0) col->addSpacing(12);
        std::optional<QString> heading;
        std::function<void()> onHeading;
        if (!item.lessonTitle.isEmpty()) {
            // The stored index counts from 0 and the heading from 1: index 2 reads as question 3.
            // Without a lesson title the card gets neither a heading nor a link.
            heading = QStringLiteral("来自「%1」第 %2 题").arg(item.lessonTitle).arg(item.index + 1);
            const QString lesson = item.lesson;
            onHeading = [this, lesson] {
                // Pushed over this page, which keeps its answers underneath.
                if (VtRouter* router = VtRouter::of(this)) router->push(learnLessonLocation(lesson));
            };
        }
        auto* card = new LearnQuestionCard(position, item.question, std::nullopt,
                                           [this, position](int option) { pick(position, option); }, heading, onHeading, column);
        card->setObjectName(QStringLiteral("learn-review-item-%1").arg(position));
        col->addWidget(card);
        cards_.push_back(card);
        // The box carries the top margin, so hiding the box rather than the text removes the gap
        // as well. refreshStatus reaches it as the parent of the error text, so the text must stay
        // its direct child.
        auto* errorBox = new QWidget(column);
        auto* el = new QVBoxLayout(errorBox);
        el->setContentsMargins(0, 2, 0, 0);
        auto* error = learnText(QString(), VtTextStyle(12, 400, VtColor::textMuted), errorBox, QStringLiteral("learn-review-error-%1").arg(position));
        el->addWidget(error);
        errorBox->hide();
        col->addWidget(errorBox);
        errors_.push_back(error);
    }
    col->addSpacing(16);
    status_ = learnText(QString(), VtTextStyle(14).withTabular(), column, QStringLiteral("learn-review-left"));
    col->addWidget(status_);
    back_ = new QWidget(column);
    auto* bl = new QVBoxLayout(back_);
    bl->setContentsMargins(0, 8, 0, 0);
    bl->addWidget(backToCourse(QStringLiteral("learn-review-back"), back_), 0, Qt::AlignLeft);
    col->addWidget(back_);
    col->addStretch(1);

    auto* frame = new VtPageFrame(column, 720, Qt::AlignTop | Qt::AlignHCenter);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto* scroll = scrolled(frame);
    scroll->setObjectName(QStringLiteral("learn-review-scroll"));
    l->addWidget(scroll);
    // Comes last because it uses status_, back_ and the error texts, which must all exist by then.
    refreshStatus();
}

void LearnReviewBody::refreshStatus() {
    const bool done = visit_.allPicked(batch_.items.size());
    status_->setText(visit_.status(batch_));
    status_->setTextStyle(VtTextStyle(14, 400, done ? VtColor::text : VtColor::textSubtle).withTabular());
    // Appears once every question has a pick, without waiting for the replies.
    back_->setVisible(done);
    for (std::size_t k = 0; k < errors_.size(); ++k) {
        const auto it = visit_.errors.find(static_cast<int>(k));
        errors_[k]->parentWidget()->setVisible(it != visit_.errors.end());
        if (it != visit_.errors.end()) errors_[k]->setText(QStringLiteral("这一道没记上（%1），下次还会出。").arg(it->second));
    }
}

QCoro::Task<> LearnReviewBody::pick(int position, int option) {
    const auto request = visit_.pick(position, option);
    if (!request) co_return;
    // The card shows its verdict before anything is sent, so a slow or failed request does not
    // hold it back.
    cards_[static_cast<std::size_t>(position)]->setPick(option);
    refreshStatus();
    state::Scope* scope = vtScopeOf(this);
    if (!scope) co_return;
    // The item and the actions are copied into the coroutine, and the body is held only by a
    // QPointer, because the body may be deleted while the request is out.
    const LearnReviewItem item = batch_.items[static_cast<std::size_t>(position)];
    const LearnActions actions = scope->read(learnActionsProvider);
    const QPointer<LearnReviewBody> self(this);
    std::optional<LearnReviewResult> result;
    std::exception_ptr failure;
    try {
        result = co_await actions.submitReview(item.lesson, item.index, option);
    } catch (...) {
        // Keeping the exception lets success and failure pass the same check that the body still
        // exists before the visit is touched. It also keeps the error from vanishing in the task
        // that the card's callback discards.
        failure = std::current_exception();
    }
    // Replies after the page has closed are dropped.
    if (!self) co_return;
    if (result) visit_.answered(*request, result->left);
    if (failure) visit_.failed(position, learnFailureMessage(failure));
    refreshStatus();
}

}  // namespace vt
