/*
 * Turns key presses in the training page's window into game actions before the focused widget gets
 * them. An application-wide event filter hands presses to onKey(), which lets them pass if the key
 * is no hotkey, the user is typing or something covers the page. run() then gathers live facts,
 * lets decideHotkey() choose an effect and carries it out through the scope's notifiers or the
 * chart. A true result swallows the key. Until setView() has been called once, no key acts.
 */
#include "features/training/ui/parts/training_shortcuts.h"

#include "app/router/router.h"
#include "design/modal.h"
#include "features/training/state/playback.h"
#include "features/training/state/session_controller.h"
#include "features/training/state/training_holders.h"
#include "kline/chart/chart_controller.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace vt {

namespace {

// A read-only field does not count, so the hotkeys keep working while it has the focus.
bool isEditable(const QWidget* w) {
    if (!w) return false;
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return !e->isReadOnly();
    if (auto* e = qobject_cast<const QTextEdit*>(w)) return !e->isReadOnly();
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w)) return !e->isReadOnly();
    if (auto* e = qobject_cast<const QAbstractSpinBox*>(w)) return !e->isReadOnly();
    return false;
}

QCoro::Task<> stepBy(state::Scope* scope, int n) { co_await scope->notifier(sessionControllerProvider).step(n); }

QCoro::Task<> orderBy(state::Scope* scope, TradeSide side, double pct) {
    co_await scope->notifier(sessionControllerProvider).order(pct, side);
}

}  // namespace

TrainingShortcuts::TrainingShortcuts(state::Scope& scope, std::shared_ptr<VtChartController> chart, QWidget* page)
    : QObject(page), scope_(scope), chart_(std::move(chart)), page_(page) {
    qApp->installEventFilter(this);
}

TrainingShortcuts::~TrainingShortcuts() { qApp->removeEventFilter(this); }

namespace {

// Fills only the game's part; the chart's fields keep their defaults until facts() reads them.
HotkeyFacts gameFacts(const SessionView& view, bool busy) {
    HotkeyFacts f;
    f.busy = busy;
    f.finished = view.isFinished();
    f.cursor = view.cursor;
    f.totalBars = view.totalBars;
    f.qty = view.qty;
    f.sellable = view.sellable;
    f.allowShort = view.allowShort;
    return f;
}

}  // namespace

void TrainingShortcuts::setView(const SessionView& view, bool busy) { game_ = gameFacts(view, busy); }

bool TrainingShortcuts::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !page_) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // The filter sees a key first for the QWindow and then for the widget. The cast passes over
    // the first, so one press is judged at the widget.
    if (!w || w->window() != page_->window()) return false;
    return onKey(static_cast<QKeyEvent*>(event));
}

bool TrainingShortcuts::onKey(QKeyEvent* e) {
    // Holding a key acts once, as repeats pass through unused. The type is checked again because
    // onKey() can also be called directly.
    if (e->type() != QEvent::KeyPress || e->isAutoRepeat()) return false;
    const auto key = hotkeyForKey(e->key(), e->modifiers());
    if (!key) return false;
    if (isEditable(QApplication::focusWidget())) return false;
    // Anything over the page (a sheet, a dialog, the key list) takes the keys itself.
    if (auto* router = VtRouter::of(page_)) {
        if (!router->isTopRoute(page_)) return false;
    } else if (auto* modals = VtModalStack::find(page_); modals && modals->top()) {
        return false;
    }
    return run(*key);
}

HotkeyFacts TrainingShortcuts::facts() const {
    // The controller's state as it is now: the page hears of a change only on the next
    // turn, and a key judged by what it heard last could be dropped or sent for nothing.
    HotkeyFacts f = *game_;
    // game_ must be set by now, as run() makes sure. Its facts serve only when the controller
    // holds no view.
    const SessionUiState& now = scope_.notifier(sessionControllerProvider).state();
    if (now.view) f = gameFacts(*now.view, now.busy);
    f.rows = chart_->revealedRows();
    f.drillRow = chart_->drillRow();
    f.intradayAtDrillRow = f.drillRow && chart_->hasIntradayAt(*f.drillRow);
    return f;
}

bool TrainingShortcuts::run(VtHotkey key) {
    if (!game_) return false;
    const HotkeyDecision d = decideHotkey(key, facts());
    if (!d.handled) return false;
    auto& playback = scope_.notifier(playbackProvider);
    // Comes before the effect, so that a step or an order does not compete with a running
    // playback.
    if (d.stopPlaybackFirst) playback.stop();
    state::Scope* scope = &scope_;
    switch (d.effect) {
    case HotkeyEffect::none: break;
    case HotkeyEffect::step: stepBy(scope, d.steps); break;
    case HotkeyEffect::order: orderBy(scope, d.side, scope_.read(orderPctProvider)); break;
    case HotkeyEffect::togglePlayback:
        if (playback.state().playing) {
            playback.stop();
        } else {
            // Captures the scope and not this, so playback does not depend on the shortcuts living
            // on; the scope has to outlive it.
            playback.start([scope] { return stepBy(scope, 1); });
        }
        break;
    case HotkeyEffect::setPct: scope_.notifier(orderPctProvider).set(d.pct); break;
    case HotkeyEffect::requestIntraday: scope_.notifier(intradayRequestProvider).set(d.row); break;
    case HotkeyEffect::selectBar: chart_->selectBar(d.row); break;
    }
    // Also true for the effect none: a handled key with nothing to do is still kept from the
    // focused control.
    return true;
}

}  // namespace vt
