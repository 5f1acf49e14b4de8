#pragma once
// The "指定" entry beside the mode heading and its dialog "指定训练": a ready mode and
// the filters a game is drawn with.

#include "features/lobby/model/custom_train.h"
#include "state/state.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace vt {

class VtButton;

// The dialog's body: rebuilt in place from the model on every choice.
class CustomTrainBody : public QWidget {
    Q_OBJECT
public:
    explicit CustomTrainBody(std::shared_ptr<CustomTrain> model, QWidget* parent = nullptr);
    // Shows the model's current state; the start button, when given, follows it too.
    void sync();
    void setStartButton(VtButton* start) { start_ = start; sync(); }

private:
    struct Parts;
    std::shared_ptr<CustomTrain> model_;
    std::shared_ptr<Parts> parts_;
    VtButton* start_ = nullptr;
};

// Opens the dialog over the modes; none when it is cancelled or dismissed.
QCoro::Task<std::optional<CustomTrainResult>> showCustomTrainSheet(QWidget* context, std::vector<TrainMode> modes);

// The text button "指定", disabled while no mode list is known.
class CustomEntry : public QWidget {
    Q_OBJECT
public:
    explicit CustomEntry(state::Scope& scope, QWidget* parent = nullptr);
    VtButton* button() const { return button_; }

private:
    void refresh();
    state::Scope& scope_;
    VtButton* button_;
    state::Watch watch_;
};

}  // namespace vt
