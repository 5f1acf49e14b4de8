/*
 * Runs the manifest check and publishes its progress as one state. The start check and the manual
 * check both end in check(), which sets UpdateChecking, awaits the manifest and lets updateOffer
 * choose between UpdateAvailable and UpdateIdle. The time of the last check and the skipped
 * release are kept in preferences, where later checks find them.
 */
#include "features/update/state/update_controller.h"

#include "core/app_version.h"
#include "core/error_text.h"
#include "core/platform/platform_adapter.h"
#include "services/storage_providers.h"
#include "core/time/clock.h"
#include "features/update/data/release_repository.h"

#include <QLoggingCategory>

namespace vt {

namespace {

Q_LOGGING_CATEGORY(lcUpdate, "vt.update")

QString releaseKey(const AppRelease& release) {
    // Version 1.2.0 with build 5 gives "1.2.0+5". The build is part of the key, so skipping one
    // build does not hide a later build of the same version.
    return release.version + QLatin1Char('+') + QString::number(release.build);
}

// Preference writes of the check happen in the background; a failed one only costs an
// extra check later.
QCoro::Task<> storeQuietly(std::shared_ptr<Prefs> prefs, QString key, QVariant value) {
    // The parameters are taken by value because check() does not await this task, which may go on
    // after the caller's locals are gone.
    try {
        if (value.typeId() == QMetaType::QString) co_await prefs->setString(key, value.toString());
        else co_await prefs->setInt(key, value.toLongLong());
    } catch (const std::exception& e) {
        qCWarning(lcUpdate) << "保存更新检查记录失败:" << e.what();
    }
}

}  // namespace

std::optional<UpdateAvailable> updateOffer(const AppRelease& release, const QString& platformId, bool manual,
                                           const std::optional<QString>& skipped) {
    const QString current = QString::fromLatin1(kAppVersion);
    // This test comes first, so an app that is level with the release gets no offer, whatever
    // minSupported says. With equal versions a higher release build is enough for an offer.
    if (compareVersion(current, release.version, kAppBuild, release.build) >= 0) return std::nullopt;
    // Offered without an entry for this platform too: the dialog then says only that it exists.
    const auto platform = release.forPlatform(platformId);
    // No builds are passed, so both count as 0 and a build number alone never forces an update.
    const bool forced = compareVersion(current, release.minSupported) < 0;
    // A skip silences only the start check, and only while the app is not below the lowest
    // supported version.
    if (!manual && !forced && skipped && *skipped == releaseKey(release)) return std::nullopt;
    return UpdateAvailable{release, platform, forced};
}

std::optional<QUrl> updateArchiveUrlFrom(const QString& configured) {
    const QString trimmed = configured.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

QCoro::Task<> UpdateController::checkOnStart() {
    std::shared_ptr<Prefs> prefs;
    try {
        prefs = ref().read(prefsProvider);
    } catch (const std::exception& e) {
        qCWarning(lcUpdate) << "没有偏好设置，不检查更新:" << e.what();
        co_return;
    }
    // A missing time counts as 0, which lies far enough back for a first check. Five hours after a
    // check the difference is 18,000,000 ms, below the limit of 21,600,000, so nothing runs.
    const qint64 last = prefs->getInt(QString::fromLatin1(kUpdateLastCheckKey)).value_or(0);
    if (appClock().nowMs() - last < kUpdateCheckIntervalMs) co_return;
    co_await check(false);
}

QCoro::Task<UpdateState> UpdateController::checkManually() { return check(true); }

QCoro::Task<UpdateState> UpdateController::check(bool manual) {
    // This copy lives in the coroutine, so alive() can be asked after the await without touching a
    // controller that may be gone.
    const state::Ref ref = this->ref();
    setState(UpdateChecking{});
    std::shared_ptr<Prefs> prefs;
    AppRelease release;
    try {
        prefs = ref.read(prefsProvider);
        const auto repository = ref.read(releaseRepositoryProvider);
        release = co_await repository->release();
    } catch (const std::exception& e) {
        qCWarning(lcUpdate).noquote() << "读取发布清单失败:" << errorText(e);
        // Once the ref is dead, neither setState() nor state() may be used, so the result is built
        // by hand.
        if (!ref.alive()) co_return UpdateIdle{manual, true};
        setState(UpdateIdle{manual, true});
        co_return state();
    }
    if (!ref.alive()) co_return UpdateIdle{manual, true};
    // Reached only after the manifest was read, so a failed check does not put off the next one.
    // The write is not awaited and holds up no offer.
    storeQuietly(prefs, QString::fromLatin1(kUpdateLastCheckKey), QVariant(appClock().nowMs()));
    const auto skipped = prefs->getString(QString::fromLatin1(kUpdateSkippedKey));
    if (auto offer = updateOffer(release, platformAdapter().platform(), manual, skipped)) {
        setState(std::move(*offer));
    } else {
        setState(UpdateIdle{true, false});
    }
    co_return state();
}

QCoro::Task<> UpdateController::skip(AppRelease release) {
    const state::Ref ref = this->ref();
    // The state changes before the preferences are touched, so the offer closes even if they
    // cannot be read; then only the memory of the skip is lost.
    setState(UpdateIdle{true, false});
    std::shared_ptr<Prefs> prefs;
    try {
        prefs = ref.read(prefsProvider);
    } catch (const std::exception&) {
        co_return;
    }
    co_await storeQuietly(prefs, QString::fromLatin1(kUpdateSkippedKey), QVariant(releaseKey(release)));
}

void UpdateController::dismiss() { setState(UpdateIdle{true, false}); }

}  // namespace vt
