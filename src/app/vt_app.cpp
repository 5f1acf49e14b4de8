#include "app/vt_app.h"

#include "app/nav_shell.h"
#include "app/router/router.h"
#include "app/router/routes.h"
#include "design/cross_fade.h"
#include "design/modal.h"
#include "design/theme.h"

#include <QLocale>
#include <QPixmap>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

double vtAppTextScale(std::optional<double> systemScale, double width) {
    const double s = std::clamp(systemScale.value_or(1.0), 0.9, 1.3);
    double k = 1;
    if (width >= 2560) {
        k = 1.22;
    } else if (width > 1440) {
        const double t = (width - 1440) / 1120;
        k = 1 + 0.22 * t * t * (3 - 2 * t);
    }
    return std::clamp(s * k, 0.9, 1.5);
}

VtApp::VtApp(VtRouter* router, QWidget* parent) : QWidget(parent), router_(router), system_(vtSystemBrightness()) {
    setObjectName(QStringLiteral("vt-app"));
    // The app's texts are its own Chinese; the toolkit's own wording and formats stay US English.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    shell_ = new VtNavShell(router_, this);
    l->addWidget(shell_);
    connect(router_, &VtRouter::changed, this, &VtApp::updateTitle);
    router_->attachTo(window());
    applyTheme(false);
    applyTextScale();
    updateTitle();
}

VtBrightness VtApp::brightness() const { return vtBrightnessFor(mode_, system_); }

void VtApp::setThemeMode(VtThemeMode mode) {
    if (mode == mode_) return;
    const VtBrightness before = brightness();
    mode_ = mode;
    if (brightness() != before) applyTheme(true);
}

void VtApp::applyTheme(bool animate) {
    const QPixmap before = animate && vtAnimationsEnabled() && isVisible() ? grab() : QPixmap();
    VtThemeHost::instance().install(brightness() == VtBrightness::dark ? VtThemeBuilder::dark() : VtThemeBuilder::light());
    vtCrossFade(this, before, 200);
    pushBrightness();
}

void VtApp::pushBrightness() {
    const VtBrightness b = brightness();
    if (pushed_ == b) return;
    pushed_ = b;
    if (sink_) sink_(b);
}

void VtApp::setBrightnessSink(std::function<void(VtBrightness)> sink) {
    sink_ = std::move(sink);
    pushed_.reset();
    pushBrightness();
}

void VtApp::setSystemTextScale(std::optional<double> scale) {
    systemScale_ = scale;
    applyTextScale();
}

void VtApp::applyTextScale() { VtThemeHost::instance().setTextScale(vtAppTextScale(systemScale_, window()->width())); }

void VtApp::updateTitle() { window()->setWindowTitle(vtPageTitle(router_->location())); }

void VtApp::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    applyTextScale();
}

void VtApp::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The window the app lives in is known for sure once it shows.
    router_->attachTo(window());
    updateTitle();
}

}  // namespace vt
