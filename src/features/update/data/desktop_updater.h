#pragma once
// The app's side of the desktop self-updater, which lives in the runner behind the
// updater channel: its current state, the release it offers, and the three operations
// (check, download, restart into the update). The runner does the fetching, checking
// and installing; this follows it and tells listeners of every change.

#include "state/listenable.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vt {

enum class DesktopUpdatePhase {
    idle,
    checking,
    available,
    upToDate,
    downloading,
    readyToInstall,
    installing,
    failed,
    // Running from a build folder or another copy the updater did not install.
    freshInstallRequired,
};

struct DesktopUpdateStatus {
    DesktopUpdatePhase phase = DesktopUpdatePhase::idle;
    qint64 received = 0;  // while downloading
    qint64 total = 0;     // 0 or less: not known
    QString error;        // when failed, for the player
    std::optional<QString> version;  // the offered release, "0.3.25+31", once known
    qint64 seq = 0;       // the runner's change counter
    bool operator==(const DesktopUpdateStatus&) const = default;

    // The runner's answer; an unknown phase reads as failed.
    static DesktopUpdateStatus fromChannel(const QVariantMap& map);
};

enum class DesktopUpdateOutcome { available, upToDate, failed, freshInstallRequired };

class DesktopUpdater : public std::enable_shared_from_this<DesktopUpdater> {
public:
    explicit DesktopUpdater(QUrl index) : index_(std::move(index)) {}

    const QUrl& index() const { return index_; }
    const DesktopUpdateStatus& status() const { return status_.value(); }
    // Notifies on every change of status().
    Listenable& changes() { return status_; }

    // Reads the release index. Never throws: a failure is the failed outcome.
    QCoro::Task<DesktopUpdateOutcome> checkForUpdates();
    // Downloads and verifies the offered release; the status follows it.
    QCoro::Task<> downloadUpdate();
    // Installs the verified release beside this one, switches to it and restarts.
    QCoro::Task<> restartToUpdate();

    // Stops telling listeners; the runner finishes what it started.
    void close();

private:
    QCoro::Task<> run(QString method, QVariantMap args);
    QCoro::Task<> follow();
    void apply(const DesktopUpdateStatus& next);
    void fail(const QString& error);

    QUrl index_;
    ValueNotifier<DesktopUpdateStatus> status_;
    bool following_ = false;
    bool closed_ = false;
};

}  // namespace vt
