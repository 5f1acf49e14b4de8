#include "plugins/args.h"
#include "plugins/plugins.h"

#include <QPointer>
#include <QWidget>

namespace vt::runner {

namespace {

class WindowManagerPlugin final : public platform::Channel {
public:
    explicit WindowManagerPlugin(QWidget* window) : window_(window) {}

    QString name() const override { return QString::fromLatin1(platform::kWindowManagerChannel); }

    QCoro::Task<QVariant> invoke(QString method, QVariant args) override {
        QWidget* window = window_.data();
        if (!window) throw platform::ChannelError(QStringLiteral("unavailable"), QStringLiteral("the window is gone"));
        const QVariantMap map = args.toMap();

        if (method == QLatin1String("ensureInitialized")) {
            // Nothing to set up: the runner made the window before the app started.
        } else if (method == QLatin1String("waitUntilReadyToShow")) {
            // Ready once it has its style and its native window; both happen here at once.
            window->ensurePolished();
            window->winId();
        } else if (method == QLatin1String("show")) {
            window->show();
        } else if (method == QLatin1String("focus")) {
            window->raise();
            window->activateWindow();
        } else if (method == QLatin1String("setBrightness")) {
            const QString brightness = stringArg(map, "brightness");
            if (brightness != QLatin1String("light") && brightness != QLatin1String("dark"))
                throw badArgs(QStringLiteral("brightness must be light or dark"));
            // Kept on the window for the platform integration; on Linux the title bar
            // belongs to the window manager and cannot be tinted from here.
            window->setProperty("vtBrightness", brightness);
        } else if (method == QLatin1String("setTitle")) {
            window->setWindowTitle(stringArg(map, "title"));
        } else {
            throw unknownMethod(name(), method);
        }
        co_return {};
    }

private:
    QPointer<QWidget> window_;
};

}  // namespace

std::unique_ptr<platform::Channel> makeWindowManagerPlugin(QWidget* window) {
    return std::make_unique<WindowManagerPlugin>(window);
}

}  // namespace vt::runner
