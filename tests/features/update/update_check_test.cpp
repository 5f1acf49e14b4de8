// The update check against the local server on a manual clock: the 6-hour rule, what a
// check stores, skip and dismiss, and a malformed manifest that stores nothing.

#include "update_fixture.h"

#include "core/app_version.h"
#include "features/update/state/update_controller.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::DevServer;
using test::serveManifest;
using test::UpdateScreen;
using Json = nlohmann::ordered_json;

const QString kLastCheck = QString::fromLatin1(kUpdateLastCheckKey);
const QString kSkipped = QString::fromLatin1(kUpdateSkippedKey);

// A manifest one build ahead of this app, with an entry this platform can act on.
Json newerManifest(const std::string& minSupported = "0.0.0") {
    // The version equals this app's and only the build is higher, so the offer rests on the build
    // alone. With the default minSupported of 0.0.0 the offer is never forced; a caller passes a
    // higher one to force it.
    return Json{{"latest", {{"version", kAppVersion}, {"build", kAppBuild + 1}}},
                {"min_supported", minSupported},
                {"platforms", {{"linux", {{"kind", "download"}, {"url", "https://example.com/vantle.tar"}}}}}};
}

// The server is shared by all tests; each UpdateScreen resets it when built, so the count covers
// the current screen only. The counted path carries the /vt prefix, while the faults are set
// without it.
int releaseRequests() { return DevServer::shared().requestCount("/vt/api/app/release"); }

UpdateController& controller(UpdateScreen& s) { return s.scope.notifier(updateControllerProvider); }
// Returns a copy, so a state read earlier does not change with the controller.
UpdateState stateOf(UpdateScreen& s) { return s.scope.read(updateControllerProvider); }

TEST(UpdateCheck, OnStartAtMostEverySixHours) {
    struct Case {
        std::chrono::milliseconds sinceLast;
        bool checks;
    };
    // The limit is inclusive: exactly six hours already allows a check, one minute less does not.
    for (const Case c : {Case{6h - 1min, false}, Case{6h, true}, Case{48h, true}}) {
        UpdateScreen s;
        const qint64 last = s.clock.clock.nowMs() - c.sinceLast.count();
        await(s.prefs->setInt(kLastCheck, last));
        serveManifest(newerManifest());
        await(controller(s).checkOnStart());
        EXPECT_EQ(releaseRequests(), c.checks ? 1 : 0) << c.sinceLast.count();
        EXPECT_EQ(std::holds_alternative<UpdateAvailable>(stateOf(s)), c.checks);
        // A check that ran stores the manual clock's current time, which has not moved since the
        // setup; one held back leaves the old time in place.
        EXPECT_EQ(s.prefs->getInt(kLastCheck), c.checks ? s.clock.clock.nowMs() : last);
    }
}

TEST(UpdateCheck, AMalformedOrMissingManifestFailsAndStoresNothing) {
    // The first two are good envelopes around data of the wrong type, the third is not JSON at
    // all, and the last is a server error with a message of its own.
    const std::vector<std::pair<std::string, int>> replies = {
        {R"({"success": true, "data": {"platforms": {"linux": "x"}}})", 200},
        {R"({"success": true, "data": {"latest": "0.4.0"}})", 200},
        {"not json", 200},
        {R"({"detail": "坏了"})", 500},
    };
    // Declared outside the loops so that it gathers the log of all eight runs for the checks at
    // the end.
    test::LogCapture log;
    for (const auto& [body, status] : replies) {
        for (const bool manual : {false, true}) {
            UpdateScreen s;
            // This must follow the construction of the screen, whose constructor resets the
            // server.
            DevServer::shared().addFault({{"path", "/api/app/release"}, {"status", status}, {"body", body}});
            // A manual check returns the resulting state, while after a check on start the state
            // has to be read from the scope; the comma expression gives both the same type.
            const UpdateState result = manual ? await(controller(s).checkManually()) : (await(controller(s).checkOnStart()), stateOf(s));
            EXPECT_EQ(result, UpdateState(UpdateIdle{manual, true})) << body;
            // With no time stored, a failed check does not use up the six hours, so the next start
            // may try again.
            EXPECT_FALSE(s.prefs->containsKey(kLastCheck)) << body;
            EXPECT_FALSE(s.prefs->containsKey(kSkipped)) << body;
            // Looks past the Prefs object into the platform's own storage, so a write that
            // bypassed the former would show too.
            EXPECT_FALSE(s.platform.prefs.contains(kLastCheck)) << body;
        }
    }
    // The server's own text is the player's, never the log's.
    EXPECT_TRUE(log.all().contains(QStringLiteral("ApiException(500, null)"))) << log.all().toStdString();
    EXPECT_FALSE(log.all().contains(QStringLiteral("坏了"))) << log.all().toStdString();
}

TEST(UpdateCheck, ASkippedReleaseReturnsOnlyWhenAskedForOrForced) {
    UpdateScreen s;
    // Enough replies for the three checks that follow; clearFaults drops the one left over before
    // the mandatory manifest is served.
    serveManifest(newerManifest(), 4);
    const UpdateState offered = await(controller(s).checkManually());
    ASSERT_TRUE(std::holds_alternative<UpdateAvailable>(offered));
    await(controller(s).skip(std::get<UpdateAvailable>(offered).release));
    EXPECT_EQ(stateOf(s), UpdateState(UpdateIdle{true, false}));
    const QString skipped = QString::fromLatin1(kAppVersion) + "+" + QString::number(kAppBuild + 1);
    // The skip is stored as version, plus sign and build, the form that the next check compares
    // with.
    EXPECT_EQ(s.platform.prefs.value(kSkipped).toString(), skipped);

    // Moves past the six-hour rule, so the idle state below comes from the skip and not from a
    // check that was held back.
    s.clock.clock.advance(6h);
    await(controller(s).checkOnStart());
    EXPECT_EQ(stateOf(s), UpdateState(UpdateIdle{true, false}));
    EXPECT_TRUE(std::holds_alternative<UpdateAvailable>(await(controller(s).checkManually())));

    // The same release made mandatory is offered on start despite the skip.
    DevServer::shared().clearFaults();
    serveManifest(newerManifest("99.0.0"));
    s.clock.clock.advance(6h);
    await(controller(s).checkOnStart());
    // Kept in a named variable because get_if returns a pointer into it.
    const UpdateState after = stateOf(s);
    const auto* forced = std::get_if<UpdateAvailable>(&after);
    ASSERT_NE(forced, nullptr);
    EXPECT_TRUE(forced->forced);
}

TEST(UpdateCheck, DismissClosesTheOfferAndStoresNothing) {
    UpdateScreen s;
    serveManifest(newerManifest(), 2);
    await(controller(s).checkManually());
    controller(s).dismiss();
    EXPECT_EQ(stateOf(s), UpdateState(UpdateIdle{true, false}));
    EXPECT_FALSE(s.prefs->containsKey(kSkipped));
    // The next check on start (6 hours on) offers it again.
    s.clock.clock.advance(6h);
    await(controller(s).checkOnStart());
    EXPECT_TRUE(std::holds_alternative<UpdateAvailable>(stateOf(s)));
}

// A manifest that lists no entry for this platform still tells of the release, and one
// below the lowest supported version is forced: never "up to date" for an unsupported app.
TEST(UpdateCheck, AManifestWithoutThisPlatformStillOffersAndForces) {
    for (const bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual" : "on start");
        UpdateScreen s;
        // The lowest supported version and the latest one are both this version with ".1" added,
        // which puts the running app below the limit.
        Json manifest = newerManifest(std::string(kAppVersion) + ".1");
        manifest["latest"]["version"] = std::string(kAppVersion) + ".1";
        // Replaces the whole platforms object, so the linux entry from newerManifest is gone.
        manifest["platforms"] = Json{{"web", {{"kind", "web"}, {"url", "https://example.com/"}}}};
        serveManifest(manifest);
        // Marks exactly the served version and build as skipped, so the start run passes only if
        // being forced outweighs the skip.
        await(s.prefs->setString(kSkipped, QString::fromLatin1(kAppVersion) + ".1+" + QString::number(kAppBuild + 1)));
        const UpdateState result = manual ? await(controller(s).checkManually()) : (await(controller(s).checkOnStart()), stateOf(s));
        const auto* offer = std::get_if<UpdateAvailable>(&result);
        ASSERT_NE(offer, nullptr);
        EXPECT_TRUE(offer->forced);
        EXPECT_FALSE(offer->platform);
    }
}

TEST(UpdateCheck, TheServersOwnManifestOffersNothingNew) {
    UpdateScreen s;
    // No fault is set, so the reply is the local server's own manifest, which must not be ahead of
    // this app.
    EXPECT_EQ(await(controller(s).checkManually()), UpdateState(UpdateIdle{true, false}));
}

}  // namespace
}  // namespace vt
