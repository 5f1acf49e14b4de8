#pragma once
// Where the runner and the preferences plug-in keep their settings. Opened afresh
// for each use so one failed read or write never sticks to the next.

#include <QSettings>

#include <functional>
#include <memory>

namespace vt::runner {

using SettingsOpener = std::function<std::unique_ptr<QSettings>()>;

// The platform's native store for "Vantle"/"Vantle".
SettingsOpener nativeSettings();

}  // namespace vt::runner
