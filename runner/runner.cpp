#include "runner.h"

#include "core/platform/host_abi.h"

#include <QApplication>
#include <QLibrary>
#include <QMainWindow>

namespace vt::runner {

int run(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    QMainWindow window;
    auto* content = new QWidget(&window);
    window.setCentralWidget(content);
    window.resize(1280, 800);
    platform::Registry registry;
    platform::Host host{platform::kHostAbiVersion, &window, content, &registry};
    QLibrary lib(QCoreApplication::applicationDirPath() + QStringLiteral("/libApp.so"));
    auto entry = reinterpret_cast<VtAppMainFn>(lib.resolve("vt_app_main"));
    if (!entry || entry(&host) != 0) return 1;
    window.show();
    return app.exec();
}

}  // namespace vt::runner
