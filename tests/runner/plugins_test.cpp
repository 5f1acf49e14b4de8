// The runner's plug-ins, each driven through its channel.

#include "plugins/plugins.h"
#include "runner.h"
#include "support/async.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace vt::runner {
namespace {

using platform::ChannelError;
using test::await;

QVariant call(platform::Channel& channel, const QString& method, const QVariantMap& args = {}) {
    return await(channel.invoke(method, args));
}

QString errorCode(platform::Channel& channel, const QString& method, const QVariantMap& args = {}) {
    try {
        call(channel, method, args);
    } catch (const ChannelError& e) {
        return e.code();
    }
    return QStringLiteral("no error");
}

TEST(Plugins, RegisteredInOrderOneChannelEach) {
    platform::Registry registry;
    QWidget window;
    registerGeneratedPlugins(registry, &window);
    EXPECT_EQ(registry.names(), (QStringList{"vt/updater", "vt/secure_store", "vt/screen", "vt/prefs",
                                             "vt/url_launcher", "vt/window_manager"}));
}

TEST(Plugins, UpdaterAnswersForABuildFolderWithoutTouchingIt) {
    auto updater = makeUpdaterPlugin();
    // The test program runs from the build folder, not from an install.
    const QVariantMap checked =
        call(*updater, "check", {{"index", "https://static.example.com/vantle/app-archive.json"}}).toMap();
    EXPECT_EQ(checked.value("phase"), "fresh-install");
    EXPECT_EQ(errorCode(*updater, "check"), "bad-args");
    EXPECT_EQ(errorCode(*updater, "state", {{"after", "x"}}), "bad-args");
    EXPECT_EQ(errorCode(*updater, "anything"), "unknown-method");
}

TEST(Plugins, ScreenDescribesThePrimaryScreen) {
    auto screen = makeScreenPlugin();
    const QVariantMap info = call(*screen, "primaryDisplay").toMap();
    const QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(info.value("width").toDouble(), primary->geometry().width());
    EXPECT_EQ(info.value("visibleHeight").toDouble(), primary->availableGeometry().height());
    EXPECT_GT(info.value("scaleFactor").toDouble(), 0.0);
    EXPECT_EQ(errorCode(*screen, "allDisplays"), "unknown-method");
}

TEST(Plugins, WindowManagerDrivesTheWindow) {
    auto window = std::make_unique<QWidget>();
    auto wm = makeWindowManagerPlugin(window.get());
    call(*wm, "ensureInitialized");
    call(*wm, "waitUntilReadyToShow");
    EXPECT_TRUE(window->testAttribute(Qt::WA_WState_Polished));
    EXPECT_FALSE(window->isVisible());
    call(*wm, "show");
    call(*wm, "focus");
    EXPECT_TRUE(window->isVisible());
    call(*wm, "setTitle", {{"title", "Vantle"}});
    EXPECT_EQ(window->windowTitle(), "Vantle");
    call(*wm, "setBrightness", {{"brightness", "dark"}});
    EXPECT_EQ(window->property("vtBrightness").toString(), "dark");

    EXPECT_EQ(errorCode(*wm, "setBrightness", {{"brightness", "sepia"}}), "bad-args");
    EXPECT_EQ(errorCode(*wm, "setTitle"), "bad-args");
    EXPECT_EQ(errorCode(*wm, "maximize"), "unknown-method");
    EXPECT_EQ(window->property("vtBrightness").toString(), "dark");

    window.reset();
    EXPECT_EQ(errorCode(*wm, "show"), "unavailable");
}

// Stands in for the desktop so nothing really opens.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

TEST(Plugins, UrlLauncherOpensOnlyWebAndMailAddresses) {
    UrlSink sink;
    const QStringList schemes{"https", "http", "mailto", "file", "javascript", "ftp", "smb"};
    for (const QString& scheme : schemes) QDesktopServices::setUrlHandler(scheme, &sink, "open");
    auto launcher = makeUrlLauncherPlugin();

    const struct {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://example.com/path?q=1#f", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"http://127.0.0.1:8080/vt", true},
        {"mailto:help@example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/file", false},
        {"smb://host/share", false},
        {"https://", false},
        {"mailto:", false},
        {"example.com", false},
        {"", false},
        {"https://exa mple.com", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        sink.opened.clear();
        EXPECT_EQ(call(*launcher, "canLaunch", {{"url", c.url}}).toBool(), c.opens);
        EXPECT_TRUE(sink.opened.isEmpty());
        EXPECT_EQ(call(*launcher, "launch", {{"url", c.url}}).toBool(), c.opens);
        EXPECT_EQ(sink.opened.size(), c.opens ? 1 : 0);
    }
    EXPECT_EQ(errorCode(*launcher, "launch"), "bad-args");
    for (const QString& scheme : schemes) QDesktopServices::unsetUrlHandler(scheme);
}

class PrefsPluginTest : public ::testing::Test {
protected:
    SettingsOpener openerAt(const QString& path) {
        return [path] { return std::make_unique<QSettings>(path, QSettings::IniFormat); };
    }
    QString path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

TEST_F(PrefsPluginTest, ValuesKeepTheirTypeAcrossRestarts) {
    auto prefs = makePrefsPlugin(openerAt(path("a.conf")));
    const QVariantMap values{
        {"vt.theme_mode", QStringLiteral("dark")},
        {"vt.order_pct", 0.35},
        {"vt.update_last_check", qint64(1'700'000'000'123)},
        {"vt.how_to_play_seen", true},
        {"vt.session_lesson", QStringLiteral("{\"a\":1}")},
        {"vt.odd", QStringLiteral("@Variant(not really)")},
    };
    for (auto it = values.begin(); it != values.end(); ++it) call(*prefs, "set", {{"key", it.key()}, {"value", it.value()}});
    call(*prefs, "remove", {{"key", "vt.odd"}});

    // A copy is read from disk as a new process would, past Qt's in-process cache.
    ASSERT_TRUE(QFile::copy(path("a.conf"), path("b.conf")));
    auto restarted = makePrefsPlugin(openerAt(path("b.conf")));
    QVariantMap expected = values;
    expected.remove("vt.odd");
    const QVariantMap got = call(*restarted, "getAll", {{"keys", QStringList(values.keys()) << "vt.absent"}}).toMap();
    EXPECT_EQ(got, expected);
    for (auto it = expected.begin(); it != expected.end(); ++it) EXPECT_EQ(got.value(it.key()).typeId(), it.value().typeId()) << it.key().toStdString();
}

TEST_F(PrefsPluginTest, DamagedFileReadsAsEmptyAndIsReplacedByTheNextWrite) {
    QFile file(path("bad.conf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\x00\xff[[[vt.theme_mode=dark\n[x\n=\n", 31));
    file.close();
    auto prefs = makePrefsPlugin(openerAt(path("bad.conf")));
    EXPECT_EQ(call(*prefs, "getAll", {{"keys", QStringList{"vt.theme_mode"}}}).toMap(), QVariantMap());
    call(*prefs, "set", {{"key", "vt.theme_mode"}, {"value", "light"}});
    EXPECT_EQ(call(*prefs, "getAll", {{"keys", QStringList{"vt.theme_mode"}}}).toMap(),
              (QVariantMap{{"vt.theme_mode", "light"}}));
}

TEST_F(PrefsPluginTest, UnwritableStoreFailsWritesAndReadsEmpty) {
    // A folder standing where the file should be: not writable even for root.
    ASSERT_TRUE(QDir(dir_.path()).mkpath("blocked.conf"));
    auto prefs = makePrefsPlugin(openerAt(path("blocked.conf")));
    EXPECT_EQ(call(*prefs, "getAll", {{"keys", QStringList{"vt.theme_mode"}}}).toMap(), QVariantMap());
    EXPECT_EQ(errorCode(*prefs, "set", {{"key", "vt.theme_mode"}, {"value", "dark"}}), "write-failed");
    EXPECT_EQ(errorCode(*prefs, "remove", {{"key", "vt.theme_mode"}}), "write-failed");
}

TEST_F(PrefsPluginTest, BadCalls) {
    auto prefs = makePrefsPlugin(openerAt(path("c.conf")));
    EXPECT_EQ(errorCode(*prefs, "set", {{"key", "vt.theme_mode"}}), "bad-args");
    EXPECT_EQ(errorCode(*prefs, "set", {{"value", "dark"}}), "bad-args");
    EXPECT_EQ(errorCode(*prefs, "remove", {{"key", ""}}), "bad-args");
    EXPECT_EQ(errorCode(*prefs, "clear"), "unknown-method");
    EXPECT_FALSE(QFile::exists(path("c.conf")));
}

}  // namespace
}  // namespace vt::runner

#include "plugins_test.moc"
