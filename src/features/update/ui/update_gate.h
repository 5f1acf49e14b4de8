#pragma once
// Runs the throttled update check when the page it is attached to (the home page) is
// first shown, and offers the first update any check finds, once in its lifetime.

#include "features/update/state/update_controller.h"
#include "state/state.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace vt {

class UpdateGate : public QObject {
    Q_OBJECT
public:
    // Attaches a gate to `page`; it lives as long as the page and leaves it unchanged.
    static UpdateGate* attach(QWidget* page);

    bool shown() const { return shown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit UpdateGate(QWidget* page);
    void start();
    void offer();

    QPointer<QWidget> page_;
    bool started_ = false;
    bool shown_ = false;
    std::optional<UpdateAvailable> offered_;
    state::Watch watch_;
};

}  // namespace vt
