// The self-updater against the local server's signed release index: offered, downloaded
// with progress, checked, installed beside the running version and switched to, and
// every tampered or unfit release refused without touching the install.

#include "core/platform/channels.h"
#include "features/update/data/desktop_updater.h"
#include "plugins/plugins.h"
#include "support/async.h"
#include "support/devserver.h"
#include "updater/archive_check.h"
#include "updater/self_updater.h"
#include "updater/tar_unpack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

namespace vt::runner {
namespace {

using test::await;
using test::DevServer;

DevServer& server() { return DevServer::shared(); }

void writeFile(const QString& path, const QByteArray& content, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    if (executable) f.setPermissions(f.permissions() | QFile::ExeOwner);
}

// An install of the running version 0.3.24+30, laid out as the updater expects.
struct Install {
    QTemporaryDir dir;
    QString root() const { return dir.path(); }
    QString running() const { return root() + "/versions/0.3.24+30"; }
    QStringList relaunched;
    int quits = 0;
    bool relaunchWorks = true;

    Install() {
        writeFile(running() + "/vantle", "#!/bin/sh\n", true);
        writeFile(running() + "/libApp.so", "old");
        EXPECT_TRUE(QFile::link("versions/0.3.24+30", root() + "/current"));
    }
    QString current() const { return QFileInfo(root() + "/current").symLinkTarget(); }
    QStringList versions() const { return QDir(root() + "/versions").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); }
    QStringList staged() const { return QDir(root() + "/staging").entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }

    UpdaterConfig config(const QString& appDir = {}) {
        UpdaterConfig c;
        c.platform = "linux";
        c.version = "0.3.24";
        c.build = 30;
        c.publicKey = QByteArray::fromBase64(QByteArray::fromStdString(
            server().request("GET", "/__dev/update").json().at("public_key").get<std::string>()));
        c.appDir = appDir.isEmpty() ? running() : appDir;
        c.relaunch = [this](const QString& program, const QString&) {
            relaunched << program;
            return relaunchWorks;
        };
        c.quit = [this] { ++quits; };
        return c;
    }
};

QUrl indexUrl() { return QUrl(server().origin() + "/vantle/app-archive.json"); }

void offer(const std::string& version, int build, const std::string& tamper = "none") {
    const nlohmann::ordered_json body{{"version", version}, {"build", build}, {"tamper", tamper}};
    ASSERT_EQ(server().request("POST", "/__dev/update", body.dump()).status, 200);
}

QString phaseOf(const QVariantMap& snapshot) { return snapshot.value("phase").toString(); }

class Updater : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server().running());
        server().reset();
    }
};

TEST_F(Updater, OfferedDownloadedCheckedInstalledBesideAndSwitched) {
    Install install;
    offer("0.3.25", 31);
    SelfUpdater updater(install.config());

    const QVariantMap checked = await(updater.check(indexUrl()));
    EXPECT_EQ(phaseOf(checked), "available");
    EXPECT_EQ(checked.value("version").toString(), "0.3.25+31");

    // Follow the download the way the app does: every state past the last one seen.
    QList<QVariantMap> seen;
    bool following = true;
    auto follow = [&]() -> QCoro::Task<> {
        qint64 after = updater.seq();
        while (following) {
            const QVariantMap s = co_await updater.stateAfter(after);
            after = s.value("seq").toLongLong();
            seen << s;
            if (phaseOf(s) != "downloading") break;
        }
    };
    auto followed = follow();
    const QVariantMap downloaded = await(updater.download());
    await(std::move(followed));
    EXPECT_EQ(phaseOf(downloaded), "ready");
    ASSERT_GE(seen.size(), 2);
    EXPECT_EQ(phaseOf(seen.first()), "downloading");
    const qint64 size = server().request("GET", "/vantle/app-archive.json").json()["platforms"]["linux"]["size"].get<qint64>();
    EXPECT_EQ(seen.first().value("total").toLongLong(), size);
    EXPECT_EQ(downloaded.value("received").toLongLong(), size);
    for (qsizetype i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i].value("received").toLongLong(), seen[i - 1].value("received").toLongLong());
    EXPECT_EQ(install.versions(), QStringList{"0.3.24+30"}) << "nothing is unpacked before restart";

    const QVariantMap restarted = await(updater.restart());
    EXPECT_EQ(phaseOf(restarted), "installing");
    EXPECT_EQ(install.versions(), (QStringList{"0.3.24+30", "0.3.25+31"}));
    EXPECT_EQ(install.current(), install.root() + "/versions/0.3.25+31");
    const QString fresh = install.root() + "/versions/0.3.25+31";
    EXPECT_TRUE(QFileInfo(fresh + "/vantle").isExecutable());
    EXPECT_FALSE(QFileInfo(fresh + "/libApp.so").isExecutable());
    QFile release(fresh + "/share/release.txt");
    ASSERT_TRUE(release.open(QIODevice::ReadOnly));
    EXPECT_EQ(release.readAll(), "0.3.25+31\n");
    QFile old(install.running() + "/libApp.so");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old") << "the previous version stays as it was";
    EXPECT_EQ(install.relaunched, QStringList{install.root() + "/current/vantle"});
    EXPECT_EQ(install.quits, 1);
    EXPECT_TRUE(install.staged().isEmpty());
}

TEST_F(Updater, TamperedOrUnfitReleasesAreRefusedAndNeverInstalled) {
    struct Case {
        std::string version;
        int build;
        std::string tamper;
        QString checkPhase;     // after check
        QString errorContains;  // of the download, when it gets that far
    };
    const Case cases[] = {
        {"0.3.25", 31, "byte", "available", "SHA-256"},
        {"0.3.25", 31, "signature", "available", "签名"},
        {"0.3.25", 31, "size", "available", "大小"},
        {"0.3.25", 31, "relabel", "available", "签名"},
        {"0.3.24", 30, "none", "up-to-date", {}},
        {"0.3.20", 99, "none", "up-to-date", {}},
        {"0.3.25", 31, "missing", "up-to-date", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tamper + " " + c.version);
        Install install;
        offer(c.version, c.build, c.tamper);
        SelfUpdater updater(install.config());
        EXPECT_EQ(phaseOf(await(updater.check(indexUrl()))), c.checkPhase);
        if (c.checkPhase == "available") {
            const QVariantMap s = await(updater.download());
            EXPECT_EQ(phaseOf(s), "failed");
            EXPECT_TRUE(s.value("error").toString().contains(c.errorContains)) << s.value("error").toString().toStdString();
            EXPECT_EQ(phaseOf(await(updater.restart())), "failed");
        }
        EXPECT_EQ(install.versions(), QStringList{"0.3.24+30"});
        EXPECT_EQ(install.current(), install.running());
        EXPECT_TRUE(install.staged().isEmpty()) << install.staged().join(",").toStdString();
        EXPECT_TRUE(install.relaunched.isEmpty());
    }
}

TEST_F(Updater, ABadIndexOrAddressFailsTheCheck) {
    Install install;
    SelfUpdater updater(install.config());
    const std::pair<std::string, std::string> indexes[] = {
        {"{", "json"},
        {R"({"platforms": {"linux": "x"}})", "entry"},
        {R"({"platforms": {"linux": {"version": "../1", "build": 31}}})", "version"},
    };
    for (const auto& [body, what] : indexes) {
        server().addFault({{"path", "/vantle/app-archive.json"}, {"status", 200}, {"body", body}});
        const QVariantMap s = await(updater.check(indexUrl()));
        EXPECT_EQ(phaseOf(s), "failed") << body;
        EXPECT_TRUE(s.value("error").toString().contains(QString::fromStdString(what))) << body;
    }
    // Plain http to another host is never fetched.
    EXPECT_EQ(phaseOf(await(updater.check(QUrl("http://example.com/vantle/app-archive.json")))), "failed");
    EXPECT_EQ(server().requestCount("/vantle/app-archive.json"), 3);
}

TEST_F(Updater, ABuildFolderNeedsAFreshInstallAndIsLeftAlone) {
    QTemporaryDir build;
    writeFile(build.path() + "/bin/vantle", "#!/bin/sh\n", true);
    Install install;
    SelfUpdater updater(install.config(build.path() + "/bin"));
    EXPECT_EQ(phaseOf(await(updater.check(indexUrl()))), "fresh-install");
    EXPECT_EQ(phaseOf(await(updater.download())), "failed");
    EXPECT_EQ(server().requestCount("/vantle/app-archive.json"), 0);
    EXPECT_EQ(QDir(build.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"bin"});
}

TEST_F(Updater, ANewVersionThatDoesNotStartLeavesTheOldOneCurrent) {
    Install install;
    install.relaunchWorks = false;
    offer("0.3.25", 31);
    SelfUpdater updater(install.config());
    await(updater.check(indexUrl()));
    await(updater.download());
    const QVariantMap s = await(updater.restart());
    EXPECT_EQ(phaseOf(s), "failed");
    EXPECT_EQ(install.current(), install.running());
    EXPECT_EQ(install.quits, 0);
}

// A ustar member as a test writes it; `type` '0' file, '5' folder, '2' symbolic link.
void member(QByteArray& tar, const QByteArray& name, const QByteArray& content, char type = '0', bool badSum = false) {
    QByteArray h(512, '\0');
    h.replace(0, name.size(), name);
    h.replace(100, 7, "0000644");
    h.replace(124, 11, QByteArray::number(content.size(), 8).rightJustified(11, '0'));
    h[156] = type;
    h.replace(257, 6, QByteArray("ustar\0", 6));
    h.replace(148, 8, "        ");
    int sum = 0;
    for (const char c : h) sum += static_cast<unsigned char>(c);
    h.replace(148, 7, QByteArray::number(sum + (badSum ? 1 : 0), 8).rightJustified(6, '0') + '\0');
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
    platform::setHost(&host);

    auto updater = std::make_shared<DesktopUpdater>(indexUrl());
    QList<DesktopUpdatePhase> phases;
    updater->changes().addListener([&] { phases << updater->status().phase; });
    EXPECT_EQ(await(updater->checkForUpdates()), DesktopUpdateOutcome::available);
    EXPECT_EQ(updater->status().version, QString("0.3.25+31"));
    await(updater->downloadUpdate());
    EXPECT_EQ(updater->status().phase, DesktopUpdatePhase::readyToInstall);
    EXPECT_TRUE(phases.contains(DesktopUpdatePhase::downloading));
    await(updater->restartToUpdate());
    EXPECT_EQ(updater->status().phase, DesktopUpdatePhase::installing);
    EXPECT_EQ(install.current(), install.root() + "/versions/0.3.25+31");
    EXPECT_EQ(install.quits, 1);
    test::drainEvents();
    updater->close();
    platform::setHost(previous);
}

}  // namespace
}  // namespace vt::runner
