#include "plugins/args.h"
#include "plugins/plugins.h"

#include <QDesktopServices>
#include <QUrl>

namespace vt::runner {

namespace {

// Anything else (file:, custom handlers, script schemes) could run or reveal local things.
bool launchable(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("http")) return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
    return false;
}

class UrlLauncherPlugin final : public platform::Channel {
public:
    QString name() const override { return QString::fromLatin1(platform::kUrlLauncherChannel); }

    QCoro::Task<QVariant> invoke(QString method, QVariant args) override {
        const QUrl url(stringArg(args.toMap(), "url"), QUrl::StrictMode);
        if (method == QLatin1String("canLaunch")) co_return launchable(url);
        if (method != QLatin1String("launch")) throw unknownMethod(name(), method);
        co_return launchable(url) && QDesktopServices::openUrl(url);
    }
};

}  // namespace

std::unique_ptr<platform::Channel> makeUrlLauncherPlugin() { return std::make_unique<UrlLauncherPlugin>(); }

}  // namespace vt::runner
