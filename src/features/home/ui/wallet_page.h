#pragma once
// The /wallet screen "我的爆竹": the balance, how 爆竹 are earned and the last entries of
// the ledger.

#include "state/state.h"

#include <QWidget>

namespace vt {

class VtAsyncView;
class VtBackButton;

class WalletPage : public QWidget {
    Q_OBJECT
public:
    // scope: the app's holders; found through the window when none is given.
    explicit WalletPage(state::Scope* scope = nullptr, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    void attach(state::Scope& scope);
    void refresh();

    state::Scope* scope_ = nullptr;
    VtBackButton* back_ = nullptr;
    VtAsyncView* view_ = nullptr;
    state::Watch watch_;
};

}  // namespace vt
