#pragma once
// "/backtest/runs": the player's saved back-test reports, page by page, each with its
// delete button; and "/backtest/runs/:id": one saved report under a short header.

#include "features/backtest/model/saved_runs.h"
#include "state/state.h"

#include <QWidget>

namespace vt {

class VtAppBar;
class VtAsyncView;

class SavedRunsPage : public QWidget {
    Q_OBJECT
public:
    explicit SavedRunsPage(state::Scope* scope = nullptr, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void attach(state::Scope& scope);
    void refresh();
    QCoro::Task<> confirmDelete(SavedBacktestRunSummary summary);

    state::Scope* scope_ = nullptr;
    VtAppBar* bar_;
    VtAsyncView* async_ = nullptr;
    state::Watch list_;
};

class SavedRunDetailPage : public QWidget {
    Q_OBJECT
public:
    explicit SavedRunDetailPage(QString id, state::Scope* scope = nullptr, QWidget* parent = nullptr);
    const QString& id() const { return id_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void attach(state::Scope& scope);
    void refresh();

    QString id_;
    state::Scope* scope_ = nullptr;
    VtAppBar* bar_;
    QWidget* body_;
    QWidget* current_ = nullptr;
    int shown_ = -1;  // 0 spinner, 1 report, 2 missing, 3 failure
    state::Watch detail_;
};

// The body of a loaded saved report: its header, the report view, the way back.
class SavedRunDetailBody : public QWidget {
    Q_OBJECT
public:
    explicit SavedRunDetailBody(const SavedBacktestRunDetail& detail, QWidget* parent = nullptr);
};

}  // namespace vt
