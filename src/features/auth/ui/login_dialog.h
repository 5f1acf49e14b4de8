#pragma once
// The QR login in a dialog over the current page, and its re-opening for a login that
// was parked in the preferences.

#include "features/auth/api.h"
#include "state/state.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

namespace vt {

class LoginBody;
class VtModalRoute;

class LoginDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 380;
    static constexpr int kMaxHeight = 560;

    explicit LoginDialog(QWidget* parent = nullptr);
    ~LoginDialog() override;

    LoginBody* body() const { return body_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void dismiss();

    QWidget* inner_;
    LoginBody* body_;
    state::Watch auth_;
};

}  // namespace vt
