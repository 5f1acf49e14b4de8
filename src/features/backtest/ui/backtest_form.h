#pragma once
// The request form of the back-test page: mode, direction, sample and slots, the entry
// pattern, the exit rules and the first year. "开始回测" hands the request to the page.

#include "features/backtest/model/backtest_form_state.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace vt {

class SpecPctRow;
class VtButton;

class BacktestForm : public QWidget {
    Q_OBJECT
public:
    using RunFn = std::function<void(json::Json request)>;

    BacktestForm(std::vector<TrainPattern> patterns, std::vector<TrainMode> modes, bool modesLoading, RunFn onRun,
                 std::optional<json::Json> last, std::optional<QString> initialPattern, QWidget* parent = nullptr);
    ~BacktestForm() override;

    // New catalogues (a reload): what was chosen stays while it is still offered.
    void setCatalogues(std::vector<TrainPattern> patterns, std::vector<TrainMode> modes, bool modesLoading);
    const BacktestFormState& state() const { return state_; }

private:
    void rebuild();
    void change(const std::function<void(BacktestFormState&)>& edit);
    QWidget* instrumentCard();
    QWidget* strategyCard();
    QWidget* windowCard();

    std::vector<TrainPattern> patterns_;
    std::vector<TrainMode> modes_;
    bool modesLoading_;
    RunFn onRun_;
    std::optional<json::Json> last_;
    std::optional<QString> initialPattern_;
    BacktestFormState state_;
    QVBoxLayout* col_;
    // The typed text of these stays while the rest of the form is built again.
    SpecPctRow* stop_ = nullptr;
    SpecPctRow* take_ = nullptr;
    bool rebuildQueued_ = false;
};

}  // namespace vt
