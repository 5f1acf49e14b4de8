/*
 * Runs the edit sheet for one strategy with a callback that sends the draft, and offers the
 * navigation and notice helpers used around it.
 */
#include "features/strategy/ui/strategy_edit.h"

#include "app/app_scope.h"
#include "app/router/locations.h"
#include "app/router/router.h"
#include "design/notice.h"
#include "features/strategy/ui/strategy_spec_sheet.h"

namespace vt {

namespace {

// A coroutine with its arguments by value, so they stay in its frame until the save ends. A
// coroutine lambda would keep its captures in the closure, which could be gone by then.
QCoro::Task<bool> sendChange(state::Scope* scope, QString id, StrategyErrorFn onError, StrategyDraft draft) {
    co_return co_await saveStrategyChange(*scope, std::move(id), std::move(draft), std::move(onError));
}

}  // namespace

QCoro::Task<bool> editStrategy(QWidget* context, TrainStrategy strategy, StrategyErrorFn onError) {
    state::Scope* scope = vtScopeOf(context);
    if (!scope) co_return false;
    const QString id = strategy.id;
    StrategySaveFn save = [scope, id, onError](StrategyDraft draft) { return sendChange(scope, id, onError, std::move(draft)); };
    // Built before the wait: a converted temporary inside co_await is freed twice by this compiler.
    std::optional<TrainStrategy> editing = std::move(strategy);
    std::optional<TrainStrategy> tmpl;
    const auto saved = co_await showStrategySpecSheet(context, std::move(editing), std::move(tmpl), std::move(save));
    // A sheet closed without a result gives false, the same as having no scope.
    co_return saved.has_value();
}

void openStrategyDetail(QWidget* context, const QString& id) {
    if (VtRouter* router = VtRouter::of(context)) router->go(strategyDetailLocation(id));
}

void strategySay(QWidget* context, const QString& message) {
    clearVtNotices(context);
    showVtNotice(context, message, kStrategyNoticeMs);
}

}  // namespace vt
