/*
 * Builds the control column and keeps its sections in step with the game. Each view update swaps
 * the running controls for the after-game actions when needed, passes the view down, then
 * refreshes the reasons and the order of the sections. The sections are built once and laid out
 * only by the first view update, and later updates rearrange them only when the layout inputs
 * change. When section 1 is pinned it leaves the panel's layout, and a signal announces the move.
 */
#include "features/training/ui/parts/order_panel.h"

#include "design/text.h"
#include "features/training/state/session_controller.h"
#include "features/training/ui/parts/action_button.h"
#include "features/training/ui/parts/advance_row.h"
#include "features/training/ui/parts/ledger_tier.h"
#include "features/training/ui/parts/order_actions.h"
#include "features/training/ui/parts/order_tier.h"
#include "features/training/ui/parts/reason_row.h"
#include "features/training/ui/parts/review_sheet.h"
#include "features/training/ui/reason_choice.h"
#include "features/training/ui/training_hotkeys.h"
#include "features/training/state/reason_pick.h"
#include "features/training/state/training_providers.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace vt {

namespace {

// A free coroutine keeps the scope pointer in its own frame, whereas a capturing coroutine lambda
// would read it from the closure, which may be gone after a suspension.
QCoro::Task<> tickStep(state::Scope* scope) { co_await scope->notifier(sessionControllerProvider).step(1); }

}  // namespace

FinishedActions::FinishedActions(state::Scope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("finished-actions"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(new VtText(QStringLiteral("这一局打完了"), VtTextStyle(14, 500), this));
    message_ = new VtText(QString(), VtTextStyle(12, 400, VtColor::down), this);
    message_->setObjectName(QStringLiteral("finished-message"));
    message_->hide();
    col->addWidget(message_);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    review_ = new ActionButton(QStringLiteral("看复盘"), true, std::nullopt, this);
    review_->setObjectName(QStringLiteral("btn-finished-review"));
    replay_ = new ActionButton(QStringLiteral("重打这一局"), true, std::nullopt, this);
    replay_->setObjectName(QStringLiteral("btn-finished-replay"));
    newGame_ = new ActionButton(QStringLiteral("换一局"), true, std::nullopt, this);
    newGame_->setObjectName(QStringLiteral("btn-finished-new"));
    row->addWidget(review_, 1);
    row->addWidget(replay_, 1);
    row->addWidget(newGame_, 1);
    col->addLayout(row);
    connect(review_, &QAbstractButton::clicked, this, [this] {
        if (!sessionId_.isEmpty()) showReviewSheet(this, sessionId_);
    });
    connect(replay_, &QAbstractButton::clicked, this, [this] { run(true); });
    connect(newGame_, &QAbstractButton::clicked, this, [this] { run(false); });
}

// Keeps the session and mode for the next click; until the first call the session id is empty and
// clicks do nothing.
void FinishedActions::setView(const SessionView& view, bool busy) {
    sessionId_ = view.sessionId;
    mode_ = view.mode;
    busy_ = busy;
    sync();
}

// A hidden message keeps its old text, so hidden is reported as empty.
QString FinishedActions::message() const { return message_->isHidden() ? QString() : message_->text(); }

// Two separate locks: running_ covers a request started here, busy_ is what the panel last passed
// in. Both must be clear.
void FinishedActions::sync() {
    review_->setEnabled(!running_ && !busy_);
    replay_->setEnabled(!running_ && !busy_);
    newGame_->setEnabled(!running_ && !busy_);
}

void FinishedActions::run(bool replay) {
    if (running_ || sessionId_.isEmpty()) return;
    // Set before the coroutine starts, since it may finish without suspending and clear the flag
    // itself.
    running_ = true;
    message_->hide();
    sync();
    runAsync(replay, sessionId_, mode_);
}

// The session id and mode are taken by value, so a setView during the request cannot change them.
// Any exception ends as the retry message.
QCoro::Task<> FinishedActions::runAsync(bool replay, QString sessionId, QString mode) {
    // A new running game makes OrderPanel::setView delete this widget, possibly while the await is
    // pending. No member may be touched after it until this pointer is checked.
    QPointer<FinishedActions> self(this);
    state::Scope* scope = &scope_;
    bool failed = false;
    try {
        auto& c = scope->notifier(sessionControllerProvider);
        if (replay) {
            co_await c.replay(sessionId);
        } else {
            co_await c.newGame(mode);
        }
    } catch (...) {
        failed = true;
    }
    if (!self) co_return;
    if (failed) {
        message_->setText(QStringLiteral("没成功，再试一次"));
        message_->show();
    }
    running_ = false;
    sync();
}

NowTier::NowTier(state::Scope& scope, std::shared_ptr<VtChartController> chart, QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    actions_ = new OrderActions(scope, this);
    advance_ = new AdvanceRow(scope, std::move(chart), this);
    col->addWidget(actions_);
    col->addWidget(advance_);
}

void NowTier::setView(const SessionView& view, bool busy) {
    actions_->setView(view, busy);
    advance_->setView(view, busy);
}

OrderPanel::OrderPanel(state::Scope& scope, std::shared_ptr<VtChartController> chart, QWidget* parent)
    : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("order-panel"));
    col_ = new QVBoxLayout(this);
    col_->setContentsMargins(0, 0, 0, 0);
    col_->setSpacing(12);

    tier1Body_ = new QWidget;
    auto* t1 = new QVBoxLayout(tier1Body_);
    t1->setContentsMargins(0, 0, 0, 0);
    now_ = new NowTier(scope, std::move(chart), tier1Body_);
    t1->addWidget(now_);
    // Not in a layout yet; arrange places it on the first setView.
    tier1_ = new OrderTier(1, QStringLiteral("现在能做"), tier1Body_, false, this);

    auto* params = new QWidget;
    params_ = new QVBoxLayout(params);
    params_->setContentsMargins(0, 0, 0, 0);
    params_->setSpacing(10);
    slider_ = new PositionSlider(scope, params);
    // The slider and this row are children of the parameter widget but join its layout only in
    // arrangeParams, which knows their order.
    reasons_ = new ReasonRow([s = &scope_](const TrainReason& r) { s->notifier(reasonPickProvider).toggle(r); }, params);
    tier2_ = new OrderTier(2, QStringLiteral("定参数"), params, false, this);
    if (hasHardwareKeyboard()) tier2_->setHint(QStringLiteral("按 1–4 直接设仓位"));

    ledger_ = new LedgerTier(scope, [s = &scope_] { return tickStep(s); });
    tier3_ = new OrderTier(3, QStringLiteral("这一局的账本"), ledger_, true, this);
    tier3_->setHint(QStringLiteral("折叠不丢"));
    pick_ = scope_.watch(reasonPickProvider, [this] { refreshReasons(); });
    // No game is known yet, so this first call sets only the hint of section 1.
    refreshReasons();
}

// Assigning the new watch replaces the one for the other mode. The row is not refreshed here, so
// the caller does that next.
void OrderPanel::watchReasons(bool allowShort) {
    if (allowShort_ == allowShort) return;
    allowShort_ = allowShort;
    reasonList_ = scope_.watch(reasonsProvider(allowShort), [this] { refreshReasons(); });
}

// Also runs from the two watches, between view updates, which is why the position and enabled
// flags are kept as members.
void OrderPanel::refreshReasons() {
    const ReasonPick pick = scope_.read(reasonPickProvider);
    // The same section stands pinned under the panel on a tall column.
    tier1_->setHint(reasonTierHint(pick));
    if (!allowShort_) return;
    const auto list = scope_.read(reasonsProvider(*allowShort_));
    // Shown as loading only when there is no list at all; a reload keeps the reasons already
    // there.
    reasons_->setState(reasonsOrEmpty(list), pick, hasPosition_, reasonsEnabled_, list.loading && !list.hasValue());
}

void OrderPanel::arrangeParams(bool inlined) {
    if (paramsInline_ == inlined) return;
    paramsInline_ = inlined;
    // Removing a widget from the layout leaves its parent alone, and on the first call it has
    // nothing to remove.
    params_->removeWidget(slider_);
    params_->removeWidget(reasons_);
    // Under the chart the reasons come first; beside it the size does.
    if (inlined) {
        params_->addWidget(reasons_);
        params_->addWidget(slider_);
    } else {
        params_->addWidget(slider_);
        params_->addWidget(reasons_);
    }
}

// The order matters: the position and enabled flags and the reasons watch must be set before
// refreshReasons reads them.
void OrderPanel::setView(const SessionView& v, bool busy, bool tall, bool inlined) {
    const bool finished = v.isFinished();
    const bool locked = busy || finished;
    // A finished game is never pinned, so section 1 returns to the panel with the after-game
    // actions.
    const bool pinned = tall && !finished;
    if (finished && !finished_) {
        finished_ = new FinishedActions(scope_, tier1Body_);
        tier1Body_->layout()->addWidget(finished_);
    } else if (!finished && finished_) {
        // The pointer doubles as the mark that these actions exist, so it is cleared with the
        // delete. Deleting the widget also takes it out of its layout.
        delete finished_;
        finished_ = nullptr;
    }
    now_->setVisible(!finished);
    if (finished_) {
        finished_->setView(v, busy);
    } else {
        now_->setView(v, busy);
    }
    slider_->setView(v, !locked);
    ledger_->setView(v, busy, locked);
    hasPosition_ = v.qty != 0;
    reasonsEnabled_ = !locked && v.cursor < v.totalBars;
    watchReasons(v.allowShort);
    refreshReasons();
    arrangeParams(inlined);
    arrange(finished, inlined, pinned);
}

// From top to bottom: 2, 3, 1 under the chart; 3, 2, 1 beside it; 3, 1 after the game. Pinned,
// section 1 drops out of the list. An unchanged key returns early, so ordinary steps do not
// rebuild the layout.
void OrderPanel::arrange(bool finished, bool inlined, bool pinned) {
    const auto key = std::make_tuple(finished, inlined, pinned);
    if (arranged_ == key) return;
    arranged_ = key;
    while (col_->count() > 0) delete col_->takeAt(0);
    QList<OrderTier*> order;
    if (!finished && inlined) order << tier2_;
    order << tier3_;
    if (!finished && !inlined) order << tier2_;
    tier2_->setVisible(!finished);
    for (OrderTier* t : order) col_->addWidget(t);
    const bool wasPinned = pinned_;
    pinned_ = pinned;
    if (!pinned) {
        // Section 1 may have been given another parent while pinned. Changing the parent hides a
        // widget, hence the show below.
        tier1_->setParent(this);
        col_->addWidget(tier1_);
        tier1_->show();
    }
    col_->addStretch(1);
    // Sent last, once the layout is complete, and only on a real change; a first arrangement
    // without pinning sends nothing.
    if (wasPinned != pinned_) emit tier1PinChanged(pinned_);
}

// The closing stretch has no widget and is skipped by the cast. A pinned section 1 is not in the
// layout, so it is not listed.
QList<OrderTier*> OrderPanel::sections() const {
    QList<OrderTier*> out;
    for (int i = 0; i < col_->count(); ++i)
        if (auto* t = qobject_cast<OrderTier*>(col_->itemAt(i)->widget()); t && !t->isHidden()) out << t;
    return out;
}

}  // namespace vt
