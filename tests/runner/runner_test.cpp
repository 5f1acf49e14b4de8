// The runner: its main window, quitting with the last window, loading the app library.

#include "app_delegate.h"
#include "core/platform/channels.h"
#include "main_window.h"
#include "runner.h"
#include "support/async.h"

#include <QApplication>
#include <QFile>
#include <QLibrary>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace vt::runner {
namespace {

// Opens the runner's window on settings kept in a scratch ini file and checks what comes out: its
// first frame, the frame saved at close, the host record given to the app, the end of the event
// loop and the loading of the app library. GoogleTest builds a new fixture for each test, so
// windows within one test share saved state through the file, while tests do not share it. The
// library test needs VT_BIN_DIR and skips without it.
class RunnerTest : public ::testing::Test {
protected:
    // Returns a factory: each call opens a new QSettings on the same file, so a second window, or
    // the test through settings()(), reads what the first one wrote. The file lives only as long
    // as dir_.
    SettingsOpener settings() {
        const QString file = dir_.filePath("runner.conf");
        return [file] { return std::make_unique<QSettings>(file, QSettings::IniFormat); };
    }
    QTemporaryDir dir_;
};

TEST_F(RunnerTest, FirstStartCentresADefaultFrameOnThePrimaryScreen) {
    MainWindow window(settings());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The order matters on a small screen, where the minimum wins: a default width of 1000 and a
    // minimum of 400 on a 300 wide screen would give 300, then 400.
    const QSize expected = MainWindow::kDefaultSize.boundedTo(area.size()).expandedTo(MainWindow::kMinimumSize);
    EXPECT_EQ(window.geometry().size(), expected);
    EXPECT_EQ(window.geometry().center(), area.center());
    EXPECT_EQ(window.minimumSize(), MainWindow::kMinimumSize);
    EXPECT_EQ(window.centralWidget(), window.content());
}

TEST_F(RunnerTest, TheFrameSavedAtCloseComesBackAtTheNextStart) {
    const QRect frame(40, 30, 640, 700);
    {
        // The block destroys the first window before the second opens, so the frame can only come
        // back through the ini file.
        MainWindow window(settings());
        window.show();
        window.setGeometry(frame);
        window.close();
    }
    MainWindow again(settings());
    EXPECT_EQ(again.geometry(), frame);
}

TEST_F(RunnerTest, ADamagedSavedFrameFallsBackToTheDefault) {
    // The temporary QSettings writes its value out when it is destroyed at the end of this
    // statement, in time for the window below.
    settings()()->setValue("runner/geometry", QByteArray("not a frame"));
    MainWindow window(settings());
    EXPECT_EQ(window.geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
}

TEST_F(RunnerTest, HostCarriesWindowContentAndTheRegisteredPlugins) {
    MainWindow window(settings());
    platform::Host& host = window.host();
    EXPECT_EQ(host.abiVersion, platform::kHostAbiVersion);
    EXPECT_EQ(host.window, &window);
    EXPECT_EQ(host.content, window.content());
    ASSERT_NE(host.registry, nullptr);
    EXPECT_EQ(host.registry->names().size(), 6);
    EXPECT_EQ(host.registry->names().first(), "vt/updater");
    EXPECT_EQ(host.registry->names().last(), "vt/window_manager");
}

// Runs the real event loop once: it must end by itself when the only window closes.
TEST_F(RunnerTest, ClosingTheLastWindowQuits) {
    // Turned off first, so the check after it passes only if AppDelegate turns it on.
    QApplication::setQuitOnLastWindowClosed(false);
    AppDelegate delegate;
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
    EXPECT_EQ(QCoreApplication::applicationName(), "Vantle");

    MainWindow window(settings());
    window.show();
    bool quitPosted = false;
    struct QuitSpy : QObject {
        bool* seen;
        explicit QuitSpy(bool* s) : seen(s) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Quit) *seen = true;
            // False lets the event through: the spy only notes the quit, and the loop still ends
            // by it.
            return false;
        }
    } spy(&quitPosted);
    qApp->installEventFilter(&spy);
    QTimer::singleShot(0, &window, [&] {
        window.close();
        // Queued behind any quit the close posted: ends a loop that would not end itself.
        QTimer::singleShot(0, qApp, [&] {
            // A code other than 0 makes the check on exec() fail where the test would otherwise
            // hang.
            if (!quitPosted) QCoreApplication::exit(2);
        });
    });
    EXPECT_EQ(QApplication::exec(), 0);
    qApp->removeEventFilter(&spy);
    EXPECT_TRUE(settings()()->contains("runner/geometry"));

    QCoreApplication::setOrganizationName(QStringLiteral("VantleTests"));
    QCoreApplication::setApplicationName(QStringLiteral("vantle-tests"));
}

TEST_F(RunnerTest, LoadsTheAppLibraryAndItsEntryStartsTheWindow) {
    const QString bin = qEnvironmentVariable("VT_BIN_DIR");
    if (bin.isEmpty()) GTEST_SKIP() << "VT_BIN_DIR is not set (run through ctest)";
    LoadedApp loaded = loadAppLibrary(bin);
    ASSERT_TRUE(loaded) << loaded.error.toStdString();
    EXPECT_TRUE(loaded.error.isEmpty());

    MainWindow window(settings());
    // A copy, so the window's own host keeps the right version for the real start below.
    platform::Host wrongVersion = window.host();
    wrongVersion.abiVersion = platform::kHostAbiVersion + 1;
    EXPECT_NE(loaded.entry(&wrongVersion), 0);
    EXPECT_NE(loaded.entry(nullptr), 0);

    EXPECT_EQ(loaded.entry(&window.host()), 0);
    // The library keeps the host it was given: the window must outlive the start it began.
    const auto started = [](const QWidget& w) { return w.findChild<QWidget*>(QStringLiteral("vt-app-root")) != nullptr; };
    ASSERT_TRUE(test::spinUntil([&] { return started(window); }));
    // "Vantle" until the app shows its first page, then that page's title.
    EXPECT_TRUE(window.windowTitle().endsWith("Vantle"));
    EXPECT_TRUE(window.isVisible());

    // Without plug-ins the app still starts; it only cannot show the window itself.
    QWidget bare;
    platform::Registry empty;
    platform::Host noPlugins{platform::kHostAbiVersion, &bare, &bare, &empty};
    EXPECT_EQ(loaded.entry(&noPlugins), 0);
    ASSERT_TRUE(test::spinUntil([&] { return started(bare); }));
    EXPECT_TRUE(bare.windowTitle().endsWith("Vantle"));
    EXPECT_FALSE(bare.isVisible());
    // The last host given points at locals of this test, so it must not stay set after they are
    // gone.
    platform::setHost(nullptr);
}

TEST_F(RunnerTest, AFailedLoadSaysWhatAndWhere) {
    QFile junk(dir_.filePath("libApp.so"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    QTemporaryDir empty;
    // Two ways to fail: a folder without the library, and one where the file is there but is no
    // library. Both errors must name the full path.
    for (const QString& dir : {empty.path(), dir_.path()}) {
        LoadedApp loaded = loadAppLibrary(dir);
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(loaded.error.contains(dir + "/libApp.so")) << loaded.error.toStdString();
    }
}

}  // namespace
}  // namespace vt::runner
