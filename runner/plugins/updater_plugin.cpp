#include "plugins/args.h"
#include "plugins/plugins.h"
#include "updater/self_updater.h"

namespace vt::runner {

namespace {

// check {index}, download, restart: each answers the state it reached; state {after}
// answers once the state has moved past `after`, so the app can follow a download;
// cancel stops a download under way.
class UpdaterPlugin final : public platform::Channel {
public:
    explicit UpdaterPlugin(UpdaterConfig config) : updater_(std::move(config)) {}

    QString name() const override { return QString::fromLatin1(platform::kUpdaterChannel); }

    QCoro::Task<QVariant> invoke(QString method, QVariant args) override {
        const QVariantMap map = args.toMap();
        if (method == QLatin1String("check")) {
            const QUrl index(stringArg(map, "index"), QUrl::StrictMode);
            co_return co_await updater_.check(index);
        }
        if (method == QLatin1String("download")) co_return co_await updater_.download();
        if (method == QLatin1String("restart")) co_return co_await updater_.restart();
        if (method == QLatin1String("cancel")) {
            updater_.cancel();
            co_return updater_.snapshot();
        }
        if (method == QLatin1String("state")) {
            bool ok = false;
            const qint64 after = map.value(QStringLiteral("after")).toLongLong(&ok);
            if (!ok) throw badArgs(QStringLiteral("after must be a number"));
            co_return co_await updater_.stateAfter(after);
        }
        throw unknownMethod(name(), method);
    }

private:
    SelfUpdater updater_;
};

}  // namespace

std::unique_ptr<platform::Channel> makeUpdaterPlugin(UpdaterConfig config) {
    return std::make_unique<UpdaterPlugin>(std::move(config));
}

std::unique_ptr<platform::Channel> makeUpdaterPlugin() { return makeUpdaterPlugin(UpdaterConfig::builtIn()); }

}  // namespace vt::runner
