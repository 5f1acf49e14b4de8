/*
 * Brings the program up in a fixed order: the install check decides whether this copy should run
 * at all, then the app library is loaded, the main window is made and the library's entry receives
 * its host. A library that cannot be loaded or started ends the run with exit code 1 and a line on
 * stderr. The event loop runs last, and the version is confirmed as started only when the window
 * shows.
 */
#include "runner.h"

#include "app_delegate.h"
#include "main_window.h"
#include "plugins/plugins.h"
#include "settings.h"
#include "updater/install_health.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>


#include <cstdio>
#include <memory>

namespace vt::runner {

namespace {

QString appLibraryFileName() {
#if defined(Q_OS_MACOS)
    return QStringLiteral("../Frameworks/App.framework/App");
#elif defined(Q_OS_WIN)
    return QStringLiteral("App.dll");
#else
    return QStringLiteral("libApp.so");
#endif
}

// Confirms the start on the first Show event of the object it filters; done_ keeps a later hide
// and show from confirming again.
class ConfirmOnShow final : public QObject {
public:
    explicit ConfirmOnShow(QString appDir) : appDir_(std::move(appDir)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !done_) {
            done_ = true;
            confirmStarted(appDir_);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString appDir_;
    bool done_ = false;
};

}  // namespace

// Defaulted here because the header only declares QLibrary, and deleting it through unique_ptr
// needs the full type.
LoadedApp::LoadedApp() = default;
LoadedApp::LoadedApp(LoadedApp&&) noexcept = default;
LoadedApp::~LoadedApp() = default;  // never unloads: the app's widgets outlive this object

void registerGeneratedPlugins(platform::Registry& registry, QWidget* window, SettingsOpener settings) {
    registry.add(makeUpdaterPlugin());
    registry.add(makeSecureStorePlugin());
    registry.add(makeScreenPlugin());
    registry.add(makePrefsPlugin(std::move(settings)));
    registry.add(makeUrlLauncherPlugin());
    registry.add(makeWindowManagerPlugin(window));
}

LoadedApp loadAppLibrary(const QString& dir) {
    LoadedApp loaded;
    // cleanPath folds the ".." of the macOS name: from /X/Contents/MacOS it gives
    // /X/Contents/Frameworks/App.framework/App.
    const QString path = QDir::cleanPath(QDir(dir).filePath(appLibraryFileName()));
    if (!QFileInfo::exists(path)) {
        loaded.error = QStringLiteral("the app library %1 is missing").arg(path);
        return loaded;
    }
    loaded.library = std::make_unique<QLibrary>(path);
    if (!loaded.library->load()) {
        loaded.error = QStringLiteral("cannot load the app library %1: %2").arg(path, loaded.library->errorString());
        return loaded;
    }
    loaded.entry = reinterpret_cast<VtAppMainFn>(loaded.library->resolve("vt_app_main"));
    if (!loaded.entry) loaded.error = QStringLiteral("the app library %1 has no entry vt_app_main").arg(path);
    return loaded;
}

int run(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString appDir = QCoreApplication::applicationDirPath();
    // A switch to this version that never came up goes back before anything else runs.
    const auto relaunch = [](const QString& program) {
        return QProcess::startDetached(program, {}, QFileInfo(program).absolutePath());
    };
    // On quit the version now current has already been started as its own process, so this one
    // leaves with success.
    if (checkInstallAtStart(appDir, relaunch) == StartAction::quit) return 0;
    AppDelegate delegate;
    // Loaded before the window exists so the window, and the app's widgets in it,
    // are gone before anything could unload the library.
    LoadedApp loaded = loadAppLibrary(appDir);
    if (!loaded) {
        std::fprintf(stderr, "vantle: %s\n", qPrintable(loaded.error));
        return 1;
    }
    MainWindow window(nativeSettings());
    if (const int rc = loaded.entry(&window.host()); rc != 0) {
        std::fprintf(stderr, "vantle: the app library did not start (code %d)\n", rc);
        return 1;
    }
    // This version came up once its window is on screen.
    ConfirmOnShow confirm(appDir);
    // The entry may have shown the window already, and then no Show event would come for the
    // filter to catch.
    if (window.isVisible()) confirmStarted(appDir);
    else window.installEventFilter(&confirm);
    return QApplication::exec();
}

}  // namespace vt::runner
