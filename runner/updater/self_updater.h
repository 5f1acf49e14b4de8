#pragma once
// The desktop self-updater: reads the release index and checks the release's signature,
// downloads the archive of a newer release into the install's staging folder with
// progress, checks its size, SHA-256 and signature, and on restart unpacks it into a
// fresh version folder, switches "current" to it, starts it and waits for it to confirm
// that it came up, going back to the running version when it does not. Nothing unchecked
// is unpacked or run, no version folder is ever written over, and a failure at any step
// leaves the running install as it was.

#include "updater/install_layout.h"
#include "updater/release_index.h"
#include "updater/tar_unpack.h"

#include <QObject>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace vt::runner {

struct UpdaterConfig {
    QString platform;    // the key of this build in the index
    QString version;     // of the running app
    int build = 0;
    QByteArray publicKey;  // Ed25519, 32 bytes
    QString appDir;        // the running executable's folder
    // Starts the program of the new version; false when it could not.
    std::function<bool(const QString& program, const QString& workingDir)> relaunch;
    // Whether the program last relaunched still runs (unset: taken to run), and a way to
    // stop it when it never confirms its start.
    std::function<bool()> relaunchedAlive;
    std::function<void()> stopRelaunched;
    std::function<void()> quit;  // ends this process once the new one runs
    qint64 maxIndexBytes = 1 << 20;
    std::chrono::milliseconds transferTimeout{30'000};
    // The whole download, however the bytes trickle in.
    std::chrono::milliseconds downloadDeadline{60LL * 60 * 1000};
    // How long a new version has to confirm its start, and how often that is looked at.
    std::chrono::milliseconds confirmTimeout{60'000};
    std::chrono::milliseconds confirmPoll{200};
    // Between the unpacker and the disk (tests put failures in).
    UnpackIo unpackIo;

    // This build: its platform, version and key, the folder it runs from, a detached
    // process for the new version and the application's quit.
    static UpdaterConfig builtIn();
};

class SelfUpdater : public QObject {
    Q_OBJECT
public:
    enum class Phase { idle, checking, available, upToDate, downloading, ready, installing, failed, freshInstall };

    explicit SelfUpdater(UpdaterConfig config, QObject* parent = nullptr);
    ~SelfUpdater() override;

    Phase phase() const { return phase_; }
    qint64 seq() const { return seq_; }
    // phase, received, total, error, version (the offered release) and seq.
    QVariantMap snapshot() const;

    // Each ends with the snapshot of the state it reached; none throws.
    QCoro::Task<QVariantMap> check(QUrl index);
    QCoro::Task<QVariantMap> download();
    QCoro::Task<QVariantMap> restart();
    // Stops a download under way; its half-done file is removed.
    void cancel();
    // The snapshot once seq() is above `after`.
    QCoro::Task<QVariantMap> stateAfter(qint64 after);

private:
    // Resumes every stateAfter() waiting, from the event loop.
    void changed();
    struct ChangeAwaiter {
        SelfUpdater* updater;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { updater->waiters_.push_back(h); }
        // Throws platform::ChannelError when the updater is going away.
        void await_resume() const;
    };
    void publish(Phase phase);
    void failWith(const QString& error);
    QCoro::Task<QByteArray> fetchSmall(QUrl url, qint64 limit);
    QCoro::Task<> fetchToFile(QUrl url, QString path, qint64 expected);
    // Unpacks and switches; the folder switched to and the one before, for a way back.
    std::pair<QString, QString> install(const InstallLayout& layout);
    QCoro::Task<bool> confirmed(InstallLayout layout, QString version);
    bool busy() const { return phase_ == Phase::checking || phase_ == Phase::downloading || phase_ == Phase::installing; }

    UpdaterConfig config_;
    std::unique_ptr<QNetworkAccessManager> network_;
    Phase phase_ = Phase::idle;
    qint64 seq_ = 0;
    qint64 received_ = 0;
    qint64 total_ = 0;
    QString error_;
    std::optional<IndexEntry> entry_;
    QString staged_;  // the checked archive, once downloaded
    std::vector<std::coroutine_handle<>> waiters_;
    bool wakeQueued_ = false;
    bool closing_ = false;
    QNetworkReply* active_ = nullptr;  // the download under way
    bool cancelled_ = false;
};

}  // namespace vt::runner
