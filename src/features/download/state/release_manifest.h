#pragma once
// The release manifest as the download page shows it: fetched while the page watches it.

#include "features/update/model/app_release.h"
#include "state/state.h"

namespace vt {

extern const state::AsyncProvider<AppRelease> releaseManifestProvider;

}  // namespace vt
