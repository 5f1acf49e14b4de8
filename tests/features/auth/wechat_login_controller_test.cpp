// The QR login flow: its phases, the poll schedule against a manual clock, failures,
// restarts and the end of the flow, first against a scripted repository, then against
// the local training server.

#include "login_fixture.h"

#include "core/errors.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace vt {
namespace {

using namespace std::chrono_literals;
using test::LoginEnv;

// Drives the login flow without any window, on a clock the tests move by hand, so minutes of
// polling pass at once and waiting timers can be counted. A typical test queues or holds a ticket,
// starts the flow, advances the clock until a poll goes out, settles that poll, then reads the
// phase, the tokens and the timers left. Tickets must be queued or held before the start, because
// an unheld request with an empty queue throws. The server tests take real replies instead, so
// they spin until a state is reached.
QString repeat(const QString& unit, int n) {
    QString s;
    for (int i = 0; i < n; ++i) s += unit;
    return s;
}

TEST(WechatLoginReplies, ReadTicketsAndPolls) {
    using json = nlohmann::ordered_json;
    const WechatQr plain = WechatQr::fromJson(json{{"ticket", "t1"}, {"authorize_url", "https://a/b"}});
    // Without expires_in a ticket is taken to last 300 seconds, and the two optional texts are
    // empty.
    EXPECT_EQ(plain.expiresIn, 300s);
    EXPECT_EQ(plain.appId, QString());
    EXPECT_EQ(plain.redirectUri, QString());
    // Fractions are cut, not rounded: 120.7 gives 120 seconds, not 121.
    EXPECT_EQ(WechatQr::fromJson(json{{"ticket", "t"}, {"authorize_url", "u"}, {"expires_in", 120.7}}).expiresIn, 120s);
    // A null expires_in is accepted and does not spoil the rest of the reply.
    EXPECT_EQ(WechatQr::fromJson(json{{"ticket", "t"}, {"authorize_url", "u"}, {"expires_in", nullptr}, {"app_id", "wx"}})
                  .appId,
              QStringLiteral("wx"));
    // The ticket and the address are required: a missing one and one of the wrong type both throw.
    EXPECT_THROW(WechatQr::fromJson(json{{"authorize_url", "u"}}), FormatError);
    EXPECT_THROW(WechatQr::fromJson(json{{"ticket", "t"}, {"authorize_url", 7}}), FormatError);

    const struct {
        json reply;
        WechatQrStatus status;
    } statuses[] = {
        {json::object(), WechatQrStatus::pending},
        {json{{"status", "scanned"}}, WechatQrStatus::pending},
        {json{{"status", "expired"}}, WechatQrStatus::expired},
        {json{{"status", "confirmed"}, {"token", "a"}}, WechatQrStatus::confirmed},
    };
    // A missing or unknown status, such as "scanned", counts as pending, so a new status on the
    // server keeps the flow polling instead of ending it.
    for (const auto& c : statuses) EXPECT_EQ(WechatQrResult::fromJson(c.reply).status, c.status) << c.reply.dump();
    const WechatQrResult full =
        WechatQrResult::fromJson(json{{"status", "confirmed"}, {"token", "a"}, {"refresh_token", "r"}, {"vt_token", "v"}});
    EXPECT_EQ(full, (WechatQrResult{WechatQrStatus::confirmed, QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("v")}));
    // A token of the wrong type is an error and is not treated as an absent one.
    EXPECT_THROW(WechatQrResult::fromJson(json{{"status", "confirmed"}, {"token", 5}}), FormatError);
}

TEST(WechatLoginController, StartsLoadingAndBecomesReadyWithTheTicket) {
    LoginEnv env;
    env.scripted->holdTickets = true;
    auto& login = env.login();
    // Taking hold of the controller sends nothing yet; the state is the default one until
    // ensureStarted.
    EXPECT_EQ(env.state(), WechatLoginState{});
    login.ensureStarted();
    EXPECT_EQ(env.state().phase, LoginPhase::loading);
    // Answering resumes the waiting flow inside this very call, so the state can be read on the
    // next line without draining events.
    env.scripted->ticketCalls.back()->answer(test::makeQr(QStringLiteral("T1")));
    const WechatLoginState s = env.state();
    EXPECT_EQ(s.phase, LoginPhase::ready);
    EXPECT_EQ(s.ticket, QStringLiteral("T1"));
    EXPECT_EQ(s.authorizeUrl, test::makeQr(QStringLiteral("T1")).authorizeUrl);
    EXPECT_EQ(s.appId, QStringLiteral("wx-app"));
    EXPECT_EQ(s.redirectUri, QStringLiteral("https://example.com/cb"));
    EXPECT_FALSE(s.hint);
    // One entry shows both that a single ticket was asked for and that it was asked for with web
    // set to false.
    EXPECT_EQ(env.scripted->webFlags, std::vector<bool>{false});
}

TEST(WechatLoginController, PollsFastForHalfAMinuteThenSlowlyUntilTheTicketExpires) {
    LoginEnv env;
    env.scripted->tickets = {test::makeQr(QStringLiteral("T1"))};
    // Polls answered at once let the flow set its next timer while the clock is still moving, so
    // one advance can run the whole schedule.
    env.scripted->autoPoll = test::pending();
    // Waits for the ticket only. The polls hang on the manual clock, which has not moved yet.
    test::await(env.login().start());
    const qint64 t0 = env.clock.clock.nowMs();

    env.clock.clock.advance(400s);
    const auto& polls = env.scripted->polls;
    // 30 s at 1.5 s make 20 polls, and the remaining 270 s at 3 s make 90. The 400 s advance goes
    // past the end to show that no more follow.
    ASSERT_EQ(polls.size(), 20u + 90u);
    qint64 previous = t0;
    for (std::size_t i = 0; i < polls.size(); ++i) {
        const qint64 gap = polls[i].atMs - previous;
        // The gap is measured from the poll before, and for poll 0 from the arrival of the ticket.
        // Poll 19 goes out at 30 s and poll 20 at 33 s.
        EXPECT_EQ(gap, i < 20 ? 1500 : 3000) << "poll " << i;
        EXPECT_EQ(polls[i].ticket, QStringLiteral("T1"));
        previous = polls[i].atMs;
    }
    // The limit is inclusive: the last poll falls on 30 + 90 * 3 = 300 s exactly.
    EXPECT_LE(polls.back().atMs, t0 + 300'000);
    EXPECT_EQ(env.state().phase, LoginPhase::expired);
    EXPECT_EQ(env.clock.clock.pending(), 0);
}

TEST(WechatLoginController, AShortTicketExpiresWithoutAnotherRequest) {
    LoginEnv env;
    env.scripted->tickets = {test::makeQr(QStringLiteral("T1"), 2s)};
    env.scripted->autoPoll = test::pending();
    test::await(env.login().start());
    env.clock.clock.advance(1500ms);
    EXPECT_EQ(env.scripted->polls.size(), 1u);
    EXPECT_EQ(env.state().phase, LoginPhase::ready);
    // This brings the clock to 3 s, when the second poll would be due. The ticket lasted 2 s, so
    // the flow expires and the count of polls stays at 1.
    env.clock.clock.advance(1500ms);
    EXPECT_EQ(env.scripted->polls.size(), 1u);
    EXPECT_EQ(env.state().phase, LoginPhase::expired);
    // Expiry changes the phase but keeps the ticket in the state.
    EXPECT_EQ(env.state().ticket, QStringLiteral("T1"));
}

// Each case gets a fresh environment and settles its first poll at 1.5 s, so the outcome depends
// on that one reply.
TEST(WechatLoginController, PollRepliesDecideThePhase) {
    const struct {
        const char* name;
        WechatQrResult reply;
        LoginPhase phase;
        bool signedIn;
        bool polling;
        std::optional<QString> hint;
    } cases[] = {
        {"pending", test::pending(), LoginPhase::ready, false, true, std::nullopt},
        {"expired", test::expired(), LoginPhase::expired, false, false, std::nullopt},
        {"confirmed", test::confirmed(), LoginPhase::success, true, false, std::nullopt},
        {"confirmed with the site token only", test::confirmed(QStringLiteral("site"), std::nullopt), LoginPhase::success,
         true, false, std::nullopt},
        // Nobody can be signed in without a token: a failure, not a success.
        {"confirmed without a token", test::confirmed(std::nullopt), LoginPhase::failed, false, false,
         WechatLoginController::kUnavailable},
        {"confirmed with an empty token", test::confirmed(QString()), LoginPhase::failed, false, false,
         WechatLoginController::kUnavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoginEnv env;
        env.scripted->tickets = {test::makeQr(QStringLiteral("T1"))};
        test::await(env.login().start());
        env.clock.clock.advance(1500ms);
        ASSERT_EQ(env.scripted->polls.size(), 1u);
        env.scripted->polls[0].reply->answer(c.reply);
        // Signing in and moving the guest's games go on after the reply is taken, so events are
        // drained before anything is checked.
        test::drainEvents();
        EXPECT_EQ(env.state().phase, c.phase);
        EXPECT_EQ(env.state().hint, c.hint);
        EXPECT_EQ(env.signedIn(), c.signedIn);
        // One timer left is the next poll; a flow that has ended must leave none.
        EXPECT_EQ(env.clock.clock.pending() == 1, c.polling);
        if (c.signedIn) {
            // The product token is preferred as bearer; the guest's games follow.
            EXPECT_EQ(env.store->token(), c.reply.vtToken.value_or(*c.reply.token));
            EXPECT_EQ(env.store->refreshToken(), QStringLiteral("refresh-token"));
            EXPECT_EQ(env.wire->adoptions, 1);
            EXPECT_EQ(env.gamesRevision(), 1);  // lists of games load again with the moved ones
        } else {
            // Without a usable token nothing may be stored and no games may be moved, whatever
            // status the reply carried.
            EXPECT_FALSE(env.store->token());
            EXPECT_EQ(env.wire->adoptions, 0);
        }
    }
}

// The log gets the kind, status and reason of a failure, never the server's own text.
TEST(WechatLoginController, PollFailuresAreRetriedOnTheSchedule) {
    LoginEnv env;
    env.scripted->tickets = {test::makeQr(QStringLiteral("T1"))};
    test::await(env.login().start());
    env.clock.clock.advance(1500ms);
    // Capturing starts after the first poll has gone out, just ahead of the failure, so the log
    // holds little else.
    test::LogCapture log;
    // The message names the ticket and a server detail, so either would be easy to find in the log
    // if the text were written there.
    env.scripted->polls[0].reply->fail(
        std::make_exception_ptr(ApiException(QStringLiteral("票据 T1 在 db-7 上找不到"), 502, QStringLiteral("upstream"))));
    EXPECT_TRUE(log.all().contains(QStringLiteral("ApiException(502, upstream)"))) << log.all().toStdString();
    EXPECT_FALSE(log.all().contains(QStringLiteral("db-7"))) << log.all().toStdString();
    EXPECT_EQ(env.state().phase, LoginPhase::ready);
    EXPECT_FALSE(env.state().hint);
    // A failed poll is followed by the next one at the usual 1.5 s, with no growing delay and no
    // hint for the player.
    EXPECT_EQ(env.clock.clock.nextDueInMs(), 1500);
    env.clock.clock.advance(1500ms);
    ASSERT_EQ(env.scripted->polls.size(), 2u);
    // A reply that cannot be read is treated like a failed request: the next poll is set.
    env.scripted->polls[1].reply->fail(std::make_exception_ptr(FormatError("status: expected string")));
    EXPECT_EQ(env.clock.clock.pending(), 1);
}

TEST(WechatLoginController, AFailedAdoptionLeavesTheLoginStanding) {
    LoginEnv env;
    env.scripted->tickets = {test::makeQr(QStringLiteral("T1"))};
    // The wire answers the adoption alone; tickets and polls come from the scripted repository and
    // are not touched by this status.
    env.wire->status = 503;
    env.wire->body = R"({"detail": "服务繁忙"})";
    test::await(env.login().start());
    env.clock.clock.advance(1500ms);
    env.scripted->polls[0].reply->answer(test::confirmed());
    test::drainEvents();
    // The move was tried once and failed. The revision stays at 0, as no games moved and the lists
    // have nothing new to load.
    EXPECT_EQ(env.wire->adoptions, 1);
    EXPECT_EQ(env.gamesRevision(), 0);
    EXPECT_TRUE(env.signedIn());
    EXPECT_EQ(env.state().phase, LoginPhase::success);
}

TEST(WechatLoginController, ATicketThatCannotBeFetchedFailsWithAMessageForThePlayer) {
    const std::string longText(130, 'x');
    // Spaces around the message go first, then it is held to 120 characters. 130 become 120 and an
    // ellipsis, exactly 120 stay as they are, and a message with nothing left gives way to the
    // general text.
    const struct {
        const char* name;
        std::exception_ptr error;
        QString hint;
    } cases[] = {
        {"server message, trimmed", std::make_exception_ptr(ApiException(QStringLiteral("  登录服务维护中 \n"), 503)),
         QStringLiteral("登录服务维护中")},
        {"long message", std::make_exception_ptr(ApiException(repeat(QStringLiteral("长"), 130), 400)),
         repeat(QStringLiteral("长"), 120) + QStringLiteral("…")},
        {"exactly 120", std::make_exception_ptr(ApiException(repeat(QStringLiteral("字"), 120), 400)),
         repeat(QStringLiteral("字"), 120)},
        {"only spaces", std::make_exception_ptr(ApiException(QStringLiteral("   "), 500)),
         WechatLoginController::kUnavailable},
        {"reply of the wrong shape", std::make_exception_ptr(FormatError("ticket: missing")),
         WechatLoginController::kUnavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoginEnv env;
        env.scripted->holdTickets = true;
        auto& login = env.login();
        // Not awaited, because the task cannot finish before the held request is settled on the
        // next line.
        login.start();
        env.scripted->ticketCalls.back()->fail(c.error);
        WechatLoginState want;
        want.phase = LoginPhase::failed;
        want.hint = c.hint;
        // Compares the whole state, so a ticket or an address left in a failed flow would show up
        // too.
        EXPECT_EQ(env.state(), want);
        // A failed ticket request is not repeated by itself; the flow waits for the player to
        // retry.
        EXPECT_EQ(env.clock.clock.pending(), 0);
    }
}

TEST(WechatLoginController, RepliesForAnEarlierTicketAreDroppedAfterARestart) {
    const struct {
        const char* name;
        WechatQrResult late;
    } cases[] = {{"pending", test::pending()}, {"expired", test::expired()}, {"confirmed", test::confirmed()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoginEnv env;
        // Tickets are handed out in this order, so the first start gets OLD and the restart gets
        // NEW.
        env.scripted->tickets = {test::makeQr(QStringLiteral("OLD")), test::makeQr(QStringLiteral("NEW"))};
        auto& login = env.login();
        test::await(login.start());
        env.clock.clock.advance(1500ms);
        ASSERT_EQ(env.scripted->polls.size(), 1u);

        test::await(login.start());  // the retry button, while the old poll is out
        const WechatLoginState fresh = env.state();
        ASSERT_EQ(fresh.ticket, QStringLiteral("NEW"));
        // The late reply belongs to OLD. Even a confirmed one must not sign anybody in, and an
        // expired one must not end the flow for NEW.
        env.scripted->polls[0].reply->answer(c.late);
        test::drainEvents();
        EXPECT_EQ(env.state(), fresh);
        EXPECT_FALSE(env.signedIn());
        // One timer, not two: a late pending reply that set a poll of its own would leave the flow
        // polling twice as often.
        EXPECT_EQ(env.clock.clock.pending(), 1);
        EXPECT_EQ(env.clock.clock.nextDueInMs(), 1500);

        env.scripted->autoPoll = test::pending();
        env.clock.clock.advance(1500ms);
        ASSERT_EQ(env.scripted->polls.size(), 2u);
        // The next poll asks for the new ticket, so the restart has replaced what the schedule
        // works on.
        EXPECT_EQ(env.scripted->polls[1].ticket, QStringLiteral("NEW"));
    }
}

TEST(WechatLoginController, AnEarlierTicketRequestDoesNotOverrideALaterOne) {
    LoginEnv env;
    env.scripted->holdTickets = true;
    auto& login = env.login();
    login.start();
    login.start();
    ASSERT_EQ(env.scripted->ticketCalls.size(), 2u);
    // The replies come in reverse order. The later request wins although the earlier one is
    // answered last.
    env.scripted->ticketCalls[1]->answer(test::makeQr(QStringLiteral("SECOND")));
    env.scripted->ticketCalls[0]->answer(test::makeQr(QStringLiteral("FIRST")));
    EXPECT_EQ(env.state().ticket, QStringLiteral("SECOND"));
    // Both requests are settled, so the list can be emptied; the next two then stand at 0 and 1
    // again.
    env.scripted->ticketCalls.clear();
    login.start();
    login.start();
    env.scripted->ticketCalls[0]->fail(std::make_exception_ptr(ApiException(QStringLiteral("太慢了"), 504)));
    // The second request is still out, so the failure of the first must not turn the phase to
    // failed.
    EXPECT_EQ(env.state().phase, LoginPhase::loading);
    EXPECT_EQ(env.clock.clock.pending(), 0);
}

TEST(WechatLoginController, ReleasingTheHolderEndsPollingAndIgnoresALateReply) {
    LoginEnv env;
    env.scripted->tickets = {test::makeQr(QStringLiteral("T1"))};
    test::await(env.login().start());
    env.clock.clock.advance(1500ms);
    ASSERT_EQ(env.scripted->polls.size(), 1u);
    // This watch is what keeps the controller alive. Once it is gone and events are drained, the
    // scope lets the controller go.
    env.keep.reset();  // the page goes away
    test::drainEvents();
    EXPECT_FALSE(env.scope.exists(wechatLoginControllerProvider));
    // The repository still holds the reply, so answering it resumes a flow whose controller is
    // gone. It has to end without signing in or setting another poll.
    env.scripted->polls[0].reply->answer(test::confirmed());
    test::drainEvents();
    EXPECT_FALSE(env.signedIn());
    EXPECT_EQ(env.clock.clock.pending(), 0);
}

TEST(WechatLoginController, OpensTheAuthorisationPageOrSaysTheBrowserDidNot) {
    LoginEnv env;
    env.scripted->holdTickets = true;
    auto& login = env.login();
    login.start();
    // A missing address gives false but no hint, as the browser was not even tried.
    EXPECT_FALSE(test::await(login.openAuthorizePage()));  // no address yet
    EXPECT_TRUE(env.platform.launchedUrls.isEmpty());
    EXPECT_FALSE(env.state().hint);

    env.scripted->ticketCalls.back()->answer(test::makeQr(QStringLiteral("T1")));
    EXPECT_TRUE(test::await(login.openAuthorizePage()));
    ASSERT_EQ(env.platform.launchedUrls.size(), 1);
    EXPECT_EQ(env.platform.launchedUrls[0].toString(), *env.state().authorizeUrl);
    EXPECT_FALSE(env.state().hint);

    env.platform.launcherOpens = false;
    EXPECT_FALSE(test::await(login.openAuthorizePage()));
    EXPECT_EQ(env.state().hint, WechatLoginController::kBrowserFailed);
    // A browser that fails to open changes the hint only; the flow stays ready for an
    // authorisation given some other way.
    EXPECT_EQ(env.state().phase, LoginPhase::ready);
}

// The address is refused before the launcher is reached, which is why nothing is recorded there.
// The player sees the same hint as for a browser that did not open.
TEST(WechatLoginController, AnAddressThatIsNotHttpsIsNotOpened) {
    LoginEnv env;
    WechatQr qr = test::makeQr(QStringLiteral("T1"));
    qr.authorizeUrl = QStringLiteral("file:///etc/passwd");
    env.scripted->tickets = {qr};
    auto& login = env.login();
    test::await(login.start());
    EXPECT_FALSE(test::await(login.openAuthorizePage()));
    EXPECT_TRUE(env.platform.launchedUrls.isEmpty());
    EXPECT_EQ(env.state().hint, WechatLoginController::kBrowserFailed);
}

// Against the local training server.

using test::DevServer;

// One server serves all the tests here. LoginEnv(true) resets it, so a test must build its
// environment before it puts games or faults on the server.
DevServer& server() { return DevServer::shared(); }

// Waits for real replies; the manual clock only moves when the test moves it.
bool settlesTo(LoginEnv& env, LoginPhase phase) {
    // Gives false if the phase is not reached, so callers assert on it before they read anything
    // that depends on the phase.
    return test::spinUntil([&] { return env.state().phase == phase; });
}

// The reply of the last poll has come back and the next poll is set (requests in
// flight keep time-out timers of 8 s and more on the same clock).
bool nextPollSet(LoginEnv& env) {
    return test::spinUntil([&] { return env.clock.clock.pending() == 1 && env.clock.clock.nextDueInMs() <= 3000; });
}

TEST(WechatLoginOnServer, ConfirmedTicketSignsInAndMovesTheGuestsGames) {
    LoginEnv env(true);
    // The game is made under the guest id that the environment has also stored in the preferences,
    // so it is the app's own guest who owns it.
    const auto game = server().apiData("POST", "/api/train/sessions", {{"mode", "blind_a"}}, DevServer::guestHeader(test::kGuest.toStdString()));
    const std::string gamePath = "/vt/api/train/sessions/" + game["session_id"].get<std::string>();

    env.login().ensureStarted();
    ASSERT_TRUE(settlesTo(env, LoginPhase::ready));
    const auto tickets = server().tickets("pending");
    // The server was reset, so the one pending ticket is the one this flow has asked for.
    ASSERT_EQ(tickets.size(), 1u);
    EXPECT_EQ(env.state().ticket, QString::fromStdString(tickets[0]));

    env.clock.clock.advance(1500ms);  // still pending: the next poll is set
    // The poll's reply has to be back and the next timer set before the clock moves again;
    // otherwise the next advance would have no poll to fire.
    ASSERT_TRUE(nextPollSet(env));
    EXPECT_EQ(server().requestCount("/api/auth/wechat/qr/" + tickets[0]), 1);
    EXPECT_EQ(env.state().phase, LoginPhase::ready);

    server().confirmTicket(tickets[0], "player-1");
    // The confirmation reaches the flow through its next poll, so the clock has to move once more.
    env.clock.clock.advance(1500ms);
    ASSERT_TRUE(settlesTo(env, LoginPhase::success));
    // The phase may be success before the adoption has reached the server, so this is waited for
    // separately.
    ASSERT_TRUE(test::spinUntil([&] { return server().requestCount("/api/train/adopt") == 1; }));
    EXPECT_TRUE(env.signedIn());
    ASSERT_TRUE(env.store->token());
    EXPECT_TRUE(env.store->refreshToken());

    // The game now belongs to the account, not to the guest, and lists of games hear of it.
    ASSERT_TRUE(test::spinUntil([&] { return env.gamesRevision() == 1; }));
    EXPECT_EQ(env.scope.read(guestGamesAdoptionProvider), 1);
    // The same path is read with both identities: the account's token finds the game, and the
    // guest, who made it, now gets 404.
    EXPECT_EQ(server().request("GET", gamePath, "", DevServer::bearerHeader(env.store->token()->toStdString())).status, 200);
    EXPECT_EQ(server().request("GET", gamePath, "", DevServer::guestHeader(test::kGuest.toStdString())).status, 404);
    EXPECT_TRUE(test::spinUntil([&] { return env.clock.clock.pending() == 0; }));  // no poll left
}

TEST(WechatLoginOnServer, AnExpiredTicketEndsTheFlow) {
    LoginEnv env(true);
    env.login().ensureStarted();
    ASSERT_TRUE(settlesTo(env, LoginPhase::ready));
    // Ended on the server's side while the clock has not moved since the ticket came, so the flow
    // learns of it from the reply to its first poll.
    server().expireTicket(env.state().ticket->toStdString());
    env.clock.clock.advance(1500ms);
    ASSERT_TRUE(settlesTo(env, LoginPhase::expired));
    EXPECT_FALSE(env.signedIn());
    EXPECT_EQ(env.clock.clock.pending(), 0);
}

TEST(WechatLoginOnServer, AFailedTicketRequestShowsTheServersMessage) {
    LoginEnv env(true);
    // Added after the environment is built, whose constructor resets the server. The count of 1
    // lets the first ticket request fail and the retry below go through.
    server().addFault({{"path", "/api/auth/wechat/qr"}, {"method", "POST"}, {"count", 1}, {"status", 503},
                       {"body", {{"detail", "登录服务维护中"}}}});
    env.login().ensureStarted();
    ASSERT_TRUE(settlesTo(env, LoginPhase::failed));
    // The text in the reply's detail field is what the player gets to see.
    EXPECT_EQ(env.state().hint, QStringLiteral("登录服务维护中"));

    test::await(env.login().start());  // the retry button
    // Awaiting the start covers the real request, so the phase can be read without spinning.
    EXPECT_EQ(env.state().phase, LoginPhase::ready);
}

}  // namespace
}  // namespace vt
