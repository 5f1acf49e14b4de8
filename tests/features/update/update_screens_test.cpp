// The update dialog, the self-update dialog, the check-for-updates command and the gate
// on the home page, on the offscreen platform.

#include "update_fixture.h"

#include "core/app_version.h"
#include "design/button.h"
#include "design/code_box.h"
#include "design/progress_bar.h"
#include "features/home/ui/home_page.h"
#include "features/update/data/desktop_updater.h"
#include "features/update/state/desktop_updater_provider.h"
#include "features/update/ui/check_for_updates.h"
#include "features/update/ui/desktop_update_dialog.h"
#include "features/update/ui/update_dialog.h"
#include "features/update/ui/update_gate.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

namespace vt {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::DevServer;
using test::serveManifest;
using test::UpdateScreen;
using Json = nlohmann::ordered_json;

// One more segment than the app's version, which makes it newer whatever that version is.
const QString kNewer = QString::fromLatin1(kAppVersion) + ".1";

// Builds an offer by hand, without a controller or a request. The entry goes both into the
// release's map and into the offer, so the two agree, and without one both stay empty. The forced
// flag is taken as given; no lowest supported version is set to match it.
UpdateAvailable offerOf(std::optional<PlatformRelease> platform, bool forced = false,
                        std::vector<QString> notes = {}, QString publishedAt = {}) {
    AppRelease r;
    r.version = kNewer;
    r.build = 1;
    r.notes = std::move(notes);
    r.publishedAt = std::move(publishedAt);
    if (platform) r.platforms["linux"] = *platform;
    return UpdateAvailable{r, platform, forced};
}

// The address can be left out for the default, passed as empty, or passed as nullopt; the dialog
// treats the last two differently for a script entry.
PlatformRelease entry(ReleaseKind kind, std::optional<QString> url = QStringLiteral("https://example.com/get"),
                      QString note = {}) {
    return PlatformRelease{kind, std::move(url), std::move(note), std::nullopt};
}

// Newer by version, with no min_supported key, so the default of 0.0.0 applies and the offer is
// optional.
Json newerManifest() {
    return Json{{"latest", {{"version", kNewer.toStdString()}, {"build", 1}}},
                {"platforms", {{"linux", {{"kind", "download"}, {"url", "https://example.com/vantle.tar"}}}}}};
}

// A missing button gives a marker text, so a comparison fails with a readable message instead of
// reading through a null pointer.
QString buttonText(UpdateScreen& s, const QString& name) {
    auto* b = s.find<VtButton>(name);
    return b ? b->text() : QStringLiteral("<none>");
}

// A window without a modal stack counts as having no open routes.
int openRoutes(UpdateScreen& s) {
    auto* stack = VtModalStack::find(&s.window);
    return stack ? stack->count() : 0;
}

// Sends the key straight to the top route, so the test does not depend on which widget or window
// has the focus. A failed assertion leaves only this helper; the calling test goes on.
void pressEscape(UpdateScreen& s) {
    QWidget* target = s.topRoute();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    UpdateScreen::settle();
}

void tapOutside(UpdateScreen& s) {
    QWidget* route = s.topRoute();
    ASSERT_NE(route, nullptr);
    // A point close to the corner of the route, away from the dialog itself.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(4, 4));
    UpdateScreen::settle();
}

TEST(UpdateDialog, ShowsTheReleaseAndTheWayToGetIt) {
    struct Case {
        const char* what;
        UpdateAvailable offer;
        bool bracket;
        int notes;
        bool platformNote;
        QString primary;
    };
    // The button follows kind and address together: kind none and an empty address both fall back
    // to the plain acknowledgement, while a plain http address still offers the download. The
    // platform note is present whenever there is an entry, even if its text is empty, so only the
    // bare release lacks it.
    const Case cases[] = {
        {"bare release", offerOf(std::nullopt), false, 0, false, "知道了"},
        {"download with notes", offerOf(entry(ReleaseKind::download, "https://e.com/a", "note"), false, {"a", "b"}, "2026-02-01"),
         true, 2, true, "去下载"},
        {"web", offerOf(entry(ReleaseKind::web)), false, 0, true, "刷新页面"},
        {"store", offerOf(entry(ReleaseKind::store)), false, 0, true, "去应用商店"},
        {"script", offerOf(entry(ReleaseKind::script)), false, 0, true, "打开下载页"},
        {"kind none", offerOf(entry(ReleaseKind::none)), false, 0, true, "知道了"},
        {"empty address", offerOf(entry(ReleaseKind::download, "")), false, 0, true, "知道了"},
        {"plain http", offerOf(entry(ReleaseKind::download, "http://example.com/a")), false, 0, true, "去下载"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateScreen s;
        // An empty page is enough: it gets the window shown and laid out before the dialog opens
        // over it.
        s.show(new QWidget);
        showUpdateDialog(&s.window, c.offer);
        UpdateScreen::settle();
        EXPECT_EQ(s.text("dialog-title"), "发现新版本");
        const QString versions = s.text("update-versions");
        // Only the start is compared because the date may follow. The "+1" is the build number set
        // by offerOf.
        EXPECT_TRUE(versions.startsWith("当前 " + appVersionText() + "\u3000→\u3000最新 " + kNewer + "+1"));
        EXPECT_EQ(versions.endsWith("（2026-02-01）"), c.bracket);
        EXPECT_EQ(s.window.findChildren<VtText*>("update-note").size(), c.notes);
        EXPECT_EQ(s.find("update-platform-note") != nullptr, c.platformNote);
        EXPECT_EQ(buttonText(s, "update-primary"), c.primary);
        EXPECT_TRUE(s.shown("update-skip"));
        EXPECT_TRUE(s.shown("update-later"));
        // Converted to std::string because comparing two const char pointers would compare
        // addresses, not text.
        EXPECT_EQ(s.find("update-command") != nullptr, std::string(c.what) == "script") << "only a script entry has a command";
    }
}

// A script entry shows its install command to paste into a terminal, never runs it, and
// its copy button says once it has copied.
TEST(UpdateDialog, AScriptEntryShowsItsCommandToCopy) {
    struct Case {
        const char* what;
        std::optional<QString> url;
        bool box;
    };
    // An empty QString still fills the optional, so the box appears with a command around an empty
    // address; only nullopt leaves it out.
    const Case cases[] = {
        {"with an address", QStringLiteral("https://example.com/install.sh"), true},
        {"with an empty address", QString(), true},
        {"without an address", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateScreen s;
        s.show(new QWidget);
        showUpdateDialog(&s.window, offerOf(entry(ReleaseKind::script, c.url)));
        UpdateScreen::settle();
        ASSERT_EQ(s.find("update-command") != nullptr, c.box);
        // Without an address there is nothing to dereference below, so this case ends once the box
        // is known to be absent.
        if (!c.box) continue;
        const QString command = macInstallCommand(*c.url);
        const VtCodeBox* box = s.find<VtCodeBox>("update-command-text");
        EXPECT_EQ(box->code(), command);
        EXPECT_GT(box->height(), 20) << "the command is shown, not folded away";
        // The box must be at least as tall as its text needs at this width, so a command that
        // wraps is not cut off.
        EXPECT_GE(box->height(), box->heightForWidth(box->width()));
        EXPECT_EQ(buttonText(s, "update-copy"), "复制命令");
        // The clipboard belongs to the whole application; text left by an earlier case could
        // otherwise make the check below pass.
        QGuiApplication::clipboard()->clear();
        s.click("update-copy");
        EXPECT_EQ(QGuiApplication::clipboard()->text(), command);
        EXPECT_EQ(buttonText(s, "update-copy"), "已复制");
        EXPECT_TRUE(s.platform.launchedUrls.isEmpty());
        EXPECT_EQ(openRoutes(s), 1) << "copying keeps the dialog open";
    }
}

TEST(UpdateDialog, AnOptionalUpdateClosesItsWays) {
    struct Case {
        const char* what;
        std::function<void(UpdateScreen&)> act;
        UpdateState after;
        QList<QUrl> opened;
        bool skippedStored;
    };
    const UpdateAvailable offer = offerOf(entry(ReleaseKind::download, "https://example.com/get"));
    // Skip and later both bring the controller back to idle, and only skip is remembered. The
    // primary button, Escape and a tap outside close the dialog but leave the offer in the state.
    const Case cases[] = {
        {"primary", [](UpdateScreen& s) { s.click("update-primary"); }, offer, {QUrl("https://example.com/get")}, false},
        {"skip", [](UpdateScreen& s) { s.click("update-skip"); }, UpdateIdle{true, false}, {}, true},
        {"later", [](UpdateScreen& s) { s.click("update-later"); }, UpdateIdle{true, false}, {}, false},
        {"escape", pressEscape, offer, {}, false},
        {"tap outside", tapOutside, offer, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateScreen s;
        s.show(new QWidget);
        // Puts the offer in the controller directly, as a check would have, so that the buttons
        // have a state to change and the cases that leave it alone can be told apart.
        s.scope.notifier(updateControllerProvider).setState(offer);
        showUpdateDialog(&s.window, offer);
        UpdateScreen::settle();
        c.act(s);
        // Closing may take further turns of the event loop after the click, so this waits for it,
        // and the next line reports a dialog that stayed open.
        UpdateScreen::until([&] { return openRoutes(s) == 0; });
        EXPECT_EQ(openRoutes(s), 0);
        EXPECT_EQ(s.scope.read(updateControllerProvider), c.after);
        EXPECT_EQ(s.platform.launchedUrls, c.opened);
        // Looks in the platform's storage, where a skip has to end up to outlast this run.
        EXPECT_EQ(s.platform.prefs.contains(kUpdateSkippedKey), c.skippedStored);
    }
}

// A forced update offers no way around it, yet its one button always closes the dialog
// after trying to open the address, so the app is never left blocked behind it.
TEST(UpdateDialog, AForcedUpdateHasOneButtonThatAlwaysCloses) {
    struct Case {
        const char* what;
        std::optional<PlatformRelease> platform;
        QString primary;
        QList<QUrl> opened;
    };
    // The ftp row separates the two decisions: the entry has a kind and an address, so the button
    // offers the download, but the address is refused on opening. Nothing is launched and the
    // dialog closes all the same.
    const Case cases[] = {
        {"a store entry", entry(ReleaseKind::store, "https://example.com/store"), "去应用商店", {QUrl("https://example.com/store")}},
        {"no entry for this platform", std::nullopt, "知道了", {}},
        {"an entry of kind none", entry(ReleaseKind::none), "知道了", {}},
        {"an address that may not be opened", entry(ReleaseKind::download, "ftp://example.com/a"), "去下载", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateScreen s;
        s.show(new QWidget);
        showUpdateDialog(&s.window, offerOf(c.platform, true));
        UpdateScreen::settle();
        EXPECT_EQ(s.text("dialog-title"), "需要更新后才能继续");
        EXPECT_EQ(s.find("update-skip"), nullptr);
        EXPECT_EQ(s.find("update-later"), nullptr);
        // Both ways out that work for an optional update are tried first, and the route must
        // survive them before the button is pressed.
        pressEscape(s);
        tapOutside(s);
        EXPECT_EQ(openRoutes(s), 1);
        EXPECT_EQ(buttonText(s, "update-primary"), c.primary);
        s.click("update-primary");
        UpdateScreen::until([&] { return openRoutes(s) == 0; });
        EXPECT_EQ(openRoutes(s), 0);
        EXPECT_EQ(s.platform.launchedUrls, c.opened);
    }
}

// The self-update dialog follows the updater: the scripted channel plays its states.
TEST(DesktopUpdateDialog, FollowsEveryStateOfTheUpdater) {
    UpdateScreen s;
    s.show(new QWidget);
    auto updater = std::make_shared<DesktopUpdater>(QUrl("https://static.example.com/vantle/app-archive.json"));
    // Set before the check because the scripted channel pushes this answer as soon as "check" is
    // invoked.
    s.updater->checkAnswer = {{"phase", "available"}, {"version", "0.3.25+31"}};
    EXPECT_EQ(await(updater->checkForUpdates()), DesktopUpdateOutcome::available);
    EXPECT_TRUE(s.updater->calls.contains("check"));
    showDesktopUpdateDialog(&s.window, updater);
    UpdateScreen::settle();
    EXPECT_EQ(s.text("dialog-title"), "发现新版本");
    EXPECT_EQ(s.text("desktop-update-offer"), "新版本 0.3.25+31 可用。");

    s.click("desktop-update-download");
    EXPECT_TRUE(s.updater->calls.contains("download"));
    struct Step {
        QVariantMap state;
        QString title;
        QString bytes;
        std::optional<double> bar;
    };
    // A megabyte is 1048576 bytes, so 1048576 of 2097152 reads "1.0 / 2.0 MB" and fills half the
    // bar. A total of 0 or -1 is unknown: only the received amount is shown, 1572864 as "1.5 MB",
    // and the bar has no value.
    const Step steps[] = {
        {{{"phase", "downloading"}, {"received", 0}, {"total", 0}}, "正在下载", "0.0 MB", std::nullopt},
        {{{"phase", "downloading"}, {"received", 1048576}, {"total", 2097152}}, "正在下载", "1.0 / 2.0 MB", 0.5},
        {{{"phase", "downloading"}, {"received", 1572864}, {"total", -1}}, "正在下载", "1.5 MB", std::nullopt},
        {{{"phase", "ready"}}, "下载完成", {}, std::nullopt},
    };
    for (const Step& step : steps) {
        // Each push raises the sequence number and resumes a waiting "state" call, which is how
        // the dialog hears of the change.
        s.updater->push(step.state);
        UpdateScreen::settle();
        EXPECT_EQ(s.text("dialog-title"), step.title);
        // The ready step has no byte text, so neither the text nor the bar is looked at there.
        if (!step.bytes.isEmpty()) {
            EXPECT_EQ(s.text("desktop-update-bytes"), step.bytes);
            ASSERT_NE(s.find<VtProgressBar>("vt-progress"), nullptr);
            EXPECT_EQ(s.find<VtProgressBar>("vt-progress")->value(), step.bar);
        }
    }
    EXPECT_TRUE(s.shown("desktop-update-later"));
    s.click("desktop-update-install");
    EXPECT_TRUE(s.updater->calls.contains("restart"));
    EXPECT_EQ(s.text("dialog-title"), "正在安装");
    // The updater's own message is expected in the dialog word for word.
    s.updater->push({{"phase", "failed"}, {"error", "安装包签名不对，已丢弃"}});
    UpdateScreen::settle();
    EXPECT_EQ(s.text("dialog-title"), "更新失败");
    EXPECT_EQ(s.find<QLabel>("desktop-update-error")->text(), "安装包签名不对，已丢弃");
    // The list already holds the "check" from the start of the test; without clearing it the
    // expectation after the retry would pass even if nothing was called.
    s.updater->calls.clear();
    s.click("desktop-update-retry");
    EXPECT_TRUE(s.updater->calls.contains("check"));
    tapOutside(s);
    EXPECT_EQ(openRoutes(s), 0);
    // Closed while the screen and its scripted channel still exist.
    updater->close();
}

TEST(DesktopUpdateDialog, MegabytesWithOneDecimal) {
    EXPECT_EQ(megabytesText(0), "0.0");
    EXPECT_EQ(megabytesText(1048576), "1.0");
    EXPECT_EQ(megabytesText(1572864), "1.5");
    // 1153434 bytes are just over 1.1 megabytes, a value that is not an exact multiple of the
    // unit.
    EXPECT_EQ(megabytesText(1153434), "1.1");
    // One byte over twelve megabytes must not show in the single decimal.
    EXPECT_EQ(megabytesText(12 * 1048576 + 1), "12.0");
}

// What the command answers, through the self-updater and through the manifest.
TEST(CheckForUpdates, AlwaysAnswersWithADialogOrANotice) {
    struct Case {
        const char* what;
        bool withUpdater;
        QString outcome;  // the self-updater's answer to check
        std::optional<Json> manifest;
        int manifestStatus;
        QString dialog;  // object name of the dialog that opens, or empty
        QString notice;
    };
    const QString upToDate = "已经是最新版本（" + appVersionText() + "）";
    // The dialog and the notice exclude each other, so each row names one and leaves the other
    // empty. In the build folder row a newer manifest is served and the answer is still "up to
    // date": with a self-updater present that manifest does not lead to an offer. The last row
    // serves nothing and so gets the server's own manifest.
    const Case cases[] = {
        {"updater offers", true, "available", std::nullopt, 200, "desktop-update-dialog", {}},
        {"updater up to date", true, "up-to-date", std::nullopt, 200, {}, upToDate},
        {"updater failed", true, "failed", std::nullopt, 200, {}, "检查更新失败，请稍后再试"},
        {"build folder", true, "fresh-install", newerManifest(), 200, {}, upToDate},
        {"manifest offers", false, {}, newerManifest(), 200, "update-dialog", {}},
        {"manifest fails", false, {}, Json::object(), 500, {}, "检查更新失败，请稍后再试"},
        {"manifest has nothing new", false, {}, std::nullopt, 200, {}, upToDate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateScreen s;
        // A null updater sends the command to the manifest instead of the self-updater.
        if (!c.withUpdater) s.scope.overrideWith(desktopUpdaterProvider, std::shared_ptr<DesktopUpdater>());
        s.updater->checkAnswer = {{"phase", c.outcome}, {"version", "0.3.25+31"}};
        // The empty object in the failing row is never served, since that row gets its reply from
        // the fault below.
        if (c.manifest && c.manifestStatus == 200) serveManifest(*c.manifest);
        if (c.manifestStatus != 200)
            DevServer::shared().addFault({{"path", "/api/app/release"}, {"status", c.manifestStatus}, {"body", "{}"}});
        s.show(new QWidget);
        checkForUpdatesInteractive(&s.window);
        // Waits for whichever answer comes first; both are then compared, so an unexpected second
        // one fails the row too.
        UpdateScreen::until([&] { return openRoutes(s) > 0 || !s.notice().isEmpty(); });
        EXPECT_EQ(s.notice(), c.notice);
        if (c.dialog.isEmpty()) EXPECT_EQ(openRoutes(s), 0);
        else EXPECT_NE(s.find(c.dialog), nullptr);
        // The scope gives a null pointer in the rows that override the updater, hence the test
        // before closing it.
        if (auto updater = s.scope.read(desktopUpdaterProvider)) updater->close();
    }
}

TEST(CheckForUpdates, NothingShowsWhenTheCallerWentAway) {
    UpdateScreen s;
    s.scope.overrideWith(desktopUpdaterProvider, std::shared_ptr<DesktopUpdater>());
    serveManifest(newerManifest());
    auto* caller = new QWidget;
    s.show(caller);
    checkForUpdatesInteractive(caller);
    // Deleted right after the command has started, with its answer still to come. The window lives
    // on, so a dialog or notice would still have a place to appear if the command did not notice
    // the loss.
    delete caller;
    // Waits until the server has counted the request, so the silence below does not come from a
    // check that never ran.
    UpdateScreen::until([] { return DevServer::shared().requestCount("/vt/api/app/release") == 1; });
    UpdateScreen::settle();
    EXPECT_EQ(openRoutes(s), 0);
    EXPECT_TRUE(s.notice().isEmpty());
}

TEST(UpdateGate, ChecksOnceShownAndOffersOnlyTheFirstUpdate) {
    UpdateScreen s;
    // More replies than the two checks below need, so the later one is sure to get the newer
    // manifest as well.
    serveManifest(newerManifest(), 3);
    auto* home = new HomePage;
    ASSERT_NE(home->findChild<UpdateGate*>(), nullptr) << "the home page carries the gate";
    s.show(home);
    UpdateScreen::until([&] { return openRoutes(s) > 0; });
    EXPECT_EQ(openRoutes(s), 1);
    EXPECT_NE(s.find("update-dialog"), nullptr);
    s.click("update-later");
    UpdateScreen::until([&] { return openRoutes(s) == 0; });

    // A later offer, from any check, is not shown by the same gate again.
    await(s.scope.notifier(updateControllerProvider).checkManually());
    UpdateScreen::settle();
    // Shows that the update really was found again, so the missing dialog is the gate's doing.
    EXPECT_TRUE(std::holds_alternative<UpdateAvailable>(s.scope.read(updateControllerProvider)));
    EXPECT_EQ(openRoutes(s), 0);
}

TEST(UpdateGate, ANewHomeWithinSixHoursMakesNoRequest) {
    // The stored time is handed to the constructor because preferences are opened there, before a
    // page can read them.
    UpdateScreen s(QSize(1280, 800), false, {{kUpdateLastCheckKey, QVariant::fromValue<qint64>(1'800'000'000'000 - (6h - 1min).count())}});
    // A newer release is ready to be served, so an unwanted check would show up as a request and
    // most likely as a dialog.
    serveManifest(newerManifest());
    s.show(new HomePage);
    UpdateScreen::settle();
    // Lets a little time pass on the manual clock, still well within the six hours, in case a
    // check was only put off.
    s.clock.clock.advance(1s);
    UpdateScreen::settle();
    EXPECT_EQ(DevServer::shared().requestCount("/vt/api/app/release"), 0);
    EXPECT_EQ(openRoutes(s), 0);
}

}  // namespace
}  // namespace vt
