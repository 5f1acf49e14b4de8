/*
 * Creates the self-updater from an index address fixed at build time. It hands out null when the
 * platform or the address rules it out, and checkForUpdatesInteractive then turns to the release
 * manifest.
 */
#include "features/update/state/desktop_updater_provider.h"

#include "features/update/state/update_controller.h"

namespace vt {

const state::Provider<std::optional<QUrl>> updateArchiveUrlProvider =
    state::Provider<std::optional<QUrl>>::make([](state::Ref&) {
        return updateArchiveUrlFrom(QStringLiteral(VT_UPDATE_INDEX_URL));
    });

const state::Provider<std::shared_ptr<DesktopUpdater>> desktopUpdaterProvider =
    state::Provider<std::shared_ptr<DesktopUpdater>>::make([](state::Ref& ref) -> std::shared_ptr<DesktopUpdater> {
        if (!isSelfUpdatablePlatform) return nullptr;
        const auto index = ref.watch(updateArchiveUrlProvider);
        if (!index) return nullptr;
        auto updater = std::make_shared<DesktopUpdater>(*index);
        // The callback holds its own reference, so the updater still exists when close() is called
        // on it.
        ref.onDispose([updater] { updater->close(); });
        return updater;
    });

}  // namespace vt
