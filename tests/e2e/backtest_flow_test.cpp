// A back-test on the screens against the local training server: set up on the form, run
// with its job in the location, saved, found in the list, opened and deleted.

#include "app_routes.h"
#include "design/modal.h"
#include "design/notice.h"
#include "design/text.h"

#include "support/app_window.h"
#include "support/async.h"
#include "support/devserver.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::DevServer;
using test::spinUntil;
using json = nlohmann::ordered_json;

// Drives the back-test screens in a real window and compares what they show with what the local
// server holds. App signs in, opens the window and finds widgets by object name; the tests then
// tap through the form, the report and the saved runs, waiting for each screen before the next
// tap. The location carries the job and run ids, which the tests take out to ask the server
// directly. Those direct reads use the same account as the window, so both see the same runs.
DevServer& server() { return DevServer::shared(); }

struct App : test::AppWindow {
    // Headers of the account the window is signed in with, for reading its jobs and runs past the
    // screen.
    std::vector<std::pair<std::string, std::string>> bearer;

    App() : AppWindow(vtAppRouteTable()) {
        // Signs in before the window is shown, so the first page already belongs to the account.
        bearer = DevServer::bearerHeader(signIn("tester").token);
        show(1280, 800);
    }
    ~App() {
        // The window closes before the shared server is told to settle its back-tests, so the
        // screen is gone by the time the jobs are dealt with.
        close();
        server().request("POST", "/__dev/backtest/settle");
    }

    template <class W = QWidget>
    W* find(const QString& key) {
        // Only a visible match counts: a page kept in the background may hold a hidden widget with
        // the same name.
        for (W* w : window.findChildren<W*>(key))
            if (w->isVisible()) return w;
        return nullptr;
    }
    bool tap(const QString& key) {
        // Waits until the button is both there and enabled, and gives up with false. It is looked
        // up anew each time, as the page may rebuild it while events run.
        if (!spinUntil([&] { return find<QAbstractButton>(key) && find<QAbstractButton>(key)->isEnabled(); })) return false;
        find<QAbstractButton>(key)->click();
        // Lets the events queued by the click run before the caller looks at the screen.
        test::drainEvents();
        return true;
    }
    // Text of the notice now on the window, or an empty string when there is none.
    QString notice() {
        QWidget* n = currentVtNotice(&window);
        auto* t = n ? n->findChild<VtText*>() : nullptr;
        return t ? t->text() : QString();
    }
};

TEST(BacktestFlow, RunSaveListOpenDelete) {
    App app;
    app.router().go(QStringLiteral("/backtest?pattern=ma_golden_cross"));
    ASSERT_TRUE(app.tap(QStringLiteral("bt-universe-100")));
    // The mode choices may appear later than the form, so the run waits for them.
    ASSERT_TRUE(spinUntil([&] { return app.find(QStringLiteral("bt-mode-blind_a")) != nullptr; }));
    ASSERT_TRUE(app.tap(QStringLiteral("bt-run")));

    // The job id joins the location after the pattern, and progress shows until the report.
    ASSERT_TRUE(spinUntil([&] { return app.router().location().contains(QStringLiteral("job=")); }));
    const QString location = app.router().location();
    EXPECT_TRUE(location.startsWith(QStringLiteral("/backtest?pattern=ma_golden_cross&job="))) << location.toStdString();
    // Takes everything after "job=", which works because the job is the last parameter:
    // "...&job=ab12" gives "ab12".
    const QString jobId = location.section(QStringLiteral("job="), 1);
    // The save bar marks the finished report; a whole run takes longer than a screen change, hence
    // the 30 seconds.
    ASSERT_TRUE(spinUntil([&] { return app.find(QStringLiteral("bt-save-bar")) != nullptr; }, 30'000));
    EXPECT_NE(app.find(QStringLiteral("bt-result")), nullptr);
    EXPECT_NE(app.find(QStringLiteral("run-manifest-card")), nullptr);
    // Reads the request back from the job's manifest, which proves that the taps on the form
    // reached the server and not just the screen.
    const json sent = server().apiData("GET", "/api/train/backtest/" + jobId.toStdString(), nullptr, app.bearer)["result"]["run_manifest"]["request"];
    EXPECT_EQ(sent["entry_pattern"], "ma_golden_cross");
    EXPECT_EQ(sent["universe_n"], 100);
    EXPECT_EQ(sent["mode"], "blind_a");

    ASSERT_TRUE(app.tap(QStringLiteral("bt-save")));
    ASSERT_TRUE(app.tap(QStringLiteral("bt-save-open")));
    ASSERT_TRUE(spinUntil([&] { return app.find(QStringLiteral("saved-run-title")) != nullptr; }));
    // The run id is the part after the last slash, so a location ending in "/r1" gives "r1". It
    // names the row and its delete button below.
    const QString runId = app.router().location().section(QLatin1Char('/'), -1);
    EXPECT_EQ(app.find<VtText>(QStringLiteral("saved-run-title"))->text(), QStringLiteral("均线金叉"));
    EXPECT_NE(app.find(QStringLiteral("bt-result")), nullptr);

    ASSERT_TRUE(app.tap(QStringLiteral("saved-run-back")));
    ASSERT_TRUE(spinUntil([&] { return app.find(QStringLiteral("saved-run-") + runId) != nullptr; }));
    EXPECT_EQ(app.router().location(), QStringLiteral("/backtest/runs"));

    // Dismissed: nothing deleted. Confirmed: the row leaves and the server forgets it.
    ASSERT_TRUE(app.tap(QStringLiteral("saved-run-delete-") + runId));
    ASSERT_TRUE(app.tap(QStringLiteral("saved-run-delete-cancel")));
    // Asks the server, because a row still on screen would not prove that the run was kept.
    EXPECT_EQ(server().apiData("GET", "/api/train/backtest-runs", nullptr, app.bearer)["items"].size(), 1u);
    ASSERT_TRUE(app.tap(QStringLiteral("saved-run-delete-") + runId));
    ASSERT_TRUE(app.tap(QStringLiteral("saved-run-delete-ok")));
    ASSERT_TRUE(spinUntil([&] { return app.find(QStringLiteral("saved-runs-empty")) != nullptr; }));
    EXPECT_EQ(app.notice(), QStringLiteral("删掉了"));
    // An empty list on screen could be local only; the server must have dropped the run as well.
    EXPECT_TRUE(server().apiData("GET", "/api/train/backtest-runs", nullptr, app.bearer)["items"].empty());
}

TEST(BacktestFlow, AJobTheServerForgotShowsTheFormWithTheMessage) {
    App app;
    app.router().go(QStringLiteral("/backtest?job=ffffffffffffffffffffffffffffffff"));
    ASSERT_TRUE(spinUntil([&] { return app.find(QStringLiteral("bt-error-text")) != nullptr; }));
    EXPECT_EQ(app.find<VtText>(QStringLiteral("bt-error-text"))->text(), QStringLiteral("这次回测已经不在了（服务可能重启过），重新发起一次"));
    EXPECT_NE(app.find(QStringLiteral("bt-form")), nullptr);
    // The location keeps the lost job id while the form and the message are shown.
    EXPECT_TRUE(app.router().location().contains(QStringLiteral("job=ffffffffffffffffffffffffffffffff")));

    // An id that is no job id is never asked about.
    const int before = server().requestCount("/vt/api/train/backtest/x");
    app.router().go(QStringLiteral("/"));
    // Widgets queued with deleteLater go now; otherwise the first page's form or error text could
    // be found in place of the second's.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::drainEvents();
    app.router().go(QStringLiteral("/backtest?job=x"));
    ASSERT_TRUE(spinUntil([&] { return app.find(QStringLiteral("bt-form")) != nullptr; }));
    // Gives a request sent by mistake the chance to go out before the count is compared.
    test::drainEvents();
    EXPECT_EQ(server().requestCount("/vt/api/train/backtest/x"), before);
    EXPECT_EQ(app.find(QStringLiteral("bt-error-text")), nullptr);
}

}  // namespace
}  // namespace vt
