/*
 * Answers the user's request for an update check through one of two routes. If
 * desktopUpdaterProvider yields an updater, that one checks and its own dialog takes over;
 * otherwise the update controller reads the manifest and UpdateDialog shows the offer. Both routes
 * report a failure and an up-to-date app with the same two notices. Each looks again whether the
 * widget still exists after its check, before showing anything.
 */
#include "features/update/ui/check_for_updates.h"

#include "app/app_scope.h"
#include "core/app_version.h"
#include "design/notice.h"
#include "features/update/state/desktop_updater_provider.h"
#include "features/update/state/update_controller.h"
#include "features/update/ui/desktop_update_dialog.h"
#include "features/update/ui/update_dialog.h"

#include <QPointer>

namespace vt {

namespace {

QCoro::Task<> checkThroughManifest(QPointer<QWidget> context, state::Scope* scope) {
    const UpdateState result = co_await scope->notifier(updateControllerProvider).checkManually();
    // The pointer turns null if the widget was destroyed during the check.
    if (!context) co_return;
    if (const auto* available = std::get_if<UpdateAvailable>(&result)) {
        co_await showUpdateDialog(context, *available);
    } else if (const auto* idle = std::get_if<UpdateIdle>(&result); idle && idle->failed) {
        showVtNotice(context, QString::fromUtf8(kUpdateCheckFailedText));
    } else {
        showVtNotice(context, upToDateText());
    }
}

}  // namespace

QString upToDateText() { return QStringLiteral("已经是最新版本（%1）").arg(appVersionText()); }

QCoro::Task<> checkForUpdatesInteractive(QWidget* context) {
    // Taken before the first await, while the widget is known to exist; after an await only the
    // guard may be used.
    const QPointer<QWidget> guard(context);
    state::Scope* scope = vtScopeOf(context);
    if (!scope) co_return;
    // The local reference keeps the updater alive across the await, and the dialog then gets a
    // share of it.
    const auto updater = scope->read(desktopUpdaterProvider);
    if (!updater) {
        co_await checkThroughManifest(guard, scope);
        co_return;
    }
    const DesktopUpdateOutcome outcome = co_await updater->checkForUpdates();
    if (!guard) co_return;
    if (outcome == DesktopUpdateOutcome::available) {
        co_await showDesktopUpdateDialog(guard, updater);
    } else if (outcome == DesktopUpdateOutcome::failed) {
        // A check that could not be made is not news that nothing is new.
        showVtNotice(guard, QString::fromUtf8(kUpdateCheckFailedText));
    } else {
        showVtNotice(guard, upToDateText());
    }
}

}  // namespace vt
