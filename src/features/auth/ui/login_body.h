#pragma once
// The QR login column shared by the login page and the login dialog: the card with
// its buttons (page only), the QR box with the phase's lines, the status line and the
// retry button. It shows the login flow's state and calls three of its operations.

#include "state/state.h"

#include <QWidget>

#include <optional>

class QBoxLayout;
class QLineEdit;
class QVBoxLayout;

namespace vt {

class VtButton;
class VtIcon;
class VtText;
struct WechatLoginState;

namespace detail {
class LoginQrSlot;
class LoginPanel;
}  // namespace detail

class LoginBody : public QWidget {
    Q_OBJECT
public:
    // `embedded`: inside the dialog (no card; an open button under the QR slot).
    // `from`: the page's "from" query, none in the dialog.
    LoginBody(bool embedded, std::optional<QString> from, QWidget* parent = nullptr);
    ~LoginBody() override;

    bool embedded() const { return embedded_; }
    // The card stands above the side column instead of beside it.
    bool stacked() const { return stacked_; }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QWidget* buildCard();
    QWidget* buildSide();
    void bind();
    void refresh();
    void render(const WechatLoginState& s);
    void relayout();
    void copyLink();
    state::Scope* scope() const;

    bool embedded_;
    std::optional<QString> from_;
    bool bound_ = false;
    bool stacked_ = false;
    bool laidOut_ = false;
    state::Watch watch_;

    QBoxLayout* columns_ = nullptr;
    QWidget* card_ = nullptr;
    QWidget* side_ = nullptr;
    detail::LoginQrSlot* slot_ = nullptr;
    VtText* readyLine_ = nullptr;
    VtButton* openButton_ = nullptr;
    VtText* successLine_ = nullptr;
    VtText* hintLine_ = nullptr;
    QWidget* linkRow_ = nullptr;
    QLineEdit* linkField_ = nullptr;
    VtText* statusLine_ = nullptr;
    VtButton* retryButton_ = nullptr;
};

// "登录即表示同意《用户协议》与《隐私政策》。…" (12 px, muted).
QWidget* makeLoginLegalNote();

}  // namespace vt
