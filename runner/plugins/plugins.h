#pragma once
// The six platform plug-ins, one channel each.

#include "core/platform/host_abi.h"
#include "settings.h"

#include <memory>

namespace vt::runner {

struct UpdaterConfig;

// "vt/updater": the desktop self-updater, for this build or for the given settings.
std::unique_ptr<platform::Channel> makeUpdaterPlugin();
std::unique_ptr<platform::Channel> makeUpdaterPlugin(UpdaterConfig config);
// "vt/secure_store" over the system keychain; never falls back to a plain file.
std::unique_ptr<platform::Channel> makeSecureStorePlugin(QString service = QStringLiteral("Vantle"));
// "vt/screen": the primary display.
std::unique_ptr<platform::Channel> makeScreenPlugin();
// "vt/prefs" over the settings `open` gives.
std::unique_ptr<platform::Channel> makePrefsPlugin(SettingsOpener open);
// "vt/url_launcher": https, http and mailto only.
std::unique_ptr<platform::Channel> makeUrlLauncherPlugin();
// "vt/window_manager" for `window`, which may go away before the plug-in does.
std::unique_ptr<platform::Channel> makeWindowManagerPlugin(QWidget* window);

}  // namespace vt::runner
