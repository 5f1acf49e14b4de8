#pragma once
// Where the runner and the preferences plug-in keep their settings. Opened afresh
// for each use so one failed read or write never sticks to the next.

#include <QSettings>

#include <functional>
#include <memory>

namespace vt::runner {

using SettingsOpener = std::function<std::unique_ptr<QSettings>()>;

// No settings file of this app grows past this; one that did is damaged.
inline constexpr qint64 kMaxSettingsBytes = 1 << 20;

// The settings in `file`. A file over kMaxSettingsBytes is set aside as
// "<file>.damaged" before it is opened, so its parsing never holds anything up.
SettingsOpener settingsFile(QString file, QSettings::Format format = QSettings::IniFormat);

// The platform's native store for "Vantle"/"Vantle".
SettingsOpener nativeSettings();

}  // namespace vt::runner
