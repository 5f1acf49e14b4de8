#include "main_window.h"

#include "runner.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

namespace vt::runner {

namespace {

const QString kFrameKey = QStringLiteral("runner/geometry");

}  // namespace

MainWindow::MainWindow(SettingsOpener settings, QWidget* parent)
    : QMainWindow(parent), settings_(std::move(settings)), content_(new QWidget(this)) {
    content_->setObjectName(QStringLiteral("vt-content"));
    setMinimumSize(kMinimumSize);
    restoreFrame();

    // Taking in the content must not move or resize the window: put the frame back.
    const QRect frame = geometry();
    setCentralWidget(content_);
    setGeometry(frame);

    // Every plug-in answers before the app's entry runs.
    registerGeneratedPlugins(registry_, this, settings_);
    host_ = platform::Host{platform::kHostAbiVersion, this, content_, &registry_};

    // Quitting without closing the window (a menu command, the session ending) keeps the frame too.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::saveFrame);
}

MainWindow::~MainWindow() = default;

void MainWindow::restoreFrame() {
    const QByteArray saved = settings_ ? settings_()->value(kFrameKey).toByteArray() : QByteArray();
    if (!saved.isEmpty() && restoreGeometry(saved)) return;

    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), kDefaultSize);
    const QSize size = kDefaultSize.boundedTo(area.size()).expandedTo(kMinimumSize);
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(area.center());
    setGeometry(frame);
}

void MainWindow::saveFrame() {
    if (!settings_) return;
    auto store = settings_();
    store->setValue(kFrameKey, saveGeometry());
    store->sync();  // a failed write only costs the frame at the next start
}

void MainWindow::closeEvent(QCloseEvent* event) {
    saveFrame();
    QMainWindow::closeEvent(event);
}

}  // namespace vt::runner
