// Whole games on the training screen while the local server injects faults at random
// (seeded): 5xx replies, replies held until they time out, dropped connections, malformed
// and wrong-typed bodies and storms of 401s, before or after the server acted. For every
// seed the app stays up, every failure shows a text, no action is carried out twice, the
// screen never acts on a game it knows to be behind, and at the end the game on the
// server and on screen agree.
//
// VT_FAULT_SEEDS=N runs N seeds instead of the usual few; VT_FAULT_FIRST_SEED=K starts
// them at K (to play one seed again).

#include "core/net/api_client.h"
#include "features/auth/state/wechat_login_controller.h"
#include "features/training/model/session_view.h"
#include "services/auth_controller.h"

#include "app_fixture.h"

#include "design/text.h"
#include "support/manual_clock.h"

#include <QAbstractButton>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <random>

namespace vt {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;
using test::App;
using test::DevServer;

const Json kShape = {{"total_bars", 30}, {"warmup_bars", 40}, {"context_bars", 5}};
const QString kGuest = QStringLiteral("0123456789abcdef0123456789abcdef");
const std::string kUser = "fault-player";

int seedCount() {
    const int n = qEnvironmentVariableIntValue("VT_FAULT_SEEDS");
    return n > 0 ? n : 8;
}

DevServer& server() { return DevServer::shared(); }

Json chaos() { return server().request("GET", "/__dev/chaos").json(); }

// Who the game belongs to, and how the test reads it past the faults.
struct Reader {
    std::vector<std::pair<std::string, std::string>> headers;

    Json game(const QString& id) const {
        const auto reply = server().request("GET", "/vt/api/train/sessions/" + id.toStdString(), {}, headers);
        EXPECT_EQ(reply.status, 200) << reply.body.substr(0, 300);
        return reply.json()["data"];
    }
};

// The game as a player sees it: everything the server keeps about the play itself.
void expectSameGame(const SessionView& shown, const SessionView& truth) {
    EXPECT_EQ(shown.sessionId, truth.sessionId);
    EXPECT_EQ(shown.status, truth.status);
    EXPECT_EQ(shown.cursor, truth.cursor);
    EXPECT_EQ(shown.cash, truth.cash);
    EXPECT_EQ(shown.qty, truth.qty);
    EXPECT_EQ(shown.avgCost, truth.avgCost);
    EXPECT_EQ(shown.sellable, truth.sellable);
    EXPECT_EQ(shown.equity, truth.equity);
    EXPECT_EQ(shown.takeProfit, truth.takeProfit);
    EXPECT_EQ(shown.stopLoss, truth.stopLoss);
    EXPECT_TRUE(shown.fills == truth.fills) << shown.fills.size() << " fills shown, " << truth.fills.size() << " kept";
    EXPECT_TRUE(shown.bars == truth.bars) << shown.bars.size() << " bars shown, " << truth.bars.size() << " kept";
}

// The text a failure put on screen: a notice over the game, or the page's own error view.
QString shownFailureText(App& app) {
    if (QWidget* notice = currentVtNotice(&app.window))
        if (auto* text = notice->findChild<VtText*>(QStringLiteral("vt-notice-text"))) return text->text();
    for (const char* key : {"training-error-text", "session-not-found-title"})
        // A page the router still holds may keep a hidden one of its own.
        for (auto* text : app.window.findChildren<VtText*>(QString::fromLatin1(key)))
            if (text->isVisible()) return text->text();
    return {};
}

class FaultGame {
public:
    FaultGame(int seed, test::ManualClock& clock)
        : seed_(seed), signedIn_(seed % 2 == 0), clock_(clock), app_(kShape, kGuest), rng_(static_cast<unsigned>(seed)) {
        if (signedIn_) {
            signIn();
            reader_.headers = DevServer::bearerHeader(server().issueToken(kUser).token);
        } else {
            reader_.headers = DevServer::guestHeader(kGuest.toStdString());
        }
        reader_.headers.emplace_back("X-VT-Dev-Untouched", "1");
    }

    void play() {
        // A failure is new when the game answers an action with it; one that stays from an
        // earlier action has had its notice already.
        watch_ = app_.scope->watch(sessionControllerProvider, [this](const SessionUiState& prev, const SessionUiState& next) {
            if (next.error && (prev.busy || prev.error != next.error)) freshFailure_ = true;
        });
        server().request("POST", "/__dev/chaos", Json{{"seed", seed_}, {"rate", 0.3}, {"storm", 3}}.dump());
        app_.router().go(QStringLiteral("/training?mode=blind_a&new=1"));
        for (int turn = 0; turn < 120 && !finishedOnScreen(); ++turn) {
            ASSERT_TRUE(waitIdle()) << "the screen never settled, turn " << turn;
            checkFailureShown();
            if (signedIn_ && !signedInNow()) {
                // A storm signed the player out; they sign in again and look at the screen
                // before the next move: the game may be read again meanwhile.
                signIn();
                continue;
            }
            if (!app_.game().view) {
                retryStart();
                continue;
            }
            act();
            if (::testing::Test::HasFatalFailure()) return;
        }
        injected_ = chaos()["injected"].get<int>();
        kinds_ = chaos()["kinds"];
        server().request("DELETE", "/__dev/chaos");

        // Calm again: the player settles the game, and what the screen shows is the server's game.
        for (int i = 0; i < 5 && !finishedOnScreen(); ++i) {
            ASSERT_TRUE(waitIdle());
            if (!app_.game().view) {
                retryStart();
                continue;
            }
            auto finish = app_.scope->notifier(sessionControllerProvider).finish();
            ASSERT_TRUE(waitIdle());
        }
        ASSERT_TRUE(waitIdle());
        ASSERT_TRUE(finishedOnScreen());
        expectSameGame(*app_.game().view, truthOf(app_.game().view->sessionId));
    }

    int injected() const { return injected_; }
    const Json& kinds() const { return kinds_; }
    int actions() const { return actions_; }

private:
    bool finishedOnScreen() { return app_.game().view && app_.game().view->isFinished() && !app_.game().busy; }
    bool signedInNow() {
        return app_.scope->notifier(authControllerProvider).state().status == AuthStatus::authenticated;
    }
    void signIn() {
        const auto tokens = server().issueToken(kUser);
        // As the login page does: a game started as a guest while signed out moves to the account.
        test::await(app_.scope->notifier(guestGamesAdoptionProvider)
                        .signInAndAdopt(QString::fromStdString(tokens.token), std::nullopt,
                                        QString::fromStdString(tokens.refreshToken)));
    }

    // Runs the app until nothing is in flight. A reply the server holds back ends with the
    // client's own time-out: the clock jumps past it.
    bool waitIdle() {
        QElapsedTimer wall;
        wall.start();
        int quiet = 0;
        while (wall.elapsed() < 30'000) {
            test::drainEvents();
            app_.scope->flush();
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
            const bool busy = app_.game().busy || !app_.page() || app_.page()->content() == TrainingContent::loading;
            if (!busy && ++quiet >= 3) return true;
            if (busy) quiet = 0;
            if (busy && chaos()["holding"].get<int>() > 0) {
                // A failure shown now lasts no longer than a notice does: look before time jumps.
                checkFailureShown();
                clock_.advance(ApiClient::kReceiveTimeout + 1s);
            }
        }
        return false;
    }

    void checkFailureShown() {
        const SessionUiState& s = app_.game();
        if (!s.error || !freshFailure_) return;
        freshFailure_ = false;
        const QString shown = shownFailureText(app_);
        EXPECT_FALSE(shown.isEmpty()) << "a failure without a text: " << s.error->toStdString();
        if (!s.errorIsNotFound) {
            EXPECT_EQ(shown, *s.error);
        }
    }

    void retryStart() {
        if (auto* again = app_.window.findChild<QAbstractButton*>(QStringLiteral("training-error-action"));
            again && again->isVisible() && !app_.game().errorNeedsLogin) {
            again->click();
        } else {
            app_.router().go(QStringLiteral("/training?mode=blind_a&new=1&t=%1").arg(++restarts_));
        }
    }

    int applied(const std::string& path) {
        return chaos()["applied"].value("POST /vt/api/train/sessions/" + id_ + path, 0);
    }

    // One move of the player: mostly steps, some orders, the settle at the end.
    void act() {
        const SessionView view = *app_.game().view;
        id_ = view.sessionId.toStdString();
        const bool behind = app_.game().error && !sameAsServer(view);
        const std::map<std::string, int> before = {{"/step", applied("/step")}, {"/order", applied("/order")},
                                                   {"/finish", applied("/finish")}};
        ++actions_;
        if (view.cursor >= view.totalBars) {
            auto finish = app_.scope->notifier(sessionControllerProvider).finish();
        } else {
            const int roll = std::uniform_int_distribution<int>(0, 99)(rng_);
            app_.key(roll < 50 ? Qt::Key_H : roll < 70 ? Qt::Key_N : roll < 85 ? Qt::Key_B : Qt::Key_S);
        }
        ASSERT_TRUE(waitIdle());
        checkFailureShown();
        for (const auto& [path, n] : before) {
            const int now = applied(path);
            EXPECT_LE(now - n, 1) << path << " carried out twice by one action, seed " << seed_;
            // A game the screen knows to be behind is read again before anything is done to
            // it (the settle that follows a read that reached the last bar is the page's own).
            if (behind && path != "/finish") {
                EXPECT_EQ(now, n) << path << " acted on a game shown behind the server, seed " << seed_;
            }
        }
        const SessionUiState& s = app_.game();
        if (s.view && !s.error) {
            SCOPED_TRACE("after a successful action, seed " + std::to_string(seed_));
            expectSameGame(*s.view, truthOf(s.view->sessionId));
        }
        clock_.advance(1s);  // time passes between moves: holders' retries run
    }

    SessionView truthOf(const QString& id) const {
        const Json data = reader_.game(id);
        return SessionView::fromJson(json::Obj(data));
    }

    bool sameAsServer(const SessionView& shown) {
        const SessionView truth = truthOf(shown.sessionId);
        return shown.cursor == truth.cursor && shown.status == truth.status && shown.qty == truth.qty &&
               shown.fills == truth.fills;
    }

    int seed_;
    bool signedIn_;
    bool freshFailure_ = false;
    std::optional<state::Watch> watch_;
    test::ManualClock& clock_;
    App app_;
    Reader reader_;
    std::mt19937 rng_;
    std::string id_;
    int actions_ = 0;
    int restarts_ = 0;
    int injected_ = 0;
    Json kinds_ = Json::object();
};

TEST(FaultGames, WholeGamesSurviveFaultsAtRandom) {
    test::ScopedManualClock clock;
    clock.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
    int faults = 0;
    int actions = 0;
    std::map<std::string, int> byKind;
    const int seeds = seedCount();
    const int first = std::max(1, qEnvironmentVariableIntValue("VT_FAULT_FIRST_SEED"));
    for (int seed = first; seed < first + seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        FaultGame game(seed, clock.clock);
        game.play();
        if (::testing::Test::HasFatalFailure()) return;
        faults += game.injected();
        actions += game.actions();
        for (auto it = game.kinds().begin(); it != game.kinds().end(); ++it) byKind[it.key()] += it.value().get<int>();
    }
    std::cout << "fault games: " << seeds << " seeds, " << actions << " actions, " << faults << " faults injected (";
    for (const auto& [kind, n] : byKind) std::cout << ' ' << kind << ' ' << n;
    std::cout << " )\n";
    EXPECT_GT(faults, seeds);  // the faults did happen
}

}  // namespace
}  // namespace vt
