#pragma once

#include "core/platform/host_abi.h"
#include "settings.h"

#include <QMainWindow>

namespace vt::runner {

// The one window. It keeps the frame it starts with (the one saved at the last quit,
// or a default), holds the widget the app draws into, and owns the plug-in registry,
// filled before the app starts.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kDefaultSize{1280, 800};
    static constexpr QSize kMinimumSize{480, 600};

    explicit MainWindow(SettingsOpener settings, QWidget* parent = nullptr);
    ~MainWindow() override;

    // What the app entry gets: this window, its content widget and the registry.
    platform::Host& host() { return host_; }
    QWidget* content() const { return content_; }

    // Stores the frame for the next start.
    void saveFrame();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void restoreFrame();

    SettingsOpener settings_;
    QWidget* content_;
    platform::Registry registry_;
    platform::Host host_;
};

}  // namespace vt::runner
