/*
 * Answers one channel method, primaryDisplay, with the primary screen's full size, usable size and
 * pixel ratio. The screen is looked up on each call and nothing is kept, so a changed display
 * shows in the next answer.
 */
#include "plugins/args.h"
#include "plugins/plugins.h"

#include <QGuiApplication>
#include <QScreen>

namespace vt::runner {

namespace {

class ScreenPlugin final : public platform::Channel {
public:
    QString name() const override { return QString::fromLatin1(platform::kScreenChannel); }

    // Since this is a coroutine, both errors below reach the caller when it awaits the task.
    QCoro::Task<QVariant> invoke(QString method, QVariant) override {
        if (method != QLatin1String("primaryDisplay")) throw unknownMethod(name(), method);
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) throw platform::ChannelError(QStringLiteral("unavailable"), QStringLiteral("no screen"));
        const QRect all = screen->geometry();
        const QRect visible = screen->availableGeometry();
        // Sizes are in device-independent pixels: a display 3840 pixels wide at ratio 2 gives
        // width 1920. The casts make all five values doubles.
        co_return QVariantMap{{QStringLiteral("width"), double(all.width())},
                              {QStringLiteral("height"), double(all.height())},
                              {QStringLiteral("visibleWidth"), double(visible.width())},
                              {QStringLiteral("visibleHeight"), double(visible.height())},
                              {QStringLiteral("scaleFactor"), screen->devicePixelRatio()}};
    }
};

}  // namespace

std::unique_ptr<platform::Channel> makeScreenPlugin() { return std::make_unique<ScreenPlugin>(); }

}  // namespace vt::runner
