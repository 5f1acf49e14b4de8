#pragma once
// The app inside the runner's window, built from the app-wide scope: its router, its
// theme mode and the window chrome that keeps the window's appearance in step.

#include "state/state.h"

#include <QWidget>

#include <memory>

namespace vt {

class TokenStore;
class VtApp;
class VtRouter;

class VtAppRoot : public QWidget {
    Q_OBJECT
public:
    // The root keeps the scope, which outlives every widget of the app.
    VtAppRoot(std::shared_ptr<state::Scope> scope, QWidget* parent = nullptr);
    ~VtAppRoot() override;
    VtApp* app() const { return app_; }

    // Told once when the keychain refused the login.
    static const QString kSignInForThisRunOnly;

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::shared_ptr<state::Scope> scope_;
    std::shared_ptr<VtRouter> router_;
    std::shared_ptr<TokenStore> tokens_;
    VtApp* app_;
    state::Watch themeMode_;
};

}  // namespace vt
