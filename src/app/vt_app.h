#pragma once
// The app's root: theme and theme mode, text scale, window chrome and title, and
// the navigation shell showing the router's pages.

#include "app/theme_mode.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace vt {

class VtRouter;
class VtNavShell;

// The app's text scale for a system factor (none: 1) and a window width.
double vtAppTextScale(std::optional<double> systemScale, double width);

class VtApp : public QWidget {
    Q_OBJECT
public:
    explicit VtApp(VtRouter* router, QWidget* parent = nullptr);

    VtRouter* router() const { return router_; }
    VtNavShell* shell() const { return shell_; }

    void setThemeMode(VtThemeMode mode);
    VtThemeMode themeMode() const { return mode_; }
    // The brightness of the theme being shown.
    VtBrightness brightness() const;
    void setSystemTextScale(std::optional<double> scale);

    // The window chrome: told whenever the shown brightness differs from the one it was last told.
    void setBrightnessSink(std::function<void(VtBrightness)> sink);

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void applyTheme(bool animate);
    void pushBrightness();
    void applyTextScale();
    void updateTitle();

    VtRouter* router_;
    VtNavShell* shell_;
    VtThemeMode mode_ = VtThemeMode::system;
    VtBrightness system_;
    std::optional<double> systemScale_;
    std::optional<VtBrightness> pushed_;
    std::function<void(VtBrightness)> sink_;
};

}  // namespace vt
