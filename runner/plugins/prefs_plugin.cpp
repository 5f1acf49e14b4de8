#include "plugins/args.h"
#include "plugins/plugins.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <qcoro/qcorofuture.h>

#include <exception>

namespace vt::runner {

namespace {

// Text files (the Linux store) give back every number and flag as text. Storing
// everything but text inside a one-entry map makes the store keep its exact type.
const QString kWrapKey = QStringLiteral("value");

QVariant encode(const QVariant& value) {
    if (value.typeId() == QMetaType::QString) return value;
    return QVariantMap{{kWrapKey, value}};
}

QVariant decode(const QVariant& stored) {
    if (stored.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = stored.toMap();
        if (map.size() == 1 && map.contains(kWrapKey)) return map.value(kWrapKey);
    }
    return stored;
}

// The guest id is a credential: the file, and a copy kept of a damaged one, are for
// their owner's eyes only.
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kOthers =
    QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

void keepPrivate(const QString& file) {
    if (QFile::exists(file) && (QFile::permissions(file) & kOthers)) QFile::setPermissions(file, kOwnerOnly);
}

// A copy of the file as it is now, beside it, for its owner only.
void keepCopy(const QString& file) {
    if (file.isEmpty() || !QFile::exists(file)) return;
    const QString backup = file + QStringLiteral(".damaged");
    QFile::remove(backup);
    if (QFile::copy(file, backup)) keepPrivate(backup);
}

// A file the store cannot parse keeps what it could read, but the next write keeps only
// that: the damaged file is copied aside first, so nothing in it is lost for good. The copy
// is replaced while the file stays damaged, and stays once the file is whole again.
void backUpIfDamaged(const QSettings& store) {
    (void)store.allKeys();  // some faults are found only when their section is read
    if (store.status() != QSettings::FormatError) return;
    keepCopy(store.fileName());
}

// The store is read and written on a worker of its own, one call after another in the
// order they came, so a slow disk or a big file never holds the window up.
class PrefsPlugin final : public platform::Channel {
public:
    explicit PrefsPlugin(SettingsOpener open) : open_(std::move(open)) { worker_.setMaxThreadCount(1); }
    // Writes already asked for still reach the disk.
    ~PrefsPlugin() override { worker_.waitForDone(); }

    QString name() const override { return QString::fromLatin1(platform::kPrefsChannel); }

    QCoro::Task<QVariant> invoke(QString method, QVariant args) override {
        const QVariantMap map = args.toMap();
        // Each job is named before the wait: GCC 12 mishandles temporaries inside co_await.
        std::function<QVariant()> job;
        if (method == QLatin1String("getAll")) {
            const QStringList keys = map.value(QStringLiteral("keys")).toStringList();
            job = [this, keys] { return QVariant(getAll(keys)); };
        } else if (method == QLatin1String("set")) {
            const QVariant value = map.value(QStringLiteral("value"));
            if (!value.isValid()) throw badArgs(QStringLiteral("value is missing"));
            const QString key = stringArg(map, "key");
            job = [this, key, value] {
                write(key, value);
                return QVariant();
            };
        } else if (method == QLatin1String("remove")) {
            const QString key = stringArg(map, "key");
            job = [this, key] {
                write(key, QVariant());
                return QVariant();
            };
        } else if (method == QLatin1String("keepDamagedCopy")) {
            job = [this] {
                keepCopy(open_()->fileName());
                return QVariant();
            };
        } else {
            throw unknownMethod(name(), method);
        }
        QCoro::Task<QVariant> done = onWorker(std::move(job));
        const QVariant result = co_await std::move(done);
        co_return result;
    }

private:
    // Runs `job` on the worker; its exception reaches the caller.
    QCoro::Task<QVariant> onWorker(std::function<QVariant()> job) {
        auto promise = std::make_shared<QPromise<QVariant>>();
        QFuture<QVariant> future = promise->future();
        promise->start();
        std::function<void()> run = [promise, job = std::move(job)] {
            try {
                promise->addResult(job());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        };
        worker_.start(std::move(run));
        const QVariant result = co_await future;
        co_return result;
    }

    // A damaged file gives the keys that could still be read; an unreadable one is a
    // failure, so that nobody takes it for a store without a guest id.
    QVariantMap getAll(const QStringList& keys) const {
        auto store = open_();
        backUpIfDamaged(*store);
        if (store->status() == QSettings::AccessError)
            throw platform::ChannelError(QStringLiteral("read-failed"), QStringLiteral("the preferences could not be read"));
        QVariantMap out;
        for (const QString& key : keys) {
            if (store->contains(key)) out.insert(key, decode(store->value(key)));
        }
        return out;
    }

    // An invalid value removes the key.
    void write(const QString& key, const QVariant& value) const {
        if (key.isEmpty()) throw badArgs(QStringLiteral("key is empty"));
        auto store = open_();
        const QString file = store->fileName();
        if (!file.isEmpty() && !QFile::exists(file)) {
            // Made before the store writes it, which keeps the permissions it finds.
            QDir().mkpath(QFileInfo(file).absolutePath());
            QFile created(file);
            if (created.open(QIODevice::WriteOnly, kOwnerOnly)) {
                created.close();
                store = open_();
            }
        }
        backUpIfDamaged(*store);
        if (value.isValid()) {
            store->setValue(key, encode(value));
        } else {
            store->remove(key);
        }
        store->sync();
        if (!file.isEmpty()) keepPrivate(file);
        // FormatError only tells that the old file was damaged; the write itself went through.
        if (store->status() == QSettings::AccessError)
            throw platform::ChannelError(QStringLiteral("write-failed"), QStringLiteral("the preferences could not be written"));
    }

    SettingsOpener open_;
    QThreadPool worker_;
};

}  // namespace

std::unique_ptr<platform::Channel> makePrefsPlugin(SettingsOpener open) { return std::make_unique<PrefsPlugin>(std::move(open)); }

}  // namespace vt::runner
