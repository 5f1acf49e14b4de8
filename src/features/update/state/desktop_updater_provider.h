#pragma once
// Where the self-updater reads its release index, and the self-updater itself when this
// platform can update itself.

#include "features/update/data/desktop_updater.h"
#include "state/state.h"

#include <QUrl>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace vt {

// The runner updates the app itself on Linux.
#if defined(Q_OS_LINUX)
inline constexpr bool isSelfUpdatablePlatform = true;
#else
inline constexpr bool isSelfUpdatablePlatform = false;
#endif

// The built-in release-index address (a build setting), or none when it is empty or
// does not parse.
extern const state::Provider<std::optional<QUrl>> updateArchiveUrlProvider;

// None when the platform cannot update itself or no index address is set.
extern const state::Provider<std::shared_ptr<DesktopUpdater>> desktopUpdaterProvider;

}  // namespace vt
