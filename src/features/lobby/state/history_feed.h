#pragma once
// The history screen's list and what the player does to its games. The list is the
// screen's own: it lives as long as the screen and loads pages from the repository read
// at the moment of each call.

#include "features/lobby/model/history_list.h"
#include "state/state.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vt {

// Archive, restore and delete. Each bumps the games' revision once the server agreed,
// so every holder that shows games (the resume strip, the active game, recent games,
// streak, achievements, profile, tier) reloads. Failures reach the caller.
class HistoryActions {
public:
    explicit HistoryActions(state::Ref ref) : ref_(std::move(ref)) {}
    // Both give the games' revision after the bump.
    QCoro::Task<int> setArchived(QString sessionId, bool archived) const;
    QCoro::Task<int> remove(QString sessionId) const;
    bool operator==(const HistoryActions&) const { return true; }

private:
    state::Ref ref_;
};

extern const state::Provider<HistoryActions> historyActionsProvider;

class HistoryFeedController {
public:
    // The list loads its first page again when the games' revision moves or the
    // repository is replaced; `onChange` runs after every change of the list.
    HistoryFeedController(state::Scope& scope, std::function<void()> onChange);
    ~HistoryFeedController();
    HistoryFeedController(const HistoryFeedController&) = delete;
    HistoryFeedController& operator=(const HistoryFeedController&) = delete;

    const HistoryList& list() const;

    // Both complete when their reply has been applied or dropped; never throw.
    QCoro::Task<> loadFirst();
    QCoro::Task<> loadMore();

    // Each changes the criteria and loads the first page.
    QCoro::Task<> setFilter(QString filter);
    QCoro::Task<> setMode(std::optional<QString> mode);
    QCoro::Task<> toggleManaging();
    // Shows or folds the untouched games; nothing is loaded.
    void toggleUntouched();

    // The server call only; the caller reloads. Failures reach the caller.
    QCoro::Task<> setArchived(QString sessionId, bool archived);
    QCoro::Task<> remove(QString sessionId);

    struct Inner;

private:
    std::shared_ptr<Inner> inner_;
    state::Watch revision_;
    state::Watch repository_;
};

}  // namespace vt
