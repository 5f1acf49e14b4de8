#pragma once

#include "core/platform/host_abi.h"
#include "settings.h"

#include <QString>

#include <memory>

class QLibrary;

namespace vt::runner {

// Creates the application and its main window, registers the plug-ins, loads the
// app library from beside the executable, starts it and runs the event loop.
int run(int argc, char** argv);

// The six platform plug-ins, in the order the app expects them. `window` is the one
// the window manager drives; `settings` backs the preferences.
void registerGeneratedPlugins(platform::Registry& registry, QWidget* window,
                              SettingsOpener settings = nativeSettings());

struct LoadedApp {
    std::unique_ptr<QLibrary> library;  // kept loaded for the whole run
    VtAppMainFn entry = nullptr;
    QString error;  // why loading failed; empty on success
    explicit operator bool() const { return entry != nullptr; }
    LoadedApp();
    LoadedApp(LoadedApp&&) noexcept;
    ~LoadedApp();
};

// Loads the app library from `dir` and resolves its entry.
LoadedApp loadAppLibrary(const QString& dir);

}  // namespace vt::runner
