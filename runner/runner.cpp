#include "runner.h"

#include "app_delegate.h"
#include "main_window.h"
#include "plugins/plugins.h"
#include "settings.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <cstdio>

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

}  // namespace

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
    AppDelegate delegate;
    // Loaded before the window exists so the window, and the app's widgets in it,
    // are gone before anything could unload the library.
    LoadedApp loaded = loadAppLibrary(QCoreApplication::applicationDirPath());
    if (!loaded) {
        std::fprintf(stderr, "vantle: %s\n", qPrintable(loaded.error));
        return 1;
    }
    MainWindow window(nativeSettings());
    if (const int rc = loaded.entry(&window.host()); rc != 0) {
        std::fprintf(stderr, "vantle: the app library did not start (code %d)\n", rc);
        return 1;
    }
    return QApplication::exec();
}

}  // namespace vt::runner
