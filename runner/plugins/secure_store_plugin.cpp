#include "plugins/args.h"
#include "plugins/plugins.h"

#include <qt6keychain/keychain.h>

#include <coroutine>
#include <utility>

namespace vt::runner {

namespace {

struct JobResult {
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString text;
};

// Watches a keychain job. Connected before the job starts so an immediate finish
// is not missed; takes everything it needs inside the signal, because the job
// deletes itself right after.
class JobWatch {
public:
    explicit JobWatch(QKeychain::Job* job) {
        connection_ = QObject::connect(job, &QKeychain::Job::finished, job, [this](QKeychain::Job* j) {
            result_.error = j->error();
            result_.errorText = j->errorString();
            if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(j); read && read->error() == QKeychain::NoError)
                result_.text = read->textData();
            done_ = true;
            if (waiting_) std::exchange(waiting_, {}).resume();
        });
    }
    ~JobWatch() { QObject::disconnect(connection_); }
    JobWatch(const JobWatch&) = delete;
    JobWatch& operator=(const JobWatch&) = delete;

    struct Finished {
        JobWatch* watch;
        bool await_ready() const noexcept { return watch->done_; }
        void await_suspend(std::coroutine_handle<> h) noexcept { watch->waiting_ = h; }
        JobResult await_resume() const { return watch->result_; }
    };
    Finished finished() { return Finished{this}; }

private:
    QMetaObject::Connection connection_;
    std::coroutine_handle<> waiting_;
    JobResult result_;
    bool done_ = false;
};

class SecureStorePlugin final : public platform::Channel {
public:
    explicit SecureStorePlugin(QString service) : service_(std::move(service)) {}

    QString name() const override { return QString::fromLatin1(platform::kSecureStoreChannel); }

    QCoro::Task<QVariant> invoke(QString method, QVariant args) override {
        const QVariantMap map = args.toMap();
        const QString key = stringArg(map, "key");
        if (key.isEmpty()) throw badArgs(QStringLiteral("key is empty"));

        if (method == QLatin1String("read")) {
            const JobResult r = co_await run(new QKeychain::ReadPasswordJob(service_), key);
            if (r.error == QKeychain::EntryNotFound) co_return QVariant();
            check(r, method);
            co_return r.text;
        }
        if (method == QLatin1String("write")) {
            // Checked before the job exists: a bad call must not leave one behind.
            const QString value = stringArg(map, "value");
            auto* job = new QKeychain::WritePasswordJob(service_);
            job->setTextData(value);
            const JobResult r = co_await run(job, key);
            check(r, method);
            co_return QVariant();
        }
        if (method == QLatin1String("delete")) {
            const JobResult r = co_await run(new QKeychain::DeletePasswordJob(service_), key);
            if (r.error != QKeychain::EntryNotFound) check(r, method);
            co_return QVariant();
        }
        throw unknownMethod(name(), method);
    }

private:
    // Takes over `job`; it deletes itself once finished.
    static QCoro::Task<JobResult> run(QKeychain::Job* job, QString key) {
        job->setAutoDelete(true);
        // Without a keychain the secret must stay in memory, never in a plain file.
        job->setInsecureFallback(false);
        job->setKey(key);
        JobWatch watch(job);
        job->start();
        const JobResult result = co_await watch.finished();
        co_return result;
    }

    // Messages name the call and the keychain's reason, never the value.
    static void check(const JobResult& r, const QString& method) {
        if (r.error == QKeychain::NoError) return;
        throw platform::ChannelError(QStringLiteral("unavailable"),
                                     QStringLiteral("keychain %1 failed: %2").arg(method, r.errorText));
    }

    QString service_;
};

}  // namespace

std::unique_ptr<platform::Channel> makeSecureStorePlugin(QString service) {
    return std::make_unique<SecureStorePlugin>(std::move(service));
}

}  // namespace vt::runner
