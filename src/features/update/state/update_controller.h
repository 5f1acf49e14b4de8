#pragma once
// The update check: reads the release manifest, decides whether an update is offered,
// forced, skipped or not needed, and remembers when it last checked and which release
// the player skipped.

#include "features/update/model/app_release.h"
#include "state/state.h"

#include <QUrl>
#include <qcoro/qcorotask.h>

#include <optional>
#include <variant>

namespace vt {

// checked: a check ended without an offer, a manual check failed, or an offer was
// closed. failed: the last check could not read the manifest.
struct UpdateIdle {
    bool checked = false;
    bool failed = false;
    bool operator==(const UpdateIdle&) const = default;
};

struct UpdateChecking {
    bool operator==(const UpdateChecking&) const = default;
};

struct UpdateAvailable {
    AppRelease release;
    std::optional<PlatformRelease> platform;  // this platform's entry
    bool forced = false;                      // this version is below the lowest supported one
    bool operator==(const UpdateAvailable&) const = default;
};

using UpdateState = std::variant<UpdateIdle, UpdateChecking, UpdateAvailable>;

inline constexpr const char* kUpdateLastCheckKey = "vt.update_last_check";
inline constexpr const char* kUpdateSkippedKey = "vt.update_skipped";
// The check on start runs at most this often.
inline constexpr qint64 kUpdateCheckIntervalMs = 6LL * 60 * 60 * 1000;

class UpdateController final : public state::Notifier<UpdateState> {
public:
    UpdateState build(state::Ref&) override { return UpdateIdle{}; }

    // Checks unless the last check that read the manifest was less than 6 hours ago.
    QCoro::Task<> checkOnStart();
    // Checks now; a skipped release is offered too. The result is the state reached.
    QCoro::Task<UpdateState> checkManually();
    // Closes the offer and keeps the check on start from offering this release again.
    QCoro::Task<> skip(AppRelease release);
    // Closes the offer for now.
    void dismiss();

private:
    QCoro::Task<UpdateState> check(bool manual);
};

// Kept for the whole run.
inline const auto updateControllerProvider = state::NotifierProvider<UpdateController>::make();

// What the check decides for a manifest it read: the offer, or none. A release newer than
// this app is offered, with `platformId`'s entry when the manifest has one.
std::optional<UpdateAvailable> updateOffer(const AppRelease& release, const QString& platformId, bool manual,
                                           const std::optional<QString>& skipped);

// The release-index address: trimmed; none when empty or when it does not parse.
std::optional<QUrl> updateArchiveUrlFrom(const QString& configured);

}  // namespace vt
