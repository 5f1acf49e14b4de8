// The road into and through a game as a player meets it, against the local training
// server and its injected faults: failed starts and their retry, replies that cannot be
// read after the server acted, the unfinished-game pointer, and where the keyboard is.

#include "design/text.h"
#include "features/training/state/training_providers.h"
#include "features/training/ui/prep_view.h"

#include "app_fixture.h"

#include <QAbstractButton>
#include <QApplication>

#include <algorithm>

#include <gtest/gtest.h>

namespace vt {
namespace {

using json = nlohmann::ordered_json;
using test::App;
using test::DevServer;
using test::spinUntil;

const json kShape = {{"total_bars", 40}, {"warmup_bars", 60}, {"context_bars", 8}};
const std::string kCreate = "/api/train/sessions";
const std::string kPointer = "/api/train/active-session";

int requests(const std::string& apiPath) { return DevServer::shared().requestCount("/vt" + apiPath); }

QAbstractButton* button(App& app, const QString& key) { return app.window.findChild<QAbstractButton*>(key); }

bool showing(App& app, TrainingContent content) {
    return spinUntil([&] { return app.page() && app.page()->content() == content; });
}

// Replies that cannot be read, each given after the server carried the request out.
struct Unreadable {
    const char* name;
    json fault;
};

std::vector<Unreadable> unreadableReplies() {
    return {
        {"Malformed", {{"status", 200}, {"body", R"({"success":true,"data":{"session_id":)"}}},
        {"Truncated",
         {{"raw", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 4000\r\n\r\n{\"success\":true,\"data\":{"}}},
        {"WrongType", {{"status", 200}, {"body", {{"success", true}, {"data", {{"session_id", 7}, {"cursor", "seven"}}}}}}},
    };
}

json after(json fault, const std::string& path, const char* method) {
    fault["path"] = path;
    fault["method"] = method;
    fault["after"] = true;
    return fault;
}

// Starts a game on a plain route that draws at once and waits until it is on screen.
QString startGame(App& app) {
    app.router().go(QStringLiteral("/training?mode=blind_a&new=1"));
    EXPECT_TRUE(app.settled());
    EXPECT_TRUE(showing(app, TrainingContent::body));
    return app.game().view ? app.game().view->sessionId : QString();
}

// --- A failed start and its retry -------------------------------------------------------

struct FailedStart {
    const char* name;
    json fault;  // on the create call
};

std::vector<FailedStart> failedStarts() {
    return {
        {"ServerBusy", {{"status", 503}, {"body", {{"success", false}, {"message", "服务繁忙"}}}}},
        {"UnreadableReply", {{"status", 200}, {"body", R"({"success":true,"data":{"session_id":)"}}},
        {"Refused",
         {{"status", 422},
          {"body", {{"success", false}, {"message", "这个品类不支持形态训练"}, {"detail", {{"message", "这个品类不支持形态训练"}, {"reason", "pattern_unsupported"}}}}}}},
        {"ConnectionLost", {{"drop", true}}},
    };
}

class FailedStartRetry : public testing::TestWithParam<FailedStart> {};

// A route that draws at once: every retry asks the server again, until a game comes.
TEST_P(FailedStartRetry, RetryStartsTheGameAgainEveryTime) {
    App app(kShape);
    json fault = GetParam().fault;
    fault["path"] = kCreate;
    fault["method"] = "POST";
    fault["count"] = 2;
    DevServer::shared().addFault(fault);
    app.router().go(QStringLiteral("/training?mode=blind_a&new=1"));
    ASSERT_TRUE(showing(app, TrainingContent::error));
    EXPECT_EQ(requests(kCreate), 1);

    for (int attempt = 2; attempt <= 3; ++attempt) {
        QAbstractButton* retry = button(app, QStringLiteral("training-error-action"));
        ASSERT_NE(retry, nullptr);
        EXPECT_EQ(retry->text(), QStringLiteral("重试"));
        QTest::mouseClick(retry, Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return requests(kCreate) == attempt && !app.game().busy; })) << "attempt " << attempt;
        test::drainEvents();
    }
    ASSERT_TRUE(app.game().view.has_value());
    EXPECT_FALSE(app.game().error.has_value());
    EXPECT_EQ(app.page()->content(), TrainingContent::body);
}

// A route that starts with the preparation view: the retry goes back to it, and from
// there the player can begin again, as often as it takes.
TEST_P(FailedStartRetry, RetryOnAPreparedRouteShowsThePreparationAgain) {
    App app(kShape);
    json fault = GetParam().fault;
    fault["path"] = kCreate;
    fault["method"] = "POST";
    fault["count"] = 2;
    DevServer::shared().addFault(fault);
    app.router().go(QStringLiteral("/training"));
    for (int attempt = 1; attempt <= 2; ++attempt) {
        ASSERT_TRUE(showing(app, TrainingContent::prep)) << "attempt " << attempt;
        QTest::mouseClick(button(app, QStringLiteral("prep-start")), Qt::LeftButton);
        ASSERT_TRUE(showing(app, TrainingContent::error)) << "attempt " << attempt;
        EXPECT_EQ(requests(kCreate), attempt);
        QTest::mouseClick(button(app, QStringLiteral("training-error-action")), Qt::LeftButton);
        test::drainEvents();
        EXPECT_EQ(requests(kCreate), attempt) << "the retry only goes back to the preparation";
    }
    ASSERT_TRUE(showing(app, TrainingContent::prep));
    // Put on a page already on screen, it lays out for the window it is in.
    test::drainEvents();
    EXPECT_TRUE(app.page()->prepView()->guideShown());
    EXPECT_EQ(app.page()->prepView()->findChild<QWidget*>(QStringLiteral("prep-main"))->width(), 420);
    QTest::mouseClick(button(app, QStringLiteral("prep-start")), Qt::LeftButton);
    ASSERT_TRUE(app.settled());
    EXPECT_TRUE(showing(app, TrainingContent::body));
}

INSTANTIATE_TEST_SUITE_P(TrainingRoad, FailedStartRetry, testing::ValuesIn(failedStarts()),
                         [](const auto& info) { return std::string(info.param.name); });

// Every way into a game ends its wait when the server will not start it: the failure
// stands in place of the loading view with its message, the retry and the way back.
TEST(TrainingRoad, EveryStartPathEndsItsWaitOnARefusal) {
    struct Case {
        const char* name;
        QString route;
        std::optional<json> fault;  // none: the server's own refusal
        QString message;
    };
    const json refused = {{"path", kCreate},
                          {"method", "POST"},
                          {"status", 422},
                          {"body", {{"success", false}, {"message", "今天不开局"}, {"detail", {{"message", "今天不开局"}, {"reason", "closed"}}}}}};
    const json bad = {{"path", kCreate}, {"method", "POST"}, {"status", 400}, {"body", {{"success", false}, {"detail", "参数不对"}}}};
    const std::vector<Case> cases = {
        {"pattern the mode does not take", QStringLiteral("/training?mode=limit_up&pat=first_board&new=1&lesson=first-board"),
         std::nullopt, QStringLiteral("这个品类不支持形态训练")},
        {"daily", QStringLiteral("/training?mode=blind_a&daily=1"), refused, QStringLiteral("今天不开局")},
        {"new game", QStringLiteral("/training?mode=etf&new=1"), refused, QStringLiteral("今天不开局")},
        {"custom years", QStringLiteral("/training?mode=blind_a&from=2015&to=2020"), bad, QStringLiteral("参数不对")},
        {"goal", QStringLiteral("/training?goal=always_stop"), refused, QStringLiteral("今天不开局")},
        {"strategy", QStringLiteral("/training?mode=blind_a&strategy=builtin-new-high&new=1"), refused,
         QStringLiteral("今天不开局")},
        {"lesson practice", QStringLiteral("/training?mode=blind_a&pat=big_bear_volume&new=1&lesson=volume"), refused,
         QStringLiteral("今天不开局")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app(kShape);
        if (c.fault) DevServer::shared().addFault(*c.fault);
        app.router().go(c.route);
        ASSERT_TRUE(showing(app, TrainingContent::error));
        EXPECT_FALSE(app.game().busy);
        test::drainEvents();
        for (QWidget* loading : app.window.findChildren<QWidget*>(QStringLiteral("training-loading")))
            EXPECT_FALSE(loading->isVisibleTo(&app.window));
        auto* text = app.window.findChild<VtText*>(QStringLiteral("training-error-text"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), c.message);
        QAbstractButton* retry = button(app, QStringLiteral("training-error-action"));
        ASSERT_NE(retry, nullptr);
        EXPECT_EQ(retry->text(), QStringLiteral("重试"));
        EXPECT_TRUE(retry->isVisibleTo(&app.window));
        const auto backs = app.window.findChildren<QAbstractButton*>(QStringLiteral("vt-back"));
        EXPECT_TRUE(std::any_of(backs.begin(), backs.end(), [&](QAbstractButton* b) { return b->isVisibleTo(&app.window); }));
    }
}

// --- A game made by a start whose reply was lost -----------------------------------------

class LostStartReply : public testing::TestWithParam<Unreadable> {};

TEST_P(LostStartReply, TheGameIsOfferedForResume) {
    App app(kShape);
    app.router().go(QStringLiteral("/training"));
    ASSERT_TRUE(showing(app, TrainingContent::prep));
    ASSERT_TRUE(spinUntil([&] { return app.scope->read(activePointerProvider).hasValue(); }));
    EXPECT_EQ(button(app, QStringLiteral("prep-resume")), nullptr);

    DevServer::shared().addFault(after(GetParam().fault, kCreate, "POST"));
    QTest::mouseClick(button(app, QStringLiteral("prep-start")), Qt::LeftButton);
    ASSERT_TRUE(showing(app, TrainingContent::error));
    // The server made the game: the pointer hears of it although the start failed.
    ASSERT_TRUE(spinUntil([&] {
        const auto pointer = app.scope->read(activePointerProvider);
        return !pointer.loading && pointer.value && pointer.value->has_value();
    }));
    const QString orphan = (*app.scope->read(activePointerProvider).value)->sessionId;

    QTest::mouseClick(button(app, QStringLiteral("training-error-action")), Qt::LeftButton);
    ASSERT_TRUE(showing(app, TrainingContent::prep));
    QAbstractButton* resume = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (resume = button(app, QStringLiteral("prep-resume"))) != nullptr; }));
    QTest::mouseClick(resume, Qt::LeftButton);
    ASSERT_TRUE(app.settled());
    EXPECT_EQ(app.game().view->sessionId, orphan);
    EXPECT_EQ(requests(kCreate), 1);
}

INSTANTIATE_TEST_SUITE_P(TrainingRoad, LostStartReply, testing::ValuesIn(unreadableReplies()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A step or an order whose reply was lost ---------------------------------------------

class LostActionReply : public testing::TestWithParam<Unreadable> {};

// The server stepped; the screen reads the game again and shows where it stands, with the
// failure said.
TEST_P(LostActionReply, AStepShowsTheGameAsTheServerHasIt) {
    App app(kShape);
    const QString id = startGame(app);
    ASSERT_FALSE(id.isEmpty());
    const std::string game = kCreate + "/" + id.toStdString();
    const int cursor = app.game().view->cursor;
    const int reads = requests(game);

    DevServer::shared().addFault(after(GetParam().fault, game + "/step", "POST"));
    app.key(Qt::Key_H);
    ASSERT_TRUE(spinUntil([&] { return !app.game().busy && app.game().error; }));
    test::drainEvents();
    EXPECT_EQ(requests(game + "/step"), 1);
    EXPECT_EQ(requests(game), reads + 1) << "one read of the game after the lost reply";
    EXPECT_EQ(app.game().view->cursor, cursor + 1);
    ASSERT_NE(currentVtNotice(&app.window), nullptr);

    // The next step goes on from there.
    app.key(Qt::Key_H);
    ASSERT_TRUE(app.settled());
    EXPECT_EQ(app.game().view->cursor, cursor + 2);
    EXPECT_FALSE(app.game().error.has_value());
}

TEST_P(LostActionReply, AnOrderShowsTheFill) {
    App app(kShape);
    const QString id = startGame(app);
    ASSERT_FALSE(id.isEmpty());
    const std::string game = kCreate + "/" + id.toStdString();
    ASSERT_EQ(app.game().view->qty, 0);

    DevServer::shared().addFault(after(GetParam().fault, game + "/order", "POST"));
    app.key(Qt::Key_B);
    ASSERT_TRUE(spinUntil([&] { return !app.game().busy && app.game().error; }));
    EXPECT_EQ(requests(game + "/order"), 1);
    EXPECT_GT(app.game().view->qty, 0);
    EXPECT_EQ(app.game().view->fills.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(TrainingRoad, LostActionReply, testing::ValuesIn(unreadableReplies()),
                         [](const auto& info) { return std::string(info.param.name); });

// When the game cannot be read again either, the screen knows its view is old: the next
// action reads the game instead of acting on what the player never saw.
TEST(TrainingRoad, NoActionOnAViewKnownToBeOld) {
    App app(kShape);
    const QString id = startGame(app);
    ASSERT_FALSE(id.isEmpty());
    const std::string game = kCreate + "/" + id.toStdString();
    const int cursor = app.game().view->cursor;
    DevServer::shared().addFault(after(unreadableReplies()[0].fault, game + "/step", "POST"));
    DevServer::shared().addFault({{"path", game}, {"method", "GET"}, {"status", 503}});
    app.key(Qt::Key_H);
    ASSERT_TRUE(spinUntil([&] { return !app.game().busy && app.game().error; }));
    test::drainEvents();
    EXPECT_EQ(app.game().view->cursor, cursor);

    const int reads = requests(game);
    app.key(Qt::Key_B);
    ASSERT_TRUE(app.settled());
    EXPECT_EQ(requests(game + "/order"), 0);
    EXPECT_EQ(requests(game), reads + 1);
    EXPECT_EQ(app.game().view->cursor, cursor + 1);
    EXPECT_EQ(app.game().view->qty, 0);

    app.key(Qt::Key_B);
    ASSERT_TRUE(app.settled());
    EXPECT_EQ(requests(game + "/order"), 1);
    EXPECT_GT(app.game().view->qty, 0);
}

// A page left while its game is still being made never names that game in the location.
TEST(TrainingRoad, LeavingWhileTheGameStartsKeepsTheNewLocation) {
    for (const bool push : {false, true}) {
        App app(kShape);
        DevServer::shared().addFault({{"path", kCreate}, {"method", "POST"}, {"delay_ms", 400}});
        app.router().go(QStringLiteral("/training?mode=blind_a&new=1"));
        // Left while the start is under way, however long a busy machine takes to get there.
        ASSERT_TRUE(spinUntil([&] { return app.game().busy; }));
        const QString away = QStringLiteral("/practice");
        if (push) app.router().push(away);
        else app.router().go(away);
        ASSERT_TRUE(spinUntil([&] { return app.game().view.has_value() && !app.game().busy; }));
        test::drainEvents();
        EXPECT_EQ(requests(kCreate), 1) << push;
        EXPECT_EQ(app.router().location(), away) << push;
    }
}

// --- The unfinished-game pointer ----------------------------------------------------------

TEST(TrainingRoad, AStartAsksForTheUnfinishedGameOnce) {
    App app(kShape);
    app.router().go(QStringLiteral("/training"));
    ASSERT_TRUE(showing(app, TrainingContent::prep));
    ASSERT_TRUE(spinUntil([&] { return app.scope->read(activePointerProvider).hasValue(); }));
    const int before = requests(kPointer);
    QTest::mouseClick(button(app, QStringLiteral("prep-start")), Qt::LeftButton);
    ASSERT_TRUE(app.settled());
    ASSERT_TRUE(spinUntil([&] {
        const auto pointer = app.scope->read(activePointerProvider);
        return !pointer.loading && pointer.value && *pointer.value && (*pointer.value)->sessionId == app.game().view->sessionId;
    }));
    test::drainEvents();
    EXPECT_EQ(requests(kPointer), before + 1);
}

// --- Where the keyboard is -----------------------------------------------------------------

struct MainAction {
    const char* name;
    Qt::Key key;
};

class PrepKeyboard : public testing::TestWithParam<MainAction> {};

// From the practice page to the first bar with the keyboard: the start button has the
// focus when the preparation view opens, and the key starts the game on the same page.
TEST_P(PrepKeyboard, TheStartButtonHasTheFocus) {
    App app(kShape);
    app.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app.window));
    app.router().go(QStringLiteral("/practice"));
    QAbstractButton* practice = nullptr;
    // A pattern card opens a game with its preparation view first.
    ASSERT_TRUE(spinUntil([&] { return (practice = button(app, QStringLiteral("pattern-first_board"))) != nullptr; }));
    QTest::mouseClick(practice, Qt::LeftButton);
    ASSERT_TRUE(showing(app, TrainingContent::prep));
    // The catalogue and the pointer arrive and the view fills in; the focus stays.
    ASSERT_TRUE(spinUntil([&] { return app.window.findChild<QWidget*>(QStringLiteral("prep-conditions")) != nullptr; }));
    test::drainEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "prep-start");

    QTest::keyClick(static_cast<QWidget*>(nullptr), GetParam().key);
    ASSERT_TRUE(app.settled());
    EXPECT_TRUE(app.router().location().startsWith(QStringLiteral("/training")));
    EXPECT_EQ(requests(kCreate), 1);
}

INSTANTIATE_TEST_SUITE_P(TrainingRoad, PrepKeyboard,
                         testing::Values(MainAction{"Space", Qt::Key_Space}, MainAction{"Return", Qt::Key_Return},
                                         MainAction{"Enter", Qt::Key_Enter}),
                         [](const auto& info) { return std::string(info.param.name); });

// The other views with one main action take the keys the same way.
TEST(TrainingRoad, FallbackViewsFocusTheirMainAction) {
    struct Case {
        const char* name;
        QString route;
        json fault;
        TrainingContent content;
        QString button;
    };
    const std::vector<Case> cases = {
        {"error", QStringLiteral("/training?mode=blind_a&new=1"),
         {{"path", kCreate}, {"method", "POST"}, {"status", 503}}, TrainingContent::error,
         QStringLiteral("training-error-action")},
        {"not found", QStringLiteral("/training?session=s-0000000000000000"),
         {{"path", kCreate + "/s-0000000000000000"}, {"method", "GET"}, {"status", 404}}, TrainingContent::notFound,
         QStringLiteral("session-not-found-new")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app(kShape);
        app.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&app.window));
        DevServer::shared().addFault(c.fault);
        app.router().go(c.route);
        ASSERT_TRUE(showing(app, c.content));
        test::drainEvents();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), c.button.toStdString());
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        ASSERT_TRUE(app.settled());
        EXPECT_EQ(requests(kCreate), c.content == TrainingContent::error ? 2 : 1);
    }
}

}  // namespace
}  // namespace vt
