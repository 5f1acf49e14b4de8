#pragma once
// "/backtest": the request form, the running job's progress, a stalled job's retry, and
// the finished report under its save bar. The followed job's id lives in the location
// (`job`), so the page finds its job again after a login or when opened anew.

#include "features/backtest/state/backtest_controller.h"
#include "state/state.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace vt {

class BacktestForm;
class VtAppBar;
class VtButton;

// Above a finished report: keep it in the account, open it once kept, or log in.
class BacktestSaveBar : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onSave;
        std::function<void(const QString& savedRunId)> onOpen;
        std::function<void()> onLogin;
    };
    BacktestSaveBar(SaveRunStatus status, std::optional<QString> savedRunId, std::optional<QString> error, bool needsLogin,
                    Actions actions, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

class BacktestPage : public QWidget {
    Q_OBJECT
public:
    BacktestPage(std::optional<QString> pattern, std::optional<QString> job, state::Scope* scope = nullptr,
                 QWidget* parent = nullptr);
    ~BacktestPage() override;

    const std::optional<QString>& pattern() const { return pattern_; }
    const std::optional<QString>& job() const { return job_; }
    // The location changed under the page (it wrote its own job id, or a link came).
    void setLocationArgs(std::optional<QString> pattern, std::optional<QString> job);

protected:
    void showEvent(QShowEvent* e) override;

private:
    enum class View { none, spinner, failure, stalled, progress, content };

    void attach(state::Scope& scope);
    void refresh();
    void resumeFromLocation();
    void writeJobToLocation();
    void show(View view, QWidget* w);
    QWidget* contentView(const BacktestUiState& s);
    QWidget* progressView(const BacktestUiState& s);
    QWidget* stalledView(const BacktestUiState& s);
    BacktestController* controller();

    std::optional<QString> pattern_;
    std::optional<QString> job_;
    state::Scope* scope_ = nullptr;
    VtAppBar* bar_;
    VtButton* tweak_;
    QVBoxLayout* body_;
    QWidget* current_ = nullptr;
    View view_ = View::none;
    BacktestForm* form_ = nullptr;
    std::optional<QString> followed_;  // the job id last written to the location
    bool resumeQueued_ = false;
    const void* shownResult_ = nullptr;
    BacktestUiState shownState_;
    state::Watch controller_;
    state::Watch patterns_;
    state::Watch modes_;
};

}  // namespace vt
