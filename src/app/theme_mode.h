#pragma once
// The theme mode and its stored form under "vt.theme_mode".

#include "design/palette.h"
#include "state/state.h"

#include <QString>
#include <qcoro/qcorotask.h>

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

inline constexpr const char* kThemeModeKey = "vt.theme_mode";

// The theme mode, from the preference at start and changed only by set().
class ThemeModeController final : public state::Notifier<VtThemeMode> {
public:
    VtThemeMode build(state::Ref& ref) override;
    // Takes effect at once; the preference follows, and a failed write keeps the
    // mode for this run.
    QCoro::Task<> set(VtThemeMode mode);
};

inline const auto themeModeProvider = state::NotifierProvider<ThemeModeController>::make();

}  // namespace vt
