#pragma once
// The icon of an achievement by the name the server gives it.

#include <QString>

namespace vt {

// A glyph of the icon font; an unknown or empty name gives the outlined star.
char32_t achievementIcon(const QString& name);

}  // namespace vt
