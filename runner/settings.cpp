#include "settings.h"

namespace vt::runner {

SettingsOpener nativeSettings() {
    return [] {
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantle"),
                                           QStringLiteral("Vantle"));
    };
}

}  // namespace vt::runner
