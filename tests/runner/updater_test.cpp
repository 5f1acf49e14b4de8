// The self-updater against the local server's signed release index: offered, downloaded
// with progress, checked, installed beside the running version and switched to, and
// every tampered or unfit release refused without touching the install.

#include "core/platform/channels.h"
#include "features/update/data/desktop_updater.h"
#include "plugins/plugins.h"
#include "support/async.h"
#include "support/devserver.h"
#include "updater/archive_check.h"
#include "updater/install_health.h"
#include "updater/self_updater.h"
#include "updater/tar_unpack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <sys/stat.h>

namespace vt::runner {
namespace {

using test::await;
using test::DevServer;

// Drives SelfUpdater through check, download and restart against a local server, then looks at the
// version folders, the "current" link, the staging folder and the trial record left behind.
// offer() sets the release on the server; Install lays out a scratch install and plays the
// relaunched version through the callbacks in its config. Other tests call the start-up check and
// the tar unpacker directly, and the last one goes through the app's DesktopUpdater and a
// registered plug-in. The server is shared by the whole process, so SetUp resets it before each
// Updater test.
DevServer& server() { return DevServer::shared(); }

// Creates missing parent folders and replaces an existing file. The ASSERT returns from this
// helper only: the calling test is marked failed but runs on.
void writeFile(const QString& path, const QByteArray& content, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    if (executable) f.setPermissions(f.permissions() | QFile::ExeOwner);
}

// An install of the running version 0.3.24+30, laid out as the updater expects. The new
// version it relaunches runs the runner's own start-up check and confirms its window, as a
// healthy one would, unless the test says it dies at once or never comes up.
struct Install {
    // How the relaunched version behaves: healthy confirms its start, diesAtOnce is reported as no
    // longer alive, and hangs stays alive but never confirms.
    enum class Start { healthy, diesAtOnce, hangs };
    QTemporaryDir dir;
    QString root() const { return dir.path(); }
    QString running() const { return root() + "/versions/0.3.24+30"; }
    QStringList relaunched;
    int quits = 0;
    int stops = 0;
    // False makes the relaunch callback report that no process could be started; the attempt is
    // still recorded in relaunched.
    bool relaunchWorks = true;
    Start start = Start::healthy;

    Install() {
        writeFile(running() + "/vantle", "#!/bin/sh\n", true);
        writeFile(running() + "/libApp.so", "old");
        EXPECT_TRUE(QFile::link("versions/0.3.24+30", root() + "/current"));
    }
    // symLinkTarget() gives an absolute path even though the link itself is relative:
    // "versions/0.3.24+30" under /tmp/x reads as /tmp/x/versions/0.3.24+30. That is why tests can
    // compare it with running().
    QString current() const { return QFileInfo(root() + "/current").symLinkTarget(); }
    // Sorted by name, so a test can compare the whole list with the expected one.
    QStringList versions() const { return QDir(root() + "/versions").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); }
    QStringList staged() const { return QDir(root() + "/staging").entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }

    // The callbacks capture this, so the Install must outlive each updater made from the config.
    // Tests declare the Install first for that reason. An empty appDir means the running version's
    // folder.
    UpdaterConfig config(const QString& appDir = {}) {
        UpdaterConfig c;
        c.platform = "linux";
        c.version = "0.3.24";
        c.build = 30;
        // The key is asked of the server here, so the server must be up before a config is made.
        c.publicKey = QByteArray::fromBase64(QByteArray::fromStdString(
            server().request("GET", "/__dev/update").json().at("public_key").get<std::string>()));
        c.appDir = appDir.isEmpty() ? running() : appDir;
        // Called in place of starting a process. The healthy case runs the new version's whole
        // start before returning, so its confirmation is already there when the updater first
        // looks for it.
        c.relaunch = [this](const QString& program, const QString&) {
            relaunched << program;
            if (!relaunchWorks) return false;
            if (start == Start::healthy) {
                // The program is given as current/vantle. canonicalPath() follows the link to the
                // real version folder, so this names the new version only because "current" is
                // switched before the relaunch.
                const QString newDir = QFileInfo(program).canonicalPath();
                EXPECT_EQ(checkInstallAtStart(newDir, {}), StartAction::run);
                confirmStarted(newDir);
            }
            return true;
        };
        c.relaunchedAlive = [this] { return start != Start::diesAtOnce; };
        c.stopRelaunched = [this] { ++stops; };
        c.confirmTimeout = std::chrono::milliseconds(0);  // a hang is seen at the first look
        c.quit = [this] { ++quits; };
        return c;
    }
};

QUrl indexUrl() { return QUrl(server().origin() + "/vantle/app-archive.json"); }

// Call it before the updater's check, which reads the index. Any tamper value other than "none"
// asks the server for a spoiled release; the table of refused releases below shows what each one
// leads to.
void offer(const std::string& version, int build, const std::string& tamper = "none") {
    const nlohmann::ordered_json body{{"version", version}, {"build", build}, {"tamper", tamper}};
    ASSERT_EQ(server().request("POST", "/__dev/update", body.dump()).status, 200);
}

QString phaseOf(const QVariantMap& snapshot) { return snapshot.value("phase").toString(); }

// Where the server keeps the archive of the release on offer.
QString archivePath() {
    const auto index = server().request("GET", "/vantle/app-archive.json").json();
    const auto& platforms = index.at("platforms");
    // The index may have no linux entry, and at() would throw on it, so a fixed path is returned
    // instead.
    if (!platforms.contains("linux")) return "/vantle/archives/none";
    return "/vantle/" + QString::fromStdString(platforms.at("linux").at("url").get<std::string>());
}

// Checked and downloaded, ready for restart.
void readyToInstall(SelfUpdater& updater) {
    // These ASSERTs return from this helper only. A test that calls it goes on to its next step
    // even when the release never became ready.
    ASSERT_EQ(phaseOf(await(updater.check(indexUrl()))), "available");
    const QVariantMap s = await(updater.download());
    ASSERT_EQ(phaseOf(s), "ready") << s.value("error").toString().toStdString();
}

class Updater : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server().running());
        // Tests below check exact request counts and plant faults, so each has to start from a
        // server without the traces of the one before.
        server().reset();
    }
};

// The folder's mode bits.
int modeOf(const QString& path) {
    // lstat() looks at a link itself rather than at its target. The mask drops the file type and
    // keeps the mode: 0100644 becomes 0644. A path that cannot be read gives -1, which equals no
    // mode.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

// A umask for the length of a test.
struct Umask {
    // umask() sets the new mask and returns the old one, which the destructor puts back. The mask
    // belongs to the whole process. Under 077 a folder created with 0755 ends up as 0700, so a
    // mode of 0755 has to be set explicitly.
    explicit Umask(mode_t mask) : previous(::umask(mask)) {}
    ~Umask() { ::umask(previous); }
    mode_t previous;
};

TEST_F(Updater, OfferedDownloadedCheckedInstalledBesideAndSwitched) {
    const Umask strict(077);  // the modes below do not come from the umask
    Install install;
    // An older version still lying around goes once the new one has confirmed its start.
    writeFile(install.root() + "/versions/0.3.23+29/vantle", "#!/bin/sh\n", true);
    offer("0.3.25", 31);
    SelfUpdater updater(install.config());

    const QVariantMap checked = await(updater.check(indexUrl()));
    EXPECT_EQ(phaseOf(checked), "available");
    EXPECT_EQ(checked.value("version").toString(), "0.3.25+31");

    // Follow the download the way the app does: every state past the last one seen.
    QList<QVariantMap> seen;
    bool following = true;
    auto follow = [&]() -> QCoro::Task<> {
        // Starts from the number of the present state, so the first new one is the start of the
        // download. Each pass asks for a state past the last seen, and the first that is not
        // "downloading" ends the loop.
        qint64 after = updater.seq();
        while (following) {
            const QVariantMap s = co_await updater.stateAfter(after);
            after = s.value("seq").toLongLong();
            seen << s;
            if (phaseOf(s) != "downloading") break;
        }
    };
    // A QCoro task runs at once up to its first wait. Started before download(), the follower is
    // already waiting when the first state changes; started after it, it could miss that state.
    auto followed = follow();
    const QVariantMap downloaded = await(updater.download());
    await(std::move(followed));
    EXPECT_EQ(phaseOf(downloaded), "ready");
    // At least one "downloading" state and the one that ended the loop.
    ASSERT_GE(seen.size(), 2);
    EXPECT_EQ(phaseOf(seen.first()), "downloading");
    const qint64 size = server().request("GET", "/vantle/app-archive.json").json()["platforms"]["linux"]["size"].get<qint64>();
    // The total is already known in the first state and equals the size given in the index.
    EXPECT_EQ(seen.first().value("total").toLongLong(), size);
    EXPECT_EQ(downloaded.value("received").toLongLong(), size);
    for (qsizetype i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i].value("received").toLongLong(), seen[i - 1].value("received").toLongLong());
    EXPECT_EQ(install.versions(), (QStringList{"0.3.23+29", "0.3.24+30"})) << "nothing is unpacked before restart";
    // Only the owner may enter the folder where the archive waits, while the installed files
    // checked further down are readable by all.
    EXPECT_EQ(modeOf(install.root() + "/staging"), 0700);

    const QVariantMap restarted = await(updater.restart());
    EXPECT_EQ(phaseOf(restarted), "installing");
    EXPECT_EQ(install.versions(), (QStringList{"0.3.24+30", "0.3.25+31"})) << "the current and the previous version";
    EXPECT_EQ(install.current(), install.root() + "/versions/0.3.25+31");
    const QString fresh = install.root() + "/versions/0.3.25+31";
    EXPECT_EQ(modeOf(fresh), 0755);
    EXPECT_EQ(modeOf(fresh + "/share"), 0755);
    EXPECT_EQ(modeOf(fresh + "/vantle"), 0755);
    EXPECT_EQ(modeOf(fresh + "/libApp.so"), 0644);
    QFile release(fresh + "/share/release.txt");
    ASSERT_TRUE(release.open(QIODevice::ReadOnly));
    EXPECT_EQ(release.readAll(), "0.3.25+31\n");
    QFile old(install.running() + "/libApp.so");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old") << "the previous version stays as it was";
    // The relaunch goes through the "current" link, not through the new version's own folder.
    EXPECT_EQ(install.relaunched, QStringList{install.root() + "/current/vantle"});
    EXPECT_EQ(install.quits, 1);
    EXPECT_TRUE(install.staged().isEmpty());
    // The new version confirmed it came up; its next start forgets the trial.
    const auto layout = InstallLayout::detect(fresh);
    // The record has been through three states by now: installed by the updater, started by the
    // check inside the relaunch callback, then good by confirmStarted(). The second start check
    // below finds it good and removes it.
    ASSERT_TRUE(layout);
    EXPECT_EQ(readTrial(*layout),
              (Trial{"versions/0.3.25+31", "versions/0.3.24+30", Trial::State::good, "versions/0.3.24+30"}));
    EXPECT_EQ(checkInstallAtStart(fresh, {}), StartAction::run);
    EXPECT_FALSE(readTrial(*layout));
}

TEST_F(Updater, TamperedOrUnfitReleasesAreRefusedAndNeverInstalled) {
    struct Case {
        std::string version;
        // The version is compared before the build: 0.3.20 with build 99 is older than the running
        // 0.3.24 with build 30, so the higher build does not make it an update.
        int build;
        std::string tamper;
        QString checkPhase;     // after check
        QString errorContains;  // of the download, when it gets that far
    };
    // The signature covers every field of the index entry, so a forged one fails the
    // check itself and nothing is downloaded; a changed archive fails its SHA-256.
    const Case cases[] = {
        {"0.3.25", 31, "byte", "available", "SHA-256"},
        {"0.3.25", 31, "signature", "failed", "签名"},
        {"0.3.25", 31, "size", "failed", "签名"},
        {"0.3.25", 31, "relabel", "failed", "签名"},
        {"0.3.24", 30, "none", "up-to-date", {}},
        {"0.3.20", 99, "none", "up-to-date", {}},
        {"0.3.25", 31, "missing", "up-to-date", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tamper + " " + c.version);
        // A new install for each case, so nothing left by one refusal can hide or cause the result
        // of the next.
        Install install;
        offer(c.version, c.build, c.tamper);
        SelfUpdater updater(install.config());
        const QVariantMap checked = await(updater.check(indexUrl()));
        EXPECT_EQ(phaseOf(checked), c.checkPhase);
        if (c.checkPhase == "failed") {
            EXPECT_TRUE(checked.value("error").toString().contains(c.errorContains)) << checked.value("error").toString().toStdString();
            EXPECT_EQ(server().requestCount(archivePath().toStdString()), 0);
        }
        if (c.checkPhase == "available") {
            const QVariantMap s = await(updater.download());
            EXPECT_EQ(phaseOf(s), "failed");
            EXPECT_TRUE(s.value("error").toString().contains(c.errorContains)) << s.value("error").toString().toStdString();
            // A restart after a failed download must not install anything; it stays failed.
            EXPECT_EQ(phaseOf(await(updater.restart())), "failed");
        }
        // Checked for every case, also the ones that are merely up to date: same versions, same
        // link, nothing staged, nothing relaunched.
        EXPECT_EQ(install.versions(), QStringList{"0.3.24+30"});
        EXPECT_EQ(install.current(), install.running());
        EXPECT_TRUE(install.staged().isEmpty()) << install.staged().join(",").toStdString();
        EXPECT_TRUE(install.relaunched.isEmpty());
    }
}

TEST_F(Updater, ABadIndexOrAddressFailsTheCheck) {
    Install install;
    SelfUpdater updater(install.config());
    // The second value is a word the error must contain, so each broken index is known to fail at
    // its own step: parsing, the entry's shape, the version. A version becomes a folder name under
    // versions, so "../1" cannot be accepted.
    const std::pair<std::string, std::string> indexes[] = {
        {"{", "json"},
        {R"({"platforms": {"linux": "x"}})", "entry"},
        {R"({"platforms": {"linux": {"version": "../1", "build": 31}}})", "version"},
    };
    for (const auto& [body, what] : indexes) {
        // Answered with status 200, so it is the body that fails the check and not the transfer.
        server().addFault({{"path", "/vantle/app-archive.json"}, {"status", 200}, {"body", body}});
        const QVariantMap s = await(updater.check(indexUrl()));
        EXPECT_EQ(phaseOf(s), "failed") << body;
        EXPECT_TRUE(s.value("error").toString().contains(QString::fromStdString(what))) << body;
    }
    // Plain http to another host is never fetched.
    EXPECT_EQ(phaseOf(await(updater.check(QUrl("http://example.com/vantle/app-archive.json")))), "failed");
    // One request for each of the three broken indexes: a failed check does not ask again by
    // itself.
    EXPECT_EQ(server().requestCount("/vantle/app-archive.json"), 3);
}

TEST_F(Updater, ABuildFolderNeedsAFreshInstallAndIsLeftAlone) {
    QTemporaryDir build;
    writeFile(build.path() + "/bin/vantle", "#!/bin/sh\n", true);
    Install install;
    // The app folder here is a plain bin folder and not versions/<version>, so the updater has no
    // layout to install into. The check then ends without a request, and download() fails too.
    SelfUpdater updater(install.config(build.path() + "/bin"));
    EXPECT_EQ(phaseOf(await(updater.check(indexUrl()))), "fresh-install");
    EXPECT_EQ(phaseOf(await(updater.download())), "failed");
    EXPECT_EQ(server().requestCount("/vantle/app-archive.json"), 0);
    // Still only bin: no staging or versions folder was made next to it.
    EXPECT_EQ(QDir(build.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"bin"});
}

// Success is the new version's word that its window is up, not that a process started.
TEST_F(Updater, ANewVersionThatDoesNotComeUpLeavesTheOldOneCurrent) {
    struct Case {
        const char* what;
        bool relaunchWorks;
        Install::Start start;
        // How often the updater must stop the new process: not at all when none was started, once
        // when one was started and did not confirm.
        int stops;
    };
    const Case cases[] = {
        {"cannot be started", false, Install::Start::healthy, 0},
        {"exits at once", true, Install::Start::diesAtOnce, 1},
        {"never shows its window", true, Install::Start::hangs, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Install install;
        install.relaunchWorks = c.relaunchWorks;
        install.start = c.start;
        offer("0.3.25", 31);
        SelfUpdater updater(install.config());
        readyToInstall(updater);
        const QVariantMap s = await(updater.restart());
        EXPECT_EQ(phaseOf(s), "failed");
        EXPECT_TRUE(s.value("error").toString().contains("新版本没能启动")) << s.value("error").toString().toStdString();
        EXPECT_EQ(install.current(), install.running());
        // The old copy must stay open, as it is the only one the player still has.
        EXPECT_EQ(install.quits, 0);
        EXPECT_EQ(install.stops, c.stops);
        // A record left behind would make the next start treat the failed version as still on
        // trial.
        EXPECT_FALSE(QFileInfo::exists(install.root() + "/trial"));
        EXPECT_TRUE(install.staged().isEmpty()) << install.staged().join(",").toStdString();
        // A version still running is left where it runs; one that is gone goes too.
        EXPECT_EQ(install.versions().size(), c.start == Install::Start::hangs ? 2 : 1) << install.versions().join(",").toStdString();
    }
}

// A download cut short, turned away or refused says what happened, and leaves nothing.
TEST_F(Updater, AFailedDownloadSaysWhatHappened) {
    struct Case {
        const char* what;
        nlohmann::ordered_json fault;
        QString says;
    };
    // The first case promises 100000 bytes and sends 3 before the connection ends. The second has
    // a valid redirect, but to an address without TLS.
    const Case cases[] = {
        {"cut short", {{"raw", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nabc"}}, "连接中途断了"},
        {"a redirect to plain http",
         {{"raw", "HTTP/1.1 302 Found\r\nLocation: http://example.com/a.tar\r\nContent-Length: 0\r\n\r\n"}},
         "不安全的地址"},
        {"not found", {{"status", 404}, {"body", "{}"}}, "服务器回了 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Install install;
        offer("0.3.25", 31);
        SelfUpdater updater(install.config());
        ASSERT_EQ(phaseOf(await(updater.check(indexUrl()))), "available");
        nlohmann::ordered_json fault = c.fault;
        // The archive's path is known only once a release is on offer, so it is added here rather
        // than in the table.
        fault["path"] = archivePath().toStdString();
        server().addFault(fault);
        const QVariantMap s = await(updater.download());
        const QString error = s.value("error").toString();
        EXPECT_EQ(phaseOf(s), "failed");
        EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
        // The cut-off answer did start with status 200. The error must speak of the broken
        // connection and not report a 200 as the reason.
        EXPECT_FALSE(error.contains("服务器回了 200")) << error.toStdString();
        EXPECT_TRUE(install.staged().isEmpty()) << install.staged().join(",").toStdString();
        // Once the server behaves, the same offer downloads.
        EXPECT_EQ(phaseOf(await(updater.download())), "ready");
    }
}

// A server that never finishes cannot hold the download for good, and the player's
// cancel stops it; either way the half-done file goes.
TEST_F(Updater, ADownloadEndsByItsDeadlineOrACancel) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "deadline");
        Install install;
        offer("0.3.25", 31);
        UpdaterConfig config = install.config();
        // The server waits 20000 ms and the deadline is 50 ms, so the deadline comes first by far.
        // The cancel case keeps the default, so that only cancel() ends it early.
        if (!cancel) config.downloadDeadline = std::chrono::milliseconds(50);
        SelfUpdater updater(config);
        ASSERT_EQ(phaseOf(await(updater.check(indexUrl()))), "available");
        server().addFault({{"path", archivePath().toStdString()}, {"delay_ms", 20000}});
        auto download = updater.download();
        // download() runs up to its first wait before it returns, so the phase has already changed
        // and cancel() finds something to stop.
        EXPECT_EQ(updater.phase(), SelfUpdater::Phase::downloading);
        if (cancel) updater.cancel();
        const QVariantMap s = await(std::move(download));
        EXPECT_EQ(phaseOf(s), "failed");
        EXPECT_TRUE(s.value("error").toString().contains(cancel ? "已取消" : "太久")) << s.value("error").toString().toStdString();
        EXPECT_TRUE(install.staged().isEmpty()) << install.staged().join(",").toStdString();
    }
}

// A full disk while unpacking: every write, sync and size is checked, so a short or lost
// write ends the install with the version before still current, and nothing half-done stays.
TEST_F(Updater, AFullDiskNeverBecomesAVersion) {
    struct Case {
        const char* what;
        // A function that makes the calls, so each run gets a fresh set with its own count of
        // space left.
        std::function<UnpackIo()> io;
        QString says;  // empty: installs
    };
    // A disk with room for so many bytes. With 700 and writes of 512, the first is stored whole
    // and leaves 188, the second stores only 188 and says so, and the third fails with ENOSPC.
    auto limited = [](qint64 room) {
        return [room] {
            // Held by a shared pointer because std::function copies what it holds: all copies of
            // write must draw on the same count.
            auto left = std::make_shared<qint64>(room);
            UnpackIo io;
            io.write = [left](int fd, const char* data, std::size_t size) -> ssize_t {
                if (*left <= 0) {
                    errno = ENOSPC;
                    return -1;
                }
                const std::size_t n = std::min<std::size_t>(size, static_cast<std::size_t>(*left));
                *left -= static_cast<qint64>(n);
                return ::write(fd, data, n);
            };
            return io;
        };
    };
    const Case cases[] = {
        {"no room at all", limited(0), "磁盘空间不够"},
        {"room for part of it", limited(700), "磁盘空间不够"},
        {"full when synced", [] {
             UnpackIo io;
             // Some file systems report a full disk only when data is synced, after every write
             // has succeeded. It must give the same message as a failed write.
             io.fsync = [](int) {
                 errno = ENOSPC;
                 return -1;
             };
             return io;
         },
         "磁盘空间不够"},
        {"a failing device", [] {
             UnpackIo io;
             io.write = [](int, const char*, std::size_t) -> ssize_t {
                 // An error other than lack of space gets the general message, so the player is
                 // not told to free space for nothing.
                 errno = EIO;
                 return -1;
             };
             return io;
         },
         "写入新版本失败"},
        {"writes that say done and keep nothing", [] {
             UnpackIo io;
             // Each write claims success and stores nothing, so no return value gives it away.
             // Only comparing the size of the written file with the expected one can find it.
             io.write = [](int, const char*, std::size_t size) { return static_cast<ssize_t>(size); };
             return io;
         },
         "不完整"},
        {"short writes", [] {
             UnpackIo io;
             // Writing at most 7 bytes a call is allowed by write(), not an error. The unpacker
             // has to go on with the rest, and the install must succeed.
             io.write = [](int fd, const char* data, std::size_t size) { return ::write(fd, data, std::min<std::size_t>(size, 7)); };
             return io;
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Install install;
        offer("0.3.25", 31);
        UpdaterConfig config = install.config();
        // A case replaces only the calls it sets; the others keep the defaults of UnpackIo.
        config.unpackIo = c.io();
        SelfUpdater updater(config);
        // The download must reach "ready" in every case: the replaced calls matter only to the
        // unpacking, which starts with restart().
        readyToInstall(updater);
        const QVariantMap s = await(updater.restart());
        if (c.says.isEmpty()) {
            EXPECT_EQ(phaseOf(s), "installing");
            EXPECT_EQ(install.current(), install.root() + "/versions/0.3.25+31");
            // The checks below are for refused installs, where the old version must still be the
            // only one.
            continue;
        }
        EXPECT_EQ(phaseOf(s), "failed");
        EXPECT_TRUE(s.value("error").toString().contains(c.says)) << s.value("error").toString().toStdString();
        EXPECT_EQ(install.current(), install.running());
        EXPECT_EQ(install.versions(), QStringList{"0.3.24+30"});
        EXPECT_TRUE(install.staged().isEmpty()) << install.staged().join(",").toStdString();
        EXPECT_TRUE(install.relaunched.isEmpty());
    }
}

// A copy of the old version still open installs the release the install already runs:
// into a folder of its own, never over the one "current" names.
TEST_F(Updater, AVersionFolderInUseIsNeverWrittenOver) {
    Install install;
    offer("0.3.25", 31);
    {
        SelfUpdater first(install.config());
        readyToInstall(first);
        ASSERT_EQ(phaseOf(await(first.restart())), "installing");
    }
    const QString inUse = install.root() + "/versions/0.3.25+31";
    // A marker that would be gone if the folder were emptied or replaced by the second install.
    writeFile(inUse + "/running.txt", "the new version runs from here");
    // Its config still says 0.3.24 and the old folder, so to this copy 0.3.25+31 is an update
    // although "current" already names it.
    SelfUpdater stale(install.config());
    readyToInstall(stale);
    ASSERT_EQ(phaseOf(await(stale.restart())), "installing");
    EXPECT_TRUE(QFileInfo::exists(inUse + "/running.txt"));
    EXPECT_TRUE(QFileInfo(install.running() + "/vantle").isExecutable()) << "the stale copy still runs from its folder";
    // The plain name is taken, so the same release goes into a folder with "-2" added, and the
    // link moves there.
    EXPECT_EQ(install.current(), install.root() + "/versions/0.3.25+31-2");
    EXPECT_TRUE(QFileInfo(install.root() + "/versions/0.3.25+31-2/vantle").isExecutable());
}

// One updater at a time across every copy of the app.
TEST_F(Updater, OneUpdaterAtATime) {
    Install install;
    offer("0.3.25", 31);
    SelfUpdater first(install.config());
    SelfUpdater second(install.config());
    // Both checks succeed: looking for a release does not shut out another updater, only
    // downloading does.
    ASSERT_EQ(phaseOf(await(first.check(indexUrl()))), "available");
    ASSERT_EQ(phaseOf(await(second.check(indexUrl()))), "available");
    // The delay keeps the first download open while the second one tries.
    server().addFault({{"path", archivePath().toStdString()}, {"delay_ms", 20000}});
    auto held = first.download();
    const QVariantMap refused = await(second.download());
    EXPECT_EQ(phaseOf(refused), "failed");
    EXPECT_TRUE(refused.value("error").toString().contains("另一个窗口正在更新"));
    first.cancel();
    // Waits until the first has really ended before the second tries again; cancel() alone only
    // asks for it.
    await(std::move(held));
    EXPECT_EQ(phaseOf(await(second.download())), "ready") << "free again once the first stopped";
}

// The start-up check of a scratch install: a dangling "current" is pointed at a whole
// version, a trial that was started and never confirmed goes back, a confirmed one ends.
TEST(InstallAtStart, RepairsAndTakesBackWhatNeverCameUp) {
    struct Case {
        const char* what;
        QString current;              // "" for none
        // With no value, no record is written before the check, which is the state of an install
        // not on trial.
        std::optional<Trial> trial;
        QString self;                 // the version folder this copy runs from
        QString currentAfter;
        std::optional<Trial> trialAfter;
        StartAction action;
        QStringList relaunched;
    };
    // Relative to the root, as both the link and the trial record hold them.
    const QString v24 = "versions/0.3.24+30";
    const QString v25 = "versions/0.3.25+31";
    // A broken link goes to the newest whole version: with "current" naming the missing 0.3.26+32,
    // a copy running from 0.3.24+30 still sets it to 0.3.25+31, unless that one is on an
    // unconfirmed trial. Going back ends in quit and a relaunch only when the running copy is the
    // failed version; the old version is already the right one and simply runs on.
    const Case cases[] = {
        {"whole", v25, std::nullopt, v25, v25, std::nullopt, StartAction::run, {}},
        {"current names a folder that is gone", "versions/0.3.26+32", std::nullopt, v24, v25, std::nullopt, StartAction::run, {}},
        {"no current at all", "", std::nullopt, v24, v25, std::nullopt, StartAction::run, {}},
        {"a dangling current passes over an unconfirmed trial", "versions/0.3.26+32",
         Trial{v25, v24, Trial::State::started, {}}, v24, v24, std::nullopt, StartAction::run, {}},
        {"the first start of a new version", v25, Trial{v25, v24, Trial::State::installed, {}}, v25, v25,
         Trial{v25, v24, Trial::State::started, {}}, StartAction::run, {}},
        {"started before and never confirmed", v25, Trial{v25, v24, Trial::State::started, {}}, v25, v24, std::nullopt,
         StartAction::quit, {"current/vantle"}},
        {"the old version started by hand meanwhile", v25, Trial{v25, v24, Trial::State::started, {}}, v24, v24, std::nullopt,
         StartAction::run, {}},
        {"confirmed", v25, Trial{v25, v24, Trial::State::good, {}}, v25, v25, std::nullopt, StartAction::run, {}},
        {"switched away since", v24, Trial{v25, v24, Trial::State::started, {}}, v24, v24, std::nullopt, StartAction::run, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString root = dir.path();
        for (const QString& v : {v24, v25}) writeFile(root + "/" + v + "/vantle", "#!/bin/sh\n", true);
        if (!c.current.isEmpty()) {
            // A link can be made to a target that does not exist, which gives the dangling cases.
            ASSERT_TRUE(QFile::link(c.current, root + "/current"));
        }
        // Leftovers of a half-done download and a half-done unpacking. The start check must clear
        // both in every case, whatever it does about the versions.
        writeFile(root + "/staging/0.3.26+32.tar.part", "half");
        QDir().mkpath(root + "/staging/0.3.26+32.unpack/share");
        const auto layout = InstallLayout::around(root + "/" + c.self);
        ASSERT_TRUE(layout);
        if (c.trial) writeTrial(*layout, *c.trial);
        QStringList relaunched;
        const auto action = checkInstallAtStart(root + "/" + c.self, [&](const QString& program) {
            // Made relative to the scratch root, so the table can say "current/vantle" without
            // knowing the folder's name.
            relaunched << QDir(root).relativeFilePath(program);
            return true;
        });
        EXPECT_EQ(action, c.action);
        EXPECT_EQ(relaunched, c.relaunched);
        // currentTarget() gives the target relative to the root, unlike Install::current() above,
        // which gives a full path.
        EXPECT_EQ(layout->currentTarget(), c.currentAfter);
        EXPECT_EQ(readTrial(*layout), c.trialAfter);
        EXPECT_TRUE(QDir(root + "/staging").isEmpty());
    }
}

// A ustar member as a test writes it; `type` '0' file, '5' folder, '2' symbolic link.
void member(QByteArray& tar, const QByteArray& name, const QByteArray& content, char type = '0', bool badSum = false) {
    // A ustar header is one block of 512 bytes with fields at fixed places. Starting from zeros
    // ends each text field and leaves the unused ones empty.
    QByteArray h(512, '\0');
    // The name field is 100 bytes long and the mode follows it, so test names must be shorter than
    // that.
    h.replace(0, name.size(), name);
    h.replace(100, 7, "0000644");
    // Sizes are octal text of 11 digits: 2 bytes give 00000000002 and 8 bytes give 00000000010.
    h.replace(124, 11, QByteArray::number(content.size(), 8).rightJustified(11, '0'));
    h[156] = type;
    h.replace(257, 6, QByteArray("ustar\0", 6));
    // The checksum counts its own field as eight blanks, so they go in before the sum is taken,
    // and all other fields must be set by then.
    h.replace(148, 8, "        ");
    int sum = 0;
    // Added as unsigned bytes; where char is signed, a byte above 127 would otherwise lower the
    // sum.
    for (const char c : h) sum += static_cast<unsigned char>(c);
    // Six octal digits and a zero byte, with the last blank left in place. One added to the sum is
    // enough to break the header.
    h.replace(148, 7, QByteArray::number(sum + (badSum ? 1 : 0), 8).rightJustified(6, '0') + '\0');
    // Content is filled up to whole blocks: 2 bytes get 510 zeros, while 512 bytes or none get
    // nothing.
    tar += h + content + QByteArray((512 - content.size() % 512) % 512, '\0');
}

TEST(TarUnpack, OnlyPlainFilesAndFoldersWithPlainNames) {
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> build;
        bool ok;
    };
    const Case cases[] = {
        {"files and a folder", [](QByteArray& t) { member(t, "a/", "", '5'); member(t, "a/b.txt", "hi"); }, true},
        {"a symbolic link", [](QByteArray& t) { member(t, "link", "", '2'); }, false},
        {"a name that climbs out", [](QByteArray& t) { member(t, "../evil", "x"); }, false},
        {"an absolute name", [](QByteArray& t) { member(t, "/etc/evil", "x"); }, false},
        {"a name twice", [](QByteArray& t) { member(t, "x", "1"); member(t, "x", "2"); }, false},
        {"a broken header", [](QByteArray& t) { member(t, "x", "1", '0', true); }, false},
        {"no end", [](QByteArray& t) { member(t, "x", "1"); t.chop(512); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        QByteArray tar;
        c.build(tar);
        // Two zero blocks end an archive. The "no end" case gets none, and its chop() has also
        // taken the only content block, so just the 512 byte header is left.
        if (!tar.isEmpty() && std::string(c.what) != "no end") tar += QByteArray(1024, '\0');
        writeFile(dir.path() + "/a.tar", tar);
        const QString dest = dir.path() + "/out";
        bool ok = true;
        try {
            unpackTar(dir.path() + "/a.tar", dest);
        } catch (const UpdateError&) {
            ok = false;
        }
        EXPECT_EQ(ok, c.ok);
        // The archive is unpacked into out, so "../evil" would land here, one folder up.
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/evil"));
        EXPECT_FALSE(QFileInfo::exists("/etc/evil"));
    }
}

// The app's side of the channel, with the runner's plug-in behind it.
TEST_F(Updater, TheAppFollowsTheRunnerThroughTheChannel) {
    Install install;
    offer("0.3.25", 31);
    platform::Registry registry;
    registry.add(makeUpdaterPlugin(install.config()));
    platform::Host host;
    host.registry = &registry;
    platform::Host* previous = platform::host();
    // DesktopUpdater is given only the index address and reaches the plug-in through the
    // process-wide host, so the host is set before it is built.
    platform::setHost(&host);

    auto updater = std::make_shared<DesktopUpdater>(indexUrl());
    QList<DesktopUpdatePhase> phases;
    // Notes the phase at each change. The lambda refers to updater without sharing ownership, so
    // the listener does not keep it alive.
    updater->changes().addListener([&] { phases << updater->status().phase; });
    EXPECT_EQ(await(updater->checkForUpdates()), DesktopUpdateOutcome::available);
    EXPECT_EQ(updater->status().version, QString("0.3.25+31"));
    await(updater->downloadUpdate());
    EXPECT_EQ(updater->status().phase, DesktopUpdatePhase::readyToInstall);
    // Passing states are looked up in the list, since status() after the download shows only the
    // last one.
    EXPECT_TRUE(phases.contains(DesktopUpdatePhase::downloading));
    await(updater->restartToUpdate());
    EXPECT_EQ(updater->status().phase, DesktopUpdatePhase::installing);
    EXPECT_EQ(install.current(), install.root() + "/versions/0.3.25+31");
    EXPECT_EQ(install.quits, 1);
    test::drainEvents();
    // Closed while the host is still set: host and registry are locals, and the previous host
    // comes back only after the app's side has let go.
    updater->close();
    platform::setHost(previous);
}

}  // namespace
}  // namespace vt::runner
