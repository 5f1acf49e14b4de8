// The download page and the community sheet against the local server: rows, buttons and
// texts from the manifest, the narrow layouts, links that open only as they may, the QR
// images with their limits, and pulling to refresh.

#include "update_fixture.h"

#include "core/app_version.h"
#include "core/net/limited_fetch.h"
#include "design/async_view.h"
#include "design/button.h"
#include "design/code_box.h"
#include "design/net_image.h"
#include "design/pull_refresh.h"
#include "features/community/ui/community_sheet.h"
#include "features/download/model/download_order.h"
#include "features/download/ui/download_page.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace vt {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::DevServer;
using test::serveManifest;
using test::UpdateScreen;
using Json = nlohmann::ordered_json;

// The content widget is missing until a manifest has been shown, which makes this the condition to
// wait on after opening the page.
bool loaded(UpdateScreen& s) { return s.find("download-page-content") != nullptr; }

VtButton* button(UpdateScreen& s, const QString& name) { return s.find<VtButton>(name); }

// The device's own row moves to the front and the others keep their order. An id that is not in
// the table, such as plan9, leaves the table order unchanged.
TEST(DownloadOrder, ThisDeviceFirstTheRestInTableOrder) {
    auto ids = [](const QString& device) {
        QStringList out;
        for (const auto& row : downloadOrder(device)) out << row.id;
        return out;
    };
    EXPECT_EQ(ids("linux"), QStringList({"linux", "macos", "windows", "android", "ios", "web"}));
    EXPECT_EQ(ids("macos"), QStringList({"macos", "windows", "linux", "android", "ios", "web"}));
    EXPECT_EQ(ids("plan9"), QStringList({"macos", "windows", "linux", "android", "ios", "web"}));
    EXPECT_EQ(downloadActionLabel(ReleaseKind::store, "Android"), "下载 Android 版");
    EXPECT_EQ(downloadActionLabel(ReleaseKind::web, "网页版"), "打开网页版");
    // The remark about being older is added only when the row's version is below the latest one:
    // 0.3.20 gets it, while an equal version and the newer, shorter 0.4 do not.
    EXPECT_EQ(downloadVersionText("0.3.20", "0.3.24"), "v0.3.20 · 比上面那个旧");
    EXPECT_EQ(downloadVersionText("0.3.24", "0.3.24"), "v0.3.24");
    EXPECT_EQ(downloadVersionText("0.4", "0.3.24"), "v0.4");
}

TEST(DownloadPage, RendersTheManifestAndNothingElse) {
    UpdateScreen s;
    // The manifest is set before the page exists, so its first fetch already gets this one. The
    // entries take different branches: scripts for this device and for another, a store with an
    // older version, an empty address, a platform with nothing to offer, a plain http link, and an
    // id the app has no row for.
    serveManifest(Json{{"latest", {{"version", "0.3.24"}, {"build", 30}}},
                       {"notes", {"一", "二"}},
                       {"platforms",
                        {{"linux", {{"kind", "script"}, {"url", "https://example.com/install.sh"}, {"note", "脚本"}}},
                         {"macos", {{"kind", "script"}, {"url", "https://example.com/mac.sh"}}},
                         {"android", {{"kind", "store"}, {"url", "https://example.com/store"}, {"version", "0.3.20"}}},
                         {"windows", {{"kind", "download"}, {"url", ""}, {"version", "0.3.24"}}},
                         {"ios", {{"kind", "none"}, {"note", "还在审核"}}},
                         {"web", {{"kind", "web"}, {"url", "http://example.com/web"}, {"version", "0.4.0"}}},
                         {"beos", {{"kind", "download"}, {"url", "https://example.com/beos"}}}}}});
    s.show(new DownloadPage);
    // The fetch is asynchronous, so the rows can be looked up only after the content has appeared.
    ASSERT_TRUE(UpdateScreen::until([&] { return loaded(s); }));

    EXPECT_EQ(s.text("download-version"),
              "最新 0.3.24（build 30）·  · 你现在用的是 " + appVersionText() + "。同一套训练器，记录跟着账号走，换端不丢。");
    // This device: the install command to paste, as text, with a button that copies it.
    EXPECT_NE(s.find("download-linux")->findChild<QWidget*>("download-badge"), nullptr);
    // The expected command is built with the same helper for the linux row as for the macos one
    // further down.
    const QString command = macInstallCommand("https://example.com/install.sh");
    ASSERT_NE(s.find<VtCodeBox>("download-cmd-linux"), nullptr);
    EXPECT_EQ(s.find<VtCodeBox>("download-cmd-linux")->code(), command);
    // Compares the real height with what the text needs at its current width, so a box that clips
    // wrapped lines fails here.
    EXPECT_GE(s.find<VtCodeBox>("download-cmd-linux")->height(), s.find<VtCodeBox>("download-cmd-linux")->heightForWidth(
                                                                      s.find<VtCodeBox>("download-cmd-linux")->width()))
        << "the command is shown whole, not folded away";
    EXPECT_EQ(button(s, "download-copy-linux")->text(), "复制安装命令");
    EXPECT_EQ(s.find("download-go-linux"), nullptr);
    EXPECT_EQ(button(s, "download-copy-macos")->text(), "复制命令");
    EXPECT_EQ(s.find("download-cmd-macos"), nullptr) << "another platform's row copies without showing";
    EXPECT_EQ(button(s, "download-go-android")->text(), "下载 Android 版");
    EXPECT_TRUE(button(s, "download-go-android")->isEnabled());
    // An entry without a usable address keeps its row and button but disables the button, so the
    // platform is still listed.
    EXPECT_FALSE(button(s, "download-go-windows")->isEnabled()) << "an empty address";
    EXPECT_FALSE(button(s, "download-none-ios")->isEnabled());
    EXPECT_EQ(s.text("download-version-android"), "v0.3.20 · 比上面那个旧");
    EXPECT_EQ(s.text("download-version-windows"), "v0.3.24");
    EXPECT_EQ(s.text("download-version-web"), "v0.4.0");
    // The ios entry has no version, so the label is left out instead of being shown empty.
    EXPECT_EQ(s.find("download-version-ios"), nullptr);
    EXPECT_EQ(s.find("download-beos"), nullptr);
    EXPECT_NE(s.find("download-notes"), nullptr);

    struct Copy {
        const char* button;
        QString command;
    };
    for (const Copy& c : {Copy{"download-copy-linux", command}, Copy{"download-copy-macos", macInstallCommand("https://example.com/mac.sh")}}) {
        // Cleared before each click, so the check cannot pass on text that was already on the
        // clipboard.
        QGuiApplication::clipboard()->clear();
        button(s, c.button)->click();
        UpdateScreen::settle();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.command);
        EXPECT_EQ(s.notice(), "已复制，打开「终端」粘贴回车即可");
    }
    EXPECT_TRUE(s.platform.launchedUrls.isEmpty()) << "a command is copied, never opened or run";

    // A link the app may not open says so with its address.
    button(s, "download-go-web")->click();
    // The http link is turned down although the fake launcher has not yet been told to fail. The
    // address goes into the notice so that the user can open it by hand.
    UpdateScreen::settle();
    EXPECT_EQ(s.notice(), "打不开，请手动访问 http://example.com/web");
    // Now the launcher itself refuses an https link that the app accepts; the user sees the same
    // kind of notice.
    s.platform.launcherOpens = false;
    button(s, "download-go-android")->click();
    UpdateScreen::settle();
    EXPECT_EQ(s.notice(), "打不开，请手动访问 https://example.com/store");
    EXPECT_TRUE(s.platform.launchedUrls.isEmpty());
}

TEST(DownloadPage, CardsComeAndGoWithTheManifest) {
    struct Case {
        const char* what;
        Json platforms;
        Json notes;
        // Whether the card of this device, the card of the other platforms and the notes card are
        // expected.
        bool device, others, notesCard;
    };
    // A card with no content is absent, not empty. Notes given as an empty array and as null must
    // both leave the notes card out.
    const Case cases[] = {
        {"no entry for this device", Json{{"macos", {{"kind", "none"}}}}, Json::array(), false, true, false},
        {"only this device", Json{{"linux", {{"kind", "none"}}}}, Json{"x"}, true, false, true},
        {"nothing at all", Json::object(), nullptr, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateScreen s;
        serveManifest(Json{{"platforms", c.platforms}, {"notes", c.notes}});
        s.show(new DownloadPage);
        ASSERT_TRUE(UpdateScreen::until([&] { return loaded(s); }));
        EXPECT_EQ(s.find("download-linux") != nullptr, c.device);
        EXPECT_EQ(s.find("download-others") != nullptr, c.others);
        EXPECT_EQ(s.find("download-notes") != nullptr, c.notesCard);
    }
}

TEST(DownloadPage, NarrowRowsStackTheirParts) {
    // One width for each layout. A row is narrower than its window, so the 420 window falls below
    // the row limit of 420.
    for (const int width : {1280, 420}) {
        SCOPED_TRACE(width);
        UpdateScreen s(QSize(width, 800));
        s.show(new DownloadPage);
        ASSERT_TRUE(UpdateScreen::until([&] { return loaded(s); }));
        QWidget* row = s.find("download-android");
        QWidget* action = s.find("download-go-android");
        ASSERT_TRUE(row && action);
        const bool stacked = row->width() < 420;
        // Ties the layout to the window width. Without it the position check below would still
        // hold if both widths gave the same layout.
        EXPECT_EQ(stacked, width == 420);
        // Stacked, the action sits below the version and note; on one line, beside them.
        EXPECT_EQ(action->y() > s.find("download-version-android")->geometry().bottom(), stacked);
    }
}

TEST(DownloadPage, AFailedFetchOffersARetryAndPullingRefreshes) {
    UpdateScreen s;
    // The fault answers a single request: the refetch after the pull succeeds without it being
    // removed. Its path is written without the /vt prefix that the request count below uses.
    DevServer::shared().addFault({{"path", "/api/app/release"}, {"status", 500}, {"body", R"({"detail": "坏了"})"}});
    s.show(new DownloadPage);
    ASSERT_TRUE(UpdateScreen::until([&] { return s.find<VtAsyncView>("download-async")->shows() == VtAsyncView::Shows::error; }));
    bool failureLine = false;
    for (const VtText* t : s.window.findChildren<VtText*>()) failureLine |= t->text().startsWith("发布清单没取到：");
    EXPECT_TRUE(failureLine);

    // A pull past the top refetches the manifest.
    auto* refresher = s.find<VtPullRefresh>("download-refresh");
    // Three wheel notches upwards (120 is one notch in Qt) while the view is at its top add up to
    // a pull long enough to start a refresh.
    for (int i = 0; i < 3; ++i) {
        QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(0, 30), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(refresher->viewport(), &wheel);
    }
    EXPECT_TRUE(refresher->refreshing());
    ASSERT_TRUE(UpdateScreen::until([&] { return loaded(s); }));
    EXPECT_FALSE(refresher->refreshing());
    // One failed fetch and one refetch: the three wheel events together must start a single
    // refresh.
    EXPECT_EQ(DevServer::shared().requestCount("/vt/api/app/release"), 2);
}

TEST(CommunitySheet, ShowsBothGroupsWithTheQrCodesAndTheNumber) {
    UpdateScreen s;
    // The sheet opens over a window that already shows a page, so a blank one stands in for it.
    s.show(new QWidget);
    showCommunitySheet(&s.window);
    ASSERT_TRUE(UpdateScreen::until([&] {
        auto* qr = s.find<VtNetImage>("community-qr-qq");
        // The image widget does not exist until the reply has arrived, hence the null check before
        // its state is read.
        return qr && qr->shows() != VtNetImage::Shows::loading;
    }));
    EXPECT_EQ(s.find<VtNetImage>("community-qr-qq")->shows(), VtNetImage::Shows::image) << "from the local server over loopback http";
    EXPECT_EQ(s.find<VtNetImage>("community-qr-wechat")->shows(), VtNetImage::Shows::fallback);
    EXPECT_EQ(s.find<QLabel>("community-qq-number")->text(), "123456789");
    EXPECT_EQ(s.text("community-note-qq"), "本地服务的图只是样子，扫不出群");

    s.click("community-qq-copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "123456789");
    EXPECT_EQ(s.notice(), "群号已复制");
    // With no picture, the area of the code becomes a button that opens the community site.
    s.click("community-fallback-wechat");
    EXPECT_EQ(s.platform.launchedUrls, QList<QUrl>{QUrl("https://example.com/community")});
    s.click("community-close");
    UpdateScreen::settle();
    // Closing must remove the sheet's route, not just hide its content.
    EXPECT_EQ(s.topRoute(), nullptr);
}

// The reply carries nothing but a group number, so titles are blank, both codes fall back, and the
// site comes from the built-in constant. The number arrives as the JSON integer 5 and must still
// show as text.
TEST(CommunitySheet, AnEmptyReplyGivesTwoPlainCardsWithTheSiteInPlaceOfTheCodes) {
    for (const int width : {1280, 500}) {
        SCOPED_TRACE(width);
        UpdateScreen s(QSize(width, 800));
        DevServer::shared().addFault({{"path", "/api/app/community"}, {"status", 200},
                                      {"body", R"({"success": true, "data": {"qq": {"group": 5}}})"}});
        s.show(new QWidget);
        showCommunitySheet(&s.window);
        ASSERT_TRUE(UpdateScreen::until([&] { return s.find("community-cards") != nullptr; }));
        EXPECT_NE(s.find("community-wechat"), nullptr);
        EXPECT_NE(s.find("community-qq"), nullptr);
        EXPECT_EQ(s.find<VtNetImage>("community-qr-wechat")->shows(), VtNetImage::Shows::fallback);
        EXPECT_EQ(s.find<VtNetImage>("community-qr-qq")->shows(), VtNetImage::Shows::fallback);
        const QString site = QString::fromLatin1(kBuiltInCommunitySite);
        EXPECT_EQ(s.find<QAbstractButton>("community-fallback-wechat")->text(), "二维码暂时打不开\n去 " + site + " 看");
        EXPECT_EQ(s.text("community-title-wechat"), "");
        EXPECT_EQ(s.find<QLabel>("community-qq-number")->text(), "5");
        auto* cards = s.find<CommunityCards>("community-cards");
        // The cards choose their layout by their own width, with 480 as the limit. The last check
        // of the loop ties this to the window width, so that both layouts are really seen.
        EXPECT_EQ(cards->stacked(), cards->width() < 480);
        const QRect w = s.find("community-wechat")->geometry(), q = s.find("community-qq")->geometry();
        // Stacked, the QQ card starts below the bottom of the WeChat card; side by side, their
        // tops are level.
        if (cards->stacked()) EXPECT_GT(q.top(), w.bottom());
        else EXPECT_EQ(q.top(), w.top());
        EXPECT_EQ(cards->stacked(), width == 500);
    }
}

TEST(CommunitySheet, AFailedFetchSaysWhat) {
    UpdateScreen s;
    // The request itself succeeds with status 200, but site is a number. Unlike the numeric group
    // above, this counts as a failed fetch and leads to the error view.
    DevServer::shared().addFault({{"path", "/api/app/community"}, {"status", 200}, {"body", R"({"success": true, "data": {"site": 1}})"}});
    s.show(new QWidget);
    showCommunitySheet(&s.window);
    ASSERT_TRUE(UpdateScreen::until([&] {
        // The body may not exist yet on the first polls, so a null result just means waiting on.
        auto* v = s.window.findChild<CommunityBody*>();
        return v && v->view()->shows() == VtAsyncView::Shows::error;
    }));
    bool failureLine = false;
    for (const VtText* t : s.window.findChildren<VtText*>()) failureLine |= t->text().startsWith("群二维码没取到：");
    EXPECT_TRUE(failureLine);
}

// The QR fetch keeps to its rule, its size limit and its time-out.
TEST(LimitedFetch, RefusesWhatItMayNotFetchOrKeep) {
    // Replaces real time for the test, so the time-out at the end is reached by advancing the
    // clock instead of by waiting.
    test::ScopedManualClock clock;
    const QString png = DevServer::shared().origin() + "/vantle/community/qq.png";
    // No UpdateScreen is made in this test, so it resets the shared server itself.
    DevServer::shared().reset();
    EXPECT_TRUE(await(fetchLimited(QUrl(png))).startsWith("\x89PNG"));

    // Awaits the task and reports whether it threw LimitedFetchError. An exception of another type
    // is not caught and fails the test. The task is passed by value and moved on, because a QCoro
    // task cannot be copied.
    auto fails = [](QCoro::Task<QByteArray> task) {
        try {
            await(std::move(task));
        } catch (const LimitedFetchError&) {
            return true;
        }
        return false;
    };
    // Plain http is refused for a remote host, though the fetch above from the local server was
    // allowed.
    EXPECT_TRUE(fails(fetchLimited(QUrl("http://example.com/qr.png"))));
    EXPECT_TRUE(fails(fetchLimited(QUrl("file:///etc/passwd"))));
    // The same picture that was fetched above is now refused, since it is larger than 1024 bytes.
    EXPECT_TRUE(fails(fetchLimited(QUrl(png), {1024, 15s}))) << "over the size limit";
    DevServer::shared().addFault({{"path", "/vantle/community/qq.png"}, {"status", 404}, {"body", "{}"}});
    EXPECT_TRUE(fails(fetchLimited(QUrl(png))));

    // A server that never answers is given up at the time-out.
    DevServer::shared().addFault({{"path", "/vantle/community/qq.png"}, {"delay_ms", 3000}, {"status", 200}, {"body", ""}});
    // Taken before the fetch starts, so that a higher count proves this request has reached the
    // server and not an earlier one.
    const int before = DevServer::shared().requestCount("/vantle/community/qq.png");
    bool failed = false, done = false;
    // The coroutine reaches the flags through the lambda's captures, so the lambda and both flags
    // must outlive it. They are locals of the test, and the wait on done lets the coroutine finish
    // first.
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await fetchLimited(QUrl(png), {1 << 20, 2s});
        } catch (const LimitedFetchError&) {
            failed = true;
        }
        done = true;
    };
    auto task = run();
    UpdateScreen::until([&] { return DevServer::shared().requestCount("/vantle/community/qq.png") > before; });
    // The clock may move only once the request is under way, because time that passed before the
    // fetch began would not count towards its limit. Two seconds is exactly the limit given, so
    // reaching it must be enough.
    clock.clock.advance(2s);
    UpdateScreen::until([&] { return done; });
    EXPECT_TRUE(failed);
}

// The download succeeds with status 200, so the fallback here comes from failing to decode the
// bytes and not from the fetch.
TEST(NetImage, BytesThatAreNoPictureGiveTheFallback) {
    UpdateScreen s;
    DevServer::shared().addFault({{"path", "/vantle/community/qq.png"}, {"status", 200}, {"body", "not a picture"}});
    auto* image = new VtNetImage(DevServer::shared().origin() + "/vantle/community/qq.png", QSize(200, 200),
                                 [] { return new QWidget; });
    s.show(image);
    // Waits for the end of loading and not for the fallback, so that a wrongly accepted picture
    // shows up as a failed comparison instead of a time-out.
    ASSERT_TRUE(UpdateScreen::until([&] { return image->shows() != VtNetImage::Shows::loading; }));
    EXPECT_EQ(image->shows(), VtNetImage::Shows::fallback);
}

}  // namespace
}  // namespace vt
