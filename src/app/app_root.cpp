#include "app/app_root.h"

#include "app/app_scope.h"
#include "app/router/router_provider.h"
#include "app/theme_mode.h"
#include "app/vt_app.h"
#include "core/platform/channels.h"
#include "core/platform/platform_adapter.h"
#include "services/storage_providers.h"
#include "design/async_view.h"
#include "design/notice.h"

#include <QVBoxLayout>

namespace vt {

const QString VtAppRoot::kSignInForThisRunOnly = QStringLiteral("登录没能存进钥匙串，只在本次运行有效");

VtAppRoot::VtAppRoot(std::shared_ptr<state::Scope> scope, QWidget* parent)
    : QWidget(parent), scope_(std::move(scope)), router_(scope_->read(routerProvider)) {
    setObjectName(QStringLiteral("vt-app-root"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // Pages and dialogs find the holders they show through their window.
    vtAttachScope(window(), scope_.get());
    app_ = new VtApp(router_.get(), this);
    l->addWidget(app_);
    app_->setThemeMode(scope_->read(themeModeProvider));
    themeMode_ = scope_->watch(themeModeProvider, [this](VtThemeMode mode) { app_->setThemeMode(mode); });
    // The window's own appearance follows the theme; it is cosmetic, so nobody waits.
    app_->setBrightnessSink([](VtBrightness b) {
        platformAdapter().setWindowBrightness(b == VtBrightness::dark ? platform::WindowBrightness::dark
                                                                       : platform::WindowBrightness::light);
    });
    VtAsyncView::setLoginHandler([](QWidget* from) {
        if (auto* router = VtRouter::of(from)) router->go(QStringLiteral("/login"));
    });
    tokens_ = scope_->read(tokenStoreProvider);
    tokens_->setOnWriteFailed([root = QPointer<VtAppRoot>(this)] {
        if (root) showVtNotice(root, kSignInForThisRunOnly);
    });
}

void VtAppRoot::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The window is known for sure once the root shows.
    vtAttachScope(window(), scope_.get());
}

VtAppRoot::~VtAppRoot() {
    tokens_->setOnWriteFailed({});
    // The pages go before the router that built them, and the holders last.
    themeMode_.reset();
    delete app_;
    vtAttachScope(window(), nullptr);
}

}  // namespace vt
