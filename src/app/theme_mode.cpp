#include "app/theme_mode.h"

#include "core/error_text.h"
#include "services/storage_providers.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPalette>
#include <QStyleHints>

namespace vt {

VtThemeMode vtThemeModeFromPref(const std::optional<QString>& stored) {
    if (stored == QStringLiteral("dark")) return VtThemeMode::dark;
    if (stored == QStringLiteral("light")) return VtThemeMode::light;
    return VtThemeMode::system;
}

QString vtThemeModePref(VtThemeMode mode) {
    switch (mode) {
    case VtThemeMode::dark: return QStringLiteral("dark");
    case VtThemeMode::light: return QStringLiteral("light");
    case VtThemeMode::system: break;
    }
    return QStringLiteral("system");
}

VtBrightness vtBrightnessFor(VtThemeMode mode, VtBrightness system) {
    switch (mode) {
    case VtThemeMode::dark: return VtBrightness::dark;
    case VtThemeMode::light: return VtBrightness::light;
    case VtThemeMode::system: break;
    }
    return system;
}

VtBrightness vtSystemBrightness() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark) return VtBrightness::dark;
    if (QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Light) return VtBrightness::light;
#endif
    // Read once, before the app's own palette replaces the platform's.
    static const VtBrightness fromPalette = [] {
        const QColor window = QGuiApplication::palette().color(QPalette::Window);
        return window.lightness() < 128 ? VtBrightness::dark : VtBrightness::light;
    }();
    return fromPalette;
}

}  // namespace vt

namespace vt {

namespace {
Q_LOGGING_CATEGORY(lcTheme, "vt.theme")
}

VtThemeMode ThemeModeController::build(state::Ref& ref) {
    return vtThemeModeFromPref(ref.watch(prefsProvider)->getString(QString::fromLatin1(kThemeModeKey)));
}

QCoro::Task<> ThemeModeController::set(VtThemeMode mode) {
    if (mode == state()) co_return;
    const auto prefs = ref().read(prefsProvider);
    setState(mode);
    try {
        co_await prefs->setString(QString::fromLatin1(kThemeModeKey), vtThemeModePref(mode));
    } catch (const std::exception& e) {
        qCWarning(lcTheme).noquote() << "保存主题模式失败:" << errorText(e);
    }
}

}  // namespace vt
