#pragma once
// The training screen's keys, heard before the focused control sees them, while a
// game is on screen and nothing covers the page.

#include "features/training/model/session_view.h"
#include "features/training/ui/training_hotkeys.h"
#include "state/state.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QKeyEvent;
class QWidget;

namespace vt {

class VtChartController;

class TrainingShortcuts : public QObject {
    Q_OBJECT
public:
    // page: the training page whose window the keys belong to.
    TrainingShortcuts(state::Scope& scope, std::shared_ptr<VtChartController> chart, QWidget* page);
    ~TrainingShortcuts() override;

    void setView(const SessionView& view, bool busy);

    // Whether the key was taken (then it goes no further).
    bool onKey(QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool run(VtHotkey key);
    HotkeyFacts facts() const;

    state::Scope& scope_;
    std::shared_ptr<VtChartController> chart_;
    QPointer<QWidget> page_;
    std::optional<HotkeyFacts> game_;  // the game's part of the facts, from the latest view
};

}  // namespace vt
