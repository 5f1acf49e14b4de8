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

#include <QSemaphore>
#include <QTimer>

#include <gtest/gtest.h>

#include <string_view>

namespace vt::runner {
namespace {

using platform::ChannelError;
using test::await;

// Waits for the reply, so a failed call surfaces here as a ChannelError.
QVariant call(platform::Channel& channel, const QString& method, const QVariantMap& args = {}) {
    return await(channel.invoke(method, args));
}

// Drops the result and gives back the error code, or "no error" when the call succeeds. Anything
// other than a ChannelError passes through and fails the test.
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
    // The list below fixes both the names and their order, so adding or moving a plug-in means
    // changing it too.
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
    // Without an index the known method complains about its arguments, as state does about text
    // for "after"; a name the plug-in does not know gets a different code.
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
    // The scale depends on the machine running the test, so it is checked for being positive and
    // not against a number.
    EXPECT_GT(info.value("scaleFactor").toDouble(), 0.0);
    EXPECT_EQ(errorCode(*screen, "allDisplays"), "unknown-method");
}

TEST(Plugins, WindowManagerDrivesTheWindow) {
    // Held by pointer so that the window can be destroyed before the plug-in at the end of the
    // test.
    auto window = std::make_unique<QWidget>();
    auto wm = makeWindowManagerPlugin(window.get());
    call(*wm, "ensureInitialized");
    call(*wm, "waitUntilReadyToShow");
    // Getting ready polishes the widget, which applies its style, while leaving it hidden. The
    // window can then be shown with its final look.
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
    // The refused "sepia" must leave the earlier value standing.
    EXPECT_EQ(window->property("vtBrightness").toString(), "dark");

    window.reset();
    // The plug-in outlives the window and has to notice that it is gone, answering with an error
    // instead of using the old pointer.
    EXPECT_EQ(errorCode(*wm, "show"), "unavailable");
}

// Stands in for the desktop so nothing really opens.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Qt calls this by the name given to setUrlHandler, so it has to stay a slot named open.
    void open(const QUrl& url) { opened.append(url); }
};

TEST(Plugins, UrlLauncherOpensOnlyWebAndMailAddresses) {
    UrlSink sink;
    const QStringList schemes{"https", "http", "mailto", "file", "javascript", "ftp", "smb"};
    // Schemes that must be refused get a handler too. If the launcher let one through, it would
    // land in the sink and be counted instead of reaching the desktop.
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
        // Asking whether an address can be opened must not open it.
        EXPECT_TRUE(sink.opened.isEmpty());
        EXPECT_EQ(call(*launcher, "launch", {{"url", c.url}}).toBool(), c.opens);
        EXPECT_EQ(sink.opened.size(), c.opens ? 1 : 0);
    }
    EXPECT_EQ(errorCode(*launcher, "launch"), "bad-args");
    // The sink is a local object, so the handlers are taken off before it is destroyed.
    for (const QString& scheme : schemes) QDesktopServices::unsetUrlHandler(scheme);
}

// GoogleTest builds a new fixture for each test, so each one gets its own temporary folder and
// file names cannot clash between tests. The folder is removed with the fixture.
class PrefsPluginTest : public ::testing::Test {
protected:
    // Read and write for the owner, nothing for anyone else.
    static bool ownerOnly(const QString& file) {
        const auto p = QFile::permissions(file);
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                            QFile::WriteOther | QFile::ExeOther;
        // Both owner bits must be set and no group or other bit may be: 0600 passes, while 0644
        // fails on the two read bits. The owner's execute bit is not looked at.
        return (p & (QFile::ReadOwner | QFile::WriteOwner)) == (QFile::ReadOwner | QFile::WriteOwner) && !(p & others);
    }
    SettingsOpener openerAt(const QString& path) { return settingsFile(path); }
    QString path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

TEST_F(PrefsPluginTest, ValuesKeepTheirTypeAcrossRestarts) {
    auto prefs = makePrefsPlugin(openerAt(path("a.conf")));
    // The values are picked to strain an INI file: a time stamp too large for 32 bits, text with
    // quotes and braces, and text that begins like the @Variant marker QSettings uses for its own
    // encoded values.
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
    // The absent key is asked for along with the others and must be left out of the reply, as must
    // the removed one.
    const QVariantMap got = call(*restarted, "getAll", {{"keys", QStringList(values.keys()) << "vt.absent"}}).toMap();
    EXPECT_EQ(got, expected);
    // Comparing the maps is not enough, since QVariant treats numbers of different types as equal;
    // the type ids show that a bool or a 64-bit integer came back as itself.
    for (auto it = expected.begin(); it != expected.end(); ++it) EXPECT_EQ(got.value(it.key()).typeId(), it.value().typeId()) << it.key().toStdString();
}

// One bad line must not cost the guest id: what can still be read is read, the damaged
// file is copied aside before anything is written over it, and the next write keeps
// what was read.
TEST_F(PrefsPluginTest, DamagedFileKeepsWhatCanBeReadAndACopy) {
    using namespace std::string_view_literals;
    struct Case {
        const char* what;
        // A view with an explicit length, because some of the contents hold a zero byte at which a
        // plain C string would end. The sv suffix and the sized QByteArray below keep the length
        // for the same reason.
        std::string_view bytes;
        QVariantMap readable;
    };
    const QString guest = QStringLiteral("0123456789abcdef0123456789abcdef");
    // In the first case vt.last_mode follows the broken section lines and so is not among the
    // readable keys. In the second the open quote costs the theme line after it. The third yields
    // an empty map, not an error.
    const Case cases[] = {
        {"a stray section and binary bytes",
         "[General]\nvt.guest_id=0123456789abcdef0123456789abcdef\nvt.theme_mode=dark\n\x00\xff[[[bad\n[x\n=\nvt.last_mode=a\n"sv,
         {{"vt.guest_id", guest}, {"vt.theme_mode", "dark"}}},
        {"an unterminated quote", "[General]\nvt.guest_id=0123456789abcdef0123456789abcdef\n\"open=1\nvt.theme_mode=dark\n"sv,
         {{"vt.guest_id", guest}}},
        {"nothing readable", "\x00\xff[[[vt.theme_mode=dark\n[x\n=\n"sv, {}},
    };
    const QStringList keys{"vt.guest_id", "vt.theme_mode", "vt.last_mode"};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new name for each case, so that settings Qt has cached for one file do not show up in
        // the next.
        const QString file = path(QStringLiteral("bad%1.conf").arg(++n));
        const QByteArray damaged(c.bytes.data(), static_cast<qsizetype>(c.bytes.size()));
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(damaged);
        }
        auto prefs = makePrefsPlugin(openerAt(file));
        EXPECT_EQ(call(*prefs, "getAll", {{"keys", keys}}).toMap(), c.readable);

        // The copy must exist after a mere read, before anything has been written. It holds the
        // same private values as the original, so it needs the same permissions.
        QFile backup(file + ".damaged");
        ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
        EXPECT_EQ(backup.readAll(), damaged);
        backup.close();
        EXPECT_TRUE(ownerOnly(backup.fileName()));

        call(*prefs, "set", {{"key", "vt.order_pct"}, {"value", 0.5}});
        QVariantMap after = c.readable;
        after.insert("vt.order_pct", 0.5);
        // A new plug-in reads the result, so the check does not rest on what the first one
        // remembers. In the first case it must find three keys: the two that were readable and the
        // one just added.
        EXPECT_EQ(call(*makePrefsPlugin(openerAt(file)), "getAll", {{"keys", QStringList(keys) << "vt.order_pct"}}).toMap(),
                  after);
        // Whole again: the copy of the damaged file stays as it was.
        ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
        EXPECT_EQ(backup.readAll(), damaged);
    }
}

TEST_F(PrefsPluginTest, UnreadableStoreFailsReadsAndWrites) {
    // A folder standing where the file should be: not readable as a file, even for root.
    ASSERT_TRUE(QDir(dir_.path()).mkpath("blocked.conf"));
    auto prefs = makePrefsPlugin(openerAt(path("blocked.conf")));
    // An unreadable store is an error and not an empty answer, so a caller can tell it from a
    // store with no settings. Removing a key counts as a write and gives the same code as set.
    EXPECT_EQ(errorCode(*prefs, "getAll", {{"keys", QStringList{"vt.theme_mode"}}}), "read-failed");
    EXPECT_EQ(errorCode(*prefs, "set", {{"key", "vt.theme_mode"}, {"value", "dark"}}), "write-failed");
    EXPECT_EQ(errorCode(*prefs, "remove", {{"key", "vt.theme_mode"}}), "write-failed");
}

// The file holds the guest id, which is as good as a login to the guest's games.
TEST_F(PrefsPluginTest, TheFileIsReadableByItsOwnerOnly) {
    // The folder sub does not exist yet, so the first write has to create it along with the file.
    const QString fresh = path("sub/fresh.conf");
    call(*makePrefsPlugin(openerAt(fresh)), "set", {{"key", "vt.guest_id"}, {"value", "0123456789abcdef"}});
    EXPECT_TRUE(ownerOnly(fresh));

    // A file made before is closed up at the next write.
    const QString old = path("old.conf");
    {
        QFile out(old);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[General]\nvt.theme_mode=dark\n");
    }
    // Starts the file at 0644, readable by everyone, so that the check below can pass only if the
    // write tightened it.
    ASSERT_TRUE(QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    call(*makePrefsPlugin(openerAt(old)), "set", {{"key", "vt.guest_id"}, {"value", "0123456789abcdef"}});
    EXPECT_TRUE(ownerOnly(old));
}

// A file no app of ours would grow to is damaged: set aside whole, never parsed, and the
// store starts again empty. One at the cap is still read.
TEST_F(PrefsPluginTest, AnOversizedFileIsSetAsideUnread) {
    struct Case {
        const char* what;
        qint64 size;
        bool setAside;
    };
    // The limit is inclusive: a file of exactly kMaxSettingsBytes is parsed, and one more byte has
    // it set aside.
    const Case cases[] = {{"at the cap", kMaxSettingsBytes, false}, {"one byte over", kMaxSettingsBytes + 1, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("big%1.conf").arg(++n));
        QByteArray bytes("[General]\nvt.theme_mode=dark\nvt.session_lesson=");
        // Pads the last value to reach the exact size. The text so far is 47 bytes and one byte is
        // kept for the newline, so size - 48 letters are added.
        bytes += QByteArray(c.size - bytes.size() - 1, 'a') + '\n';
        ASSERT_EQ(bytes.size(), c.size);
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        auto prefs = makePrefsPlugin(openerAt(file));
        const QVariantMap got = call(*prefs, "getAll", {{"keys", QStringList{"vt.theme_mode"}}}).toMap();
        EXPECT_EQ(got.value("vt.theme_mode").toString(), c.setAside ? QString() : QStringLiteral("dark"));
        // QFileInfo gives 0 for a file that does not exist, so 0 here means that no copy was made.
        // For the oversized file the copy must have the full size, not a shortened one.
        EXPECT_EQ(QFileInfo(file + ".damaged").size(), c.setAside ? c.size : 0);
        if (c.setAside) {
            EXPECT_TRUE(ownerOnly(file + ".damaged"));
        }
        call(*prefs, "set", {{"key", "vt.order_pct"}, {"value", 0.5}});
        // Tells the two outcomes apart by size after a write: the store that started again holds
        // one small value, while the file at the cap still carries its long lesson.
        EXPECT_EQ(QFileInfo(file).size() < 1024, c.setAside);
    }
}

// The store works on a worker of its own: while the disk holds a call up, the window's
// events go on, and the calls still finish in the order they were made.
TEST_F(PrefsPluginTest, ASlowStoreNeverHoldsTheWindowUp) {
    // Starts with no permits, so the first open blocks until the test releases some. The opener
    // refers to it, so it is declared before the plug-in and outlives it.
    QSemaphore disk;
    const QString file = path("slow.conf");
    const SettingsOpener plain = openerAt(file);
    auto prefs = makePrefsPlugin([&disk, plain] {
        disk.acquire();
        return plain();
    });
    // Neither call is awaited yet, so both are pending while the store is held.
    auto first = prefs->invoke("set", QVariantMap{{"key", "vt.theme_mode"}, {"value", "dark"}});
    auto second = prefs->invoke("set", QVariantMap{{"key", "vt.theme_mode"}, {"value", "light"}});
    bool ticked = false;
    // A zero timer fires as soon as the event loop turns. Had the store been opened on this
    // thread, acquire() would block it and the timer could not fire.
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    test::spinUntil([&] { return ticked; });
    EXPECT_TRUE(ticked) << "the event loop ran while the store was held";
    EXPECT_FALSE(first.isReady());
    // Each open takes a permit, and there are further opens to come, so far more are released than
    // needed.
    disk.release(1000);  // every open from now on
    await(std::move(first));
    await(std::move(second));
    // Both calls wrote the same key, so finding the second value shows that they ran in the order
    // they were made.
    EXPECT_EQ(call(*prefs, "getAll", {{"keys", QStringList{"vt.theme_mode"}}}).toMap().value("vt.theme_mode"), "light");
}

// A copy of the file as it stood, before a damaged value in it is replaced.
TEST_F(PrefsPluginTest, KeepsACopyOfTheFileWhenAsked) {
    const QString file = path("guest.conf");
    auto prefs = makePrefsPlugin(openerAt(file));
    call(*prefs, "set", {{"key", "vt.guest_id"}, {"value", "bad guest id with spaces!!"}});
    // The file itself is well formed and just the value is bad, so the store has no reason to make
    // a copy unasked. The call has to come before the next set, which replaces the value.
    call(*prefs, "keepDamagedCopy");
    call(*prefs, "set", {{"key", "vt.guest_id"}, {"value", "0123456789abcdef0123456789abcdef"}});
    // Read directly with QSettings and not through the plug-in, so the copy is judged as an
    // ordinary INI file.
    QSettings copy(file + ".damaged", QSettings::IniFormat);
    EXPECT_EQ(copy.value("vt.guest_id").toString(), "bad guest id with spaces!!");
    EXPECT_TRUE(ownerOnly(file + ".damaged"));
    EXPECT_EQ(call(*prefs, "getAll", {{"keys", QStringList{"vt.guest_id"}}}).toMap().value("vt.guest_id"),
              "0123456789abcdef0123456789abcdef");
}

TEST_F(PrefsPluginTest, BadCalls) {
    auto prefs = makePrefsPlugin(openerAt(path("c.conf")));
    EXPECT_EQ(errorCode(*prefs, "set", {{"key", "vt.theme_mode"}}), "bad-args");
    EXPECT_EQ(errorCode(*prefs, "set", {{"value", "dark"}}), "bad-args");
    // An empty key is refused just like a missing one.
    EXPECT_EQ(errorCode(*prefs, "remove", {{"key", ""}}), "bad-args");
    EXPECT_EQ(errorCode(*prefs, "clear"), "unknown-method");
    // The refused calls leave no file behind, so arguments are checked before anything is written.
    EXPECT_FALSE(QFile::exists(path("c.conf")));
}

}  // namespace
}  // namespace vt::runner

#include "plugins_test.moc"
