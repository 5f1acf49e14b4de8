/*
 * Answers canLaunch and launch for a URL, both under the same launchableUrl rule, so launch never
 * hands the desktop a URL that canLaunch refuses.
 */
#include "core/platform/launch_rule.h"
#include "plugins/args.h"
#include "plugins/plugins.h"

#include <QDesktopServices>
#include <QUrl>

namespace vt::runner {

namespace {

class UrlLauncherPlugin final : public platform::Channel {
public:
    QString name() const override { return QString::fromLatin1(platform::kUrlLauncherChannel); }

    QCoro::Task<QVariant> invoke(QString method, QVariant args) override {
        // StrictMode turns a malformed string into an invalid QUrl instead of repairing it into
        // some other address.
        const QUrl url(stringArg(args.toMap(), "url"), QUrl::StrictMode);
        if (method == QLatin1String("canLaunch")) co_return platform::launchableUrl(url);
        if (method != QLatin1String("launch")) throw unknownMethod(name(), method);
        co_return platform::launchableUrl(url) && QDesktopServices::openUrl(url);
    }
};

}  // namespace

std::unique_ptr<platform::Channel> makeUrlLauncherPlugin() { return std::make_unique<UrlLauncherPlugin>(); }

}  // namespace vt::runner
