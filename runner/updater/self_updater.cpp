#include "updater/self_updater.h"

#include "core/net/fetch_rule.h"
#include "core/platform/host_abi.h"
#include "updater/archive_check.h"
#include "updater/tar_unpack.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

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
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    return request;
}

void guardRedirects(QNetworkReply* reply) {
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& to) {
        if (vtIsFetchableUrl(to)) emit reply->redirectAllowed();
        else reply->abort();
    });
}

QString fetchError(QNetworkReply& reply) {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply.error() == QNetworkReply::NoError && status == 200) return {};
    if (status > 0 && reply.error() != QNetworkReply::OperationCanceledError) return QStringLiteral("服务器回了 %1").arg(status);
    if (reply.error() == QNetworkReply::OperationCanceledError || reply.error() == QNetworkReply::TimeoutError)
        return QStringLiteral("下载超时或被中断");
    return QStringLiteral("连不上更新服务器");
}

}  // namespace

UpdaterConfig UpdaterConfig::builtIn() {
    UpdaterConfig c;
    c.platform = platformId();
    c.version = QStringLiteral(VT_VERSION);
    c.build = VT_BUILD_NUMBER;
    c.publicKey = QByteArray::fromBase64(QByteArrayLiteral(VT_UPDATE_PUBLIC_KEY));
    c.appDir = QCoreApplication::applicationDirPath();
    c.relaunch = [](const QString& program, const QString& workingDir) {
        return QProcess::startDetached(program, {}, workingDir);
    };
    c.quit = [] { QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection); };
    return c;
}

SelfUpdater::SelfUpdater(UpdaterConfig config, QObject* parent) : QObject(parent), config_(std::move(config)) {}

SelfUpdater::~SelfUpdater() {
    // Whoever still waits for a change hears that none will come, instead of waiting for good.
    closing_ = true;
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
    staged_.clear();
    received_ = total_ = 0;
    publish(Phase::checking);
    QPointer<SelfUpdater> self(this);
    try {
        if (!vtIsFetchableUrl(index)) throw UpdateError(QStringLiteral("更新地址不对"));
        const QByteArray body = co_await fetchSmall(index, config_.maxIndexBytes);
        if (!self) co_return {};
        const auto entry = readIndexEntry(body, config_.platform, index);
        if (!entry || compareRelease(entry->version, entry->build, config_.version, config_.build) <= 0) {
            publish(Phase::upToDate);
            co_return snapshot();
        }
        if (!vtIsFetchableUrl(entry->url)) throw UpdateError(QStringLiteral("安装包地址不对"));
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
    if (!entry_ || (phase_ != Phase::available && phase_ != Phase::failed)) {
        failWith(QStringLiteral("没有可以下载的更新"));
        co_return snapshot();
    }
    const auto layout = InstallLayout::detect(config_.appDir);
    if (!layout) {
        publish(Phase::freshInstall);
        co_return snapshot();
    }
    const IndexEntry entry = *entry_;
    const QString part = layout->stagingDir() + QLatin1Char('/') + entry.id() + QStringLiteral(".tar.part");
    const QString done = layout->stagingDir() + QLatin1Char('/') + entry.id() + QStringLiteral(".tar");
    received_ = 0;
    total_ = entry.size;
    staged_.clear();
    publish(Phase::downloading);
    QPointer<SelfUpdater> self(this);
    try {
        if (!QDir().mkpath(layout->stagingDir())) throw UpdateError(QStringLiteral("准备下载目录失败"));
        QFile::remove(part);
        QFile::remove(done);
        co_await fetchToFile(entry.url, part, entry.size);
        if (!self) co_return {};
        checkArchive(part, config_.platform, entry, config_.publicKey);
        if (!QFile::rename(part, done)) throw UpdateError(QStringLiteral("保存安装包失败"));
        staged_ = done;
        publish(Phase::ready);
    } catch (const UpdateError& e) {
        QFile::remove(part);
        if (!self) co_return {};
        failWith(e.text());
    }
    co_return snapshot();
}

QCoro::Task<QVariantMap> SelfUpdater::restart() {
    if (phase_ != Phase::ready || staged_.isEmpty() || !entry_) {
        if (!busy()) failWith(QStringLiteral("还没有下载好的更新"));
        co_return snapshot();
    }
    const auto layout = InstallLayout::detect(config_.appDir);
    if (!layout) {
        publish(Phase::freshInstall);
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
    try {
        install(*layout);
        QFile::remove(staged_);
        staged_.clear();
        if (config_.quit) config_.quit();
    } catch (const UpdateError& e) {
        failWith(e.text());
    }
    co_return snapshot();
}

void SelfUpdater::install(const InstallLayout& layout) {
    const IndexEntry entry = *entry_;
    if (compareRelease(entry.version, entry.build, config_.version, config_.build) <= 0)
        throw UpdateError(QStringLiteral("这不是更新的版本"));
    // Checked again right before unpacking: the staged file sat on disk since the download.
    checkArchive(staged_, config_.platform, entry, config_.publicKey);

    const QString unpackDir = layout.stagingDir() + QLatin1Char('/') + entry.id() + QStringLiteral(".unpack");
    const QString versionDir = layout.versionDir(entry.id());
    QDir(unpackDir).removeRecursively();
    try {
        const QStringList files = unpackTar(staged_, unpackDir);
        if (!files.contains(QLatin1String(kRunnerFileName)) ||
            !QFileInfo(unpackDir + QLatin1Char('/') + QLatin1String(kRunnerFileName)).isExecutable())
            throw UpdateError(QStringLiteral("安装包里没有可以启动的程序"));
        // A folder left by an earlier attempt that never became current gives way.
        if (QFileInfo::exists(versionDir) && !QDir(versionDir).removeRecursively())
            throw UpdateError(QStringLiteral("清理旧的安装目录失败"));
        if (!QDir().rename(unpackDir, versionDir)) throw UpdateError(QStringLiteral("放置新版本失败"));
    } catch (const UpdateError&) {
        QDir(unpackDir).removeRecursively();
        throw;
    }

    const QString previous = layout.currentTarget();
    const QString next = QStringLiteral("versions/") + entry.id();
    layout.switchCurrent(next);
    const bool started = config_.relaunch && config_.relaunch(layout.currentRunner(), layout.root());
    if (!started) {
        // Back to the version that was current: the next start must not differ from this run.
        try {
            layout.switchCurrent(previous);
        } catch (const UpdateError&) {
            qCWarning(lcSelfUpdate) << "could not switch back to" << previous;
        }
        throw UpdateError(QStringLiteral("新版本没能启动，还在用现在的版本"));
    }
}

QCoro::Task<QByteArray> SelfUpdater::fetchSmall(QUrl url, qint64 limit) {
    if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(network_->get(requestFor(url, config_.transferTimeout)),
                                                                     [](QNetworkReply* r) { r->deleteLater(); });
    guardRedirects(reply.get());
    bool tooLarge = false;
    QNetworkReply* raw = reply.get();
    connect(raw, &QNetworkReply::downloadProgress, raw, [raw, limit, &tooLarge](qint64 received, qint64 total) {
        if (received > limit || total > limit) {
            tooLarge = true;
            raw->abort();
        }
    });
    co_await raw;
    if (tooLarge) throw UpdateError(QStringLiteral("更新索引太大"));
    if (const QString error = fetchError(*raw); !error.isEmpty()) throw UpdateError(QStringLiteral("读取更新索引失败：") + error);
    co_return raw->readAll();
}

QCoro::Task<> SelfUpdater::fetchToFile(QUrl url, QString path, qint64 expected) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) throw UpdateError(QStringLiteral("保存安装包失败"));
    if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(network_->get(requestFor(url, config_.transferTimeout)),
                                                                     [](QNetworkReply* r) { r->deleteLater(); });
    QNetworkReply* raw = reply.get();
    guardRedirects(raw);
    bool overSize = false;
    bool writeFailed = false;
    const auto drain = [&, raw] {
        if (overSize || writeFailed) return;
        const QByteArray chunk = raw->readAll();
        if (chunk.isEmpty()) return;
        if (received_ + chunk.size() > expected) {
            overSize = true;
            raw->abort();
            return;
        }
        if (out.write(chunk) != chunk.size()) {
            writeFailed = true;
            raw->abort();
            return;
        }
        received_ += chunk.size();
        ++seq_;
        changed();
    };
    connect(raw, &QNetworkReply::readyRead, raw, drain);
    co_await raw;
    drain();
    if (overSize) throw UpdateError(QStringLiteral("安装包大小不对，已丢弃"));
    if (writeFailed) throw UpdateError(QStringLiteral("保存安装包失败"));
    if (const QString error = fetchError(*raw); !error.isEmpty()) throw UpdateError(QStringLiteral("下载失败：") + error);
    if (!out.flush()) throw UpdateError(QStringLiteral("保存安装包失败"));
    out.close();
}

}  // namespace vt::runner
