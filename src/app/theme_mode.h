#pragma once
// The theme mode and its stored form under "vt.theme_mode".

#include "design/palette.h"

#include <QString>

#include <optional>

namespace vt {

enum class VtThemeMode { system, light, dark };

// "dark" and "light" as written; anything else (also "system" or nothing) is system.
VtThemeMode vtThemeModeFromPref(const std::optional<QString>& stored);
QString vtThemeModePref(VtThemeMode mode);
// The brightness a mode shows, given the system's.
VtBrightness vtBrightnessFor(VtThemeMode mode, VtBrightness system);
// The desktop's own light or dark preference, read before our theme is applied.
VtBrightness vtSystemBrightness();

}  // namespace vt
