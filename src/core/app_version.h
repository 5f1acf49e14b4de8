#pragma once
// The version and build number this app was built as. Both come from the build.

#include <QString>

namespace vt {

#ifndef VT_VERSION
#error "the build sets VT_VERSION and VT_BUILD_NUMBER"
#endif

inline constexpr const char* kAppVersion = VT_VERSION;
inline constexpr int kAppBuild = VT_BUILD_NUMBER;

// "0.3.24+30": how every text shows the app's own version.
inline QString appVersionText() {
    return QString::fromLatin1(kAppVersion) + QLatin1Char('+') + QString::number(kAppBuild);
}

}  // namespace vt
