/*
 * Carries an update through three coroutines: check() leaves a verified offer in entry_,
 * download() leaves the path of the checked archive in staged_, and restart() installs that
 * archive, starts the new version and waits for its confirmation. download() and restart() refuse
 * to begin without what the step before left, and hold the UpdateLock while they fetch or unpack.
 * Each change raises seq_ and wakes the stateAfter() callers, which is how progress reaches the
 * outside. The object can be destroyed while a step is suspended, so the steps keep a QPointer to
 * it and test that before using members again.
 */
#include "updater/self_updater.h"

#include "core/net/fetch_rule.h"
#include "core/platform/host_abi.h"
#include "updater/archive_check.h"
#include "updater/install_health.h"
#include "updater/tar_unpack.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt::runner {

namespace {

Q_LOGGING_CATEGORY(lcSelfUpdate, "vt.runner.update")

const char* phaseName(SelfUpdater::Phase phase) {
    switch (phase) {
    case SelfUpdater::Phase::idle: return "idle";
    case SelfUpdater::Phase::checking: return "checking";
    case SelfUpdater::Phase::available: return "available";
    case SelfUpdater::Phase::upToDate: return "up-to-date";
    case SelfUpdater::Phase::downloading: return "downloading";
    case SelfUpdater::Phase::ready: return "ready";
    case SelfUpdater::Phase::installing: return "installing";
    case SelfUpdater::Phase::failed: return "failed";
    case SelfUpdater::Phase::freshInstall: return "fresh-install";
    }
    return "failed";
}

// The key looked up in the index, and also part of the signed statement.
QString platformId() {
#if defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}

// Every hop, redirects included, must keep to the fetch rule.
QNetworkRequest requestFor(const QUrl& url, std::chrono::milliseconds timeout) {
    QNetworkRequest request(url);
    // Under this policy a redirect waits for redirectAllowed(), so each request made here also
    // needs guardRedirects().
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Limits the silence between bytes, not the whole transfer; a slow trickle is ended by the
    // deadline in fetchToFile().
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    return request;
}

// Why a transfer was stopped from this side, so the player hears what happened.
enum class Stop { none, redirect, deadline, cancelled, tooLarge, writeFailed };

// Keeps a reference to `stop`, which must live as long as the reply can still signal a redirect.
void guardRedirects(QNetworkReply* reply, Stop& stop) {
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, &stop](const QUrl& to) {
        if (vtIsFetchableUrl(to)) {
            emit reply->redirectAllowed();
        } else {
            stop = Stop::redirect;
            reply->abort();
        }
    });
}

// Returns an empty text for success, which means no error and status 200 exactly. `stop` is looked
// at first because our own abort() ends the reply with a cancelled error, which would read as a
// silent server below. Callers report tooLarge and writeFailed themselves.
QString fetchError(QNetworkReply& reply, Stop stop) {
    switch (stop) {
    case Stop::redirect: return QStringLiteral("服务器把下载转去了不安全的地址，已拒绝");
    case Stop::deadline: return QStringLiteral("下载太久没完成，已停下");
    case Stop::cancelled: return QStringLiteral("下载已取消");
    case Stop::none:
    case Stop::tooLarge:
    case Stop::writeFailed: break;
    }
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply.error() == QNetworkReply::NoError && status == 200) return {};
    if (status > 0 && status != 200) return QStringLiteral("服务器回了 %1").arg(status);
    if (reply.error() == QNetworkReply::TimeoutError || reply.error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("服务器太久没有回应");
    // A reply that started and then broke off.
    if (status == 200) return QStringLiteral("连接中途断了，没有下载完");
    return QStringLiteral("连不上更新服务器");
}

UpdateError writeFailed(int error) {
    if (error == ENOSPC || error == EDQUOT) return UpdateError(QStringLiteral("磁盘空间不够"));
    return UpdateError(QStringLiteral("保存安装包失败"));
}

// Renames without ever replacing what is there.
bool renameFresh(const QString& from, const QString& to) {
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
#if defined(__linux__)
    // The kernel tests for the target and renames in one step, failing when the name is taken.
    return ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0;
#else
    // exists() follows links and is false for a dangling one, hence the second test.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) return false;
    return std::rename(a.constData(), b.constData()) == 0;
#endif
}

}  // namespace

UpdaterConfig UpdaterConfig::builtIn() {
    UpdaterConfig c;
    c.platform = platformId();
    c.version = QStringLiteral(VT_VERSION);
    c.build = VT_BUILD_NUMBER;
    c.publicKey = QByteArray::fromBase64(QByteArrayLiteral(VT_UPDATE_PUBLIC_KEY));
    c.appDir = QCoreApplication::applicationDirPath();
    // Shared by the three callbacks below, since each std::function holds its own copy of its
    // lambda. It stays 0 until a process has been started.
    auto pid = std::make_shared<qint64>(0);
    c.relaunch = [pid](const QString& program, const QString& workingDir) {
        return QProcess::startDetached(program, {}, workingDir, pid.get());
    };
    // Signal 0 delivers nothing and only asks whether the process exists; EPERM means it does but
    // may not be signalled.
    c.relaunchedAlive = [pid] { return *pid > 0 && (::kill(static_cast<pid_t>(*pid), 0) == 0 || errno == EPERM); };
    c.stopRelaunched = [pid] {
        // The test matters: kill() with pid 0 would signal this app's own process group.
        if (*pid > 0) ::kill(static_cast<pid_t>(*pid), SIGTERM);
    };
    // Queued, so restart() can still hand back its snapshot before the event loop ends.
    c.quit = [] { QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection); };
    return c;
}

SelfUpdater::SelfUpdater(UpdaterConfig config, QObject* parent) : QObject(parent), config_(std::move(config)) {}

SelfUpdater::~SelfUpdater() {
    // Whoever still waits for a change hears that none will come, instead of waiting for good.
    closing_ = true;
    // Comes after closing_ is set, because the abort can resume download(), which must see that
    // the object is closing.
    cancel();
    for (const auto h : std::exchange(waiters_, {})) h.resume();
}

QVariantMap SelfUpdater::snapshot() const {
    QVariantMap m{{QStringLiteral("phase"), QString::fromLatin1(phaseName(phase_))},
                  {QStringLiteral("received"), received_},
                  {QStringLiteral("total"), total_},
                  {QStringLiteral("seq"), seq_}};
    if (!error_.isEmpty()) m.insert(QStringLiteral("error"), error_);
    if (entry_) m.insert(QStringLiteral("version"), entry_->id());
    return m;
}

// Counts as a change even when the phase stays the same. The error text survives only a move to
// failed, so failWith() sets it first.
void SelfUpdater::publish(Phase phase) {
    phase_ = phase;
    if (phase != Phase::failed) error_.clear();
    ++seq_;
    changed();
}

void SelfUpdater::changed() {
    // Waiters run from the event loop, never inside the step that changed the state;
    // many changes before then wake them once.
    if (wakeQueued_ || waiters_.empty()) return;
    wakeQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        wakeQueued_ = false;
        // The list is emptied before anyone is resumed: a waiter may ask for the next change at
        // once and add itself while this loop runs.
        for (const auto h : std::exchange(waiters_, {})) h.resume();
    });
}

void SelfUpdater::failWith(const QString& error) {
    qCWarning(lcSelfUpdate) << "update failed:" << error;
    error_ = error;
    publish(Phase::failed);
}

void SelfUpdater::ChangeAwaiter::await_resume() const {
    if (updater->closing_) throw platform::ChannelError(QStringLiteral("unavailable"), QStringLiteral("the updater closed"));
}

// Callers pass the last seq they saw. With seq_ at 5, `after` 4 returns at once and `after` 5
// waits for 6, so a change made between two calls is not missed.
QCoro::Task<QVariantMap> SelfUpdater::stateAfter(qint64 after) {
    // Only this object resumes its waiters, so it is still there after each wait.
    while (seq_ <= after) co_await ChangeAwaiter{this};
    co_return snapshot();
}

QCoro::Task<QVariantMap> SelfUpdater::check(QUrl index) {
    if (busy()) co_return snapshot();
    const auto layout = InstallLayout::detect(config_.appDir);
    if (!layout) {
        // A build folder or a hand-made copy: updating it in place would be a guess.
        entry_.reset();
        publish(Phase::freshInstall);
        co_return snapshot();
    }
    entry_.reset();
    // Only the path is forgotten. A file left in staging goes when the same release is downloaded
    // again.
    staged_.clear();
    received_ = total_ = 0;
    publish(Phase::checking);
    QPointer<SelfUpdater> self(this);
    try {
        if (!vtIsFetchableUrl(index)) throw UpdateError(QStringLiteral("更新地址不对"));
        const QByteArray body = co_await fetchSmall(index, config_.maxIndexBytes);
        if (!self) co_return {};
        const auto entry = readIndexEntry(body, config_.platform, index);
        // No entry for this platform counts as up to date, and so does an equal or older release.
        // Running 0.3.24+30, an offer of 0.3.24+31 goes on and 0.3.24+30 stops here.
        if (!entry || compareRelease(entry->version, entry->build, config_.version, config_.build) <= 0) {
            publish(Phase::upToDate);
            co_return snapshot();
        }
        // Tested apart from the index address, since the entry may hold an absolute URL that leads
        // elsewhere.
        if (!vtIsFetchableUrl(entry->url)) throw UpdateError(QStringLiteral("安装包地址不对"));
        // The signature covers every field of the entry: nothing is fetched for one that fails.
        checkEntrySignature(config_.platform, *entry, config_.publicKey);
        entry_ = entry;
        publish(Phase::available);
    } catch (const UpdateError& e) {
        if (!self) co_return {};
        failWith(e.text());
    }
    co_return snapshot();
}

QCoro::Task<QVariantMap> SelfUpdater::download() {
    if (busy()) co_return snapshot();
    // A failed phase is accepted so a broken download can be tried again. entry_ is set only after
    // its signature passed, and a new check() clears it first.
    if (!entry_ || (phase_ != Phase::available && phase_ != Phase::failed)) {
        failWith(QStringLiteral("没有可以下载的更新"));
        co_return snapshot();
    }
    const auto layout = InstallLayout::detect(config_.appDir);
    if (!layout) {
        publish(Phase::freshInstall);
        co_return snapshot();
    }
    // Lives in the coroutine's frame, so the lock is held across the whole transfer and given up
    // on any return.
    const auto lock = UpdateLock::tryTake(*layout);
    if (!lock) {
        failWith(QStringLiteral("另一个窗口正在更新，请稍后再试"));
        co_return snapshot();
    }
    const IndexEntry entry = *entry_;
    // Kept as a local so the catch block can remove the file even when the object is gone.
    const QString part = layout->stagingDir() + QLatin1Char('/') + entry.id() + QStringLiteral(".tar.part");
    const QString done = layout->stagingDir() + QLatin1Char('/') + entry.id() + QStringLiteral(".tar");
    received_ = 0;
    total_ = entry.size;
    staged_.clear();
    cancelled_ = false;
    publish(Phase::downloading);
    QPointer<SelfUpdater> self(this);
    try {
        layout->makeStaging();
        // Leftovers must go first: fetchToFile() refuses to open an existing file and
        // renameFresh() refuses an existing target.
        QFile::remove(part);
        QFile::remove(done);
        co_await fetchToFile(entry.url, part, entry.size);
        // Inside the destructor the QPointer is not yet null, since ~QObject clears it, so
        // closing_ is tested as well.
        if (!self || closing_) co_return {};
        // Checked under the .part name, so an archive gets the .tar name only after it has passed.
        checkArchive(part, config_.platform, entry, config_.publicKey);
        if (!renameFresh(part, done)) throw UpdateError(QStringLiteral("保存安装包失败"));
        syncFolder(layout->stagingDir());
        staged_ = done;
        publish(Phase::ready);
    } catch (const UpdateError& e) {
        // Nothing rejected or half-done stays behind.
        QFile::remove(part);
        if (!self || closing_) co_return {};
        failWith(e.text());
    }
    co_return snapshot();
}

// Reaches only the transfer in fetchToFile(); an index being read goes on. The flag is set before
// the abort so the reason is known when the reply ends.
void SelfUpdater::cancel() {
    cancelled_ = true;
    if (active_) active_->abort();
}

QCoro::Task<QVariantMap> SelfUpdater::restart() {
    if (phase_ != Phase::ready || staged_.isEmpty() || !entry_) {
        // A call during a running step leaves that step's phase alone.
        if (!busy()) failWith(QStringLiteral("还没有下载好的更新"));
        co_return snapshot();
    }
    const auto layout = InstallLayout::detect(config_.appDir);
    if (!layout) {
        publish(Phase::freshInstall);
        co_return snapshot();
    }
    auto lock = UpdateLock::tryTake(*layout);
    if (!lock) {
        failWith(QStringLiteral("另一个窗口正在更新，请稍后再试"));
        co_return snapshot();
    }
    publish(Phase::installing);
    QPointer<SelfUpdater> self(this);
    // Lets the window show the installing state before the work below holds the thread.
    QTimer tick;
    tick.setSingleShot(true);
    tick.start(0);
    co_await tick;
    if (!self) co_return {};
    QString version;
    QString previous;
    try {
        std::tie(version, previous) = install(*layout);
    } catch (const UpdateError& e) {
        // The download is spent: a new try starts from the offer.
        if (!staged_.isEmpty()) QFile::remove(staged_);
        staged_.clear();
        failWith(e.text());
        co_return snapshot();
    }
    // The new version takes its own look at the install as it starts.
    lock.reset();
    const bool started = config_.relaunch && config_.relaunch(layout->currentRunner(), layout->root());
    const bool cameUp = started && co_await confirmed(*layout, version);
    if (!self) co_return {};
    // The phase stays at installing, which keeps check() and download() from starting while the
    // app quits.
    if (cameUp) {
        if (config_.quit) config_.quit();
        co_return snapshot();
    }
    if (started && config_.stopRelaunched) config_.stopRelaunched();
    // Back to the version that was current: the next start must not differ from this run.
    try {
        // The link goes back before the trial record is removed. If the switch throws, the record
        // still marks the unconfirmed version that "current" names.
        layout->switchCurrent(previous);
        removeTrial(*layout);
        // SIGTERM is only a request, so the process may still be running from this folder; it is
        // deleted only when nothing started or the process is known to be gone.
        if (!started || !config_.relaunchedAlive || !config_.relaunchedAlive())
            QDir(layout->root() + QLatin1Char('/') + version).removeRecursively();
    } catch (const UpdateError&) {
        qCWarning(lcSelfUpdate) << "could not switch back to" << previous;
    }
    failWith(QStringLiteral("新版本没能启动，还在用现在的版本"));
    co_return snapshot();
}

// Ends on a good trial record for `version`, on the process being gone, or on the timeout. The
// record is read before the process is probed, so a version that confirmed and then exited still
// counts. With the defaults of 60 s and 200 ms that makes about 300 looks at most.
QCoro::Task<bool> SelfUpdater::confirmed(InstallLayout layout, QString version) {
    QPointer<SelfUpdater> self(this);
    QElapsedTimer waited;
    waited.start();
    while (true) {
        const auto trial = readTrial(layout);
        if (trial && trial->version == version && trial->state == Trial::State::good) co_return true;
        if (config_.relaunchedAlive && !config_.relaunchedAlive()) co_return false;
        if (waited.elapsed() >= config_.confirmTimeout.count()) co_return false;
        QTimer poll;
        poll.setSingleShot(true);
        poll.start(config_.confirmPoll);
        co_await poll;
        if (!self) co_return false;
    }
}

// Works in an order that leaves "current" alone until the last step: check the archive, unpack in
// staging, rename into versions, record the trial, switch. It runs without suspending, so it holds
// the thread throughout.
std::pair<QString, QString> SelfUpdater::install(const InstallLayout& layout) {
    const IndexEntry entry = *entry_;
    if (compareRelease(entry.version, entry.build, config_.version, config_.build) <= 0)
        throw UpdateError(QStringLiteral("这不是更新的版本"));
    // Checked again right before unpacking, and unpacked from the very file that was checked.
    QFile archive(staged_);
    if (!archive.open(QIODevice::ReadOnly)) throw UpdateError(QStringLiteral("安装包读不出来"));
    const auto discard = [this, &archive] {
        archive.close();
        QFile::remove(staged_);
        staged_.clear();
    };
    try {
        checkArchive(archive, config_.platform, entry, config_.publicKey);
    } catch (const UpdateError&) {
        discard();
        throw;
    }

    const QString unpackDir = layout.makeStaging() + QLatin1Char('/') + entry.id() + QStringLiteral(".unpack");
    // An earlier try that was cut short may have left files here.
    QDir(unpackDir).removeRecursively();
    // Never the folder of a version that is current or running: always one of its own.
    const QString name = layout.freshVersionName(entry.id());
    const QString versionDir = layout.versionDir(name);
    try {
        const QStringList files = unpackTar(archive, unpackDir, config_.unpackIo);
        // The runner must be listed under its bare name, at the top of the archive, and be
        // executable; otherwise "current" would lead to a version that cannot start.
        if (!files.contains(QLatin1String(kRunnerFileName)) ||
            !QFileInfo(unpackDir + QLatin1Char('/') + QLatin1String(kRunnerFileName)).isExecutable())
            throw UpdateError(QStringLiteral("安装包里没有可以启动的程序"));
        // The version's name appears only with the whole tree behind it, as unpacking happened
        // elsewhere.
        if (!renameFresh(unpackDir, versionDir)) throw UpdateError(QStringLiteral("放置新版本失败"));
        // The new folder's entry is synced before "current" can point at it.
        if (!syncFolder(layout.versionsDir())) throw UpdateError(QStringLiteral("放置新版本失败"));
    } catch (const UpdateError&) {
        QDir(unpackDir).removeRecursively();
        throw;
    }
    discard();

    // Read before the switch; afterwards it would name the new version and there would be no way
    // back.
    const QString previous = layout.currentTarget();
    const QString next = QStringLiteral("versions/") + name;
    try {
        // The folder this process really runs from, with links resolved. It can differ from
        // `previous` when "current" has moved since this app started.
        const QString installer = QDir(layout.root()).relativeFilePath(QFileInfo(config_.appDir).canonicalFilePath());
        // Written before the switch, so a new version started through "current" finds its record
        // even if this process dies in between.
        writeTrial(layout, Trial{next, previous, Trial::State::installed, installer});
        layout.switchCurrent(next);
    } catch (const UpdateError&) {
        removeTrial(layout);
        QDir(versionDir).removeRecursively();
        throw;
    }
    return {next, previous};
}

QCoro::Task<QByteArray> SelfUpdater::fetchSmall(QUrl url, qint64 limit) {
    if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
    // Freed with deleteLater() because the coroutine may be resumed, and end, inside one of the
    // reply's own signals.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(network_->get(requestFor(url, config_.transferTimeout)),
                                                                     [](QNetworkReply* r) { r->deleteLater(); });
    Stop stop = Stop::none;
    QNetworkReply* raw = reply.get();
    guardRedirects(raw, stop);
    connect(raw, &QNetworkReply::downloadProgress, raw, [raw, limit, &stop](qint64 received, qint64 total) {
        // `total` is what the server announced, so an oversized body can be refused early; it is
        // -1 when unknown, and then the received count decides.
        if (received > limit || total > limit) {
            stop = Stop::tooLarge;
            raw->abort();
        }
    });
    co_await raw;
    if (stop == Stop::tooLarge) throw UpdateError(QStringLiteral("更新索引太大"));
    if (const QString error = fetchError(*raw, stop); !error.isEmpty())
        throw UpdateError(QStringLiteral("读取更新索引失败：") + error);
    co_return raw->readAll();
}

QCoro::Task<> SelfUpdater::fetchToFile(QUrl url, QString path, qint64 expected) {
    const QByteArray name = QFile::encodeName(path);
    // Creates a new file readable by this user alone; an existing file or link at that name makes
    // the open fail.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw UpdateError(QStringLiteral("保存安装包失败"));
    // Closed by hand on the way out: a close that fails is a failed save.
    int open = fd;
    const auto closer = qScopeGuard([&open] {
        if (open >= 0) ::close(open);
    });
    if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(network_->get(requestFor(url, config_.transferTimeout)),
                                                                     [](QNetworkReply* r) { r->deleteLater(); });
    QNetworkReply* raw = reply.get();
    Stop stop = cancelled_ ? Stop::cancelled : Stop::none;
    int writeError = 0;
    guardRedirects(raw, stop);
    active_ = raw;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, raw, [raw, &stop] {
        // The first reason is kept, so a later timeout does not hide it.
        if (stop == Stop::none) stop = Stop::deadline;
        raw->abort();
    });
    deadline.start(config_.downloadDeadline);
    const auto drain = [&, raw] {
        if (stop != Stop::none) return;
        const QByteArray chunk = raw->readAll();
        if (chunk.isEmpty()) return;
        // Tested before writing, so the file does not grow past the signed size: with 90 of 100
        // bytes saved, a chunk of 11 is refused whole.
        if (received_ + chunk.size() > expected) {
            stop = Stop::tooLarge;
            raw->abort();
            return;
        }
        const char* data = chunk.constData();
        qint64 left = chunk.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, data, static_cast<std::size_t>(left));
            if (n < 0 && errno == EINTR) continue;
            // write() may take only part of the chunk, hence the loop. A result of 0 sets no
            // errno, so it is reported as a full disk.
            if (n <= 0) {
                writeError = n < 0 ? errno : ENOSPC;
                stop = Stop::writeFailed;
                raw->abort();
                return;
            }
            data += n;
            left -= n;
        }
        received_ += chunk.size();
        // Progress raises seq_ without publish(), as the phase has not changed.
        ++seq_;
        changed();
    };
    connect(raw, &QNetworkReply::readyRead, raw, drain);
    if (stop == Stop::cancelled) raw->abort();
    co_await raw;
    active_ = nullptr;
    if (cancelled_ && stop == Stop::none) stop = Stop::cancelled;
    // Picks up bytes that came with the end of the reply without a readyRead of their own. It does
    // nothing once a stop reason is set.
    drain();
    deadline.stop();
    if (stop == Stop::tooLarge) throw UpdateError(QStringLiteral("安装包大小不对，已丢弃"));
    if (stop == Stop::writeFailed) throw writeFailed(writeError);
    if (const QString error = fetchError(*raw, stop); !error.isEmpty()) throw UpdateError(QStringLiteral("下载失败：") + error);
    // Catches a reply that ended without error but short of the signed size.
    if (received_ != expected) throw UpdateError(QStringLiteral("下载失败：连接中途断了，没有下载完"));
    if (::fsync(fd) != 0) throw writeFailed(errno);
    // Disarms the guard before closing, so the descriptor is not closed twice even when close()
    // reports an error.
    open = -1;
    if (::close(fd) != 0) throw writeFailed(errno);
}

}  // namespace vt::runner
