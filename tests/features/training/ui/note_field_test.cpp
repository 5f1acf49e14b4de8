// The note field against the local training server, with failures injected: a typed
// line reaches the server from the button, the done key, a lost focus and a closed
// sheet; a failure keeps the text and a retry brings it home.

#include "design/button.h"
#include "design/notice.h"
#include "design/sheet.h"
#include "design/text.h"
#include "features/training/ui/parts/note_field.h"

#include "features/training/ui/review_fixture.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::ReviewEnv;
using Json = nlohmann::ordered_json;

// Returns an empty string when the label is absent or its row is hidden, so text left over in a
// hidden row is not mistaken for a current message. Visibility is judged relative to the field,
// whatever the state of the window around it.
QString status(NoteField& f) {
    auto* t = f.findChild<VtText*>(QStringLiteral("note-status"));
    return t && t->parentWidget()->isVisibleTo(&f) ? t->text() : QString();
}

// Gives null when no child has that name. Tests that click the result straight away rely on the
// button being there.
QAbstractButton* button(QWidget& w, const char* name) { return w.findChild<QAbstractButton*>(QString::fromLatin1(name)); }

// Asks the server rather than the field, so it proves what was really stored. A null note becomes
// nullopt, which keeps a cleared note distinct from an empty string.
std::optional<std::string> serverNote(ReviewEnv& env, const QString& id) {
    const Json note = env.serverGame(id)["note"];
    if (note.is_null()) return std::nullopt;
    return note.get<std::string>();
}

// The field's own saving has settled.
void settle(NoteField& f) { ASSERT_TRUE(test::spinUntil([&] { return !f.saving(); })); }

// Puts a field and a second input into the environment's window. The window is the parent of the
// second input and is passed to the field as well, so Host deletes nothing, and the environment
// must outlive it.
struct Host {
    explicit Host(ReviewEnv& env, const SessionView& game, std::optional<QString> note = std::nullopt, int max = 60) {
        field = new NoteField(env.scope, game.sessionId, note, max, &env.window);
        other = new QLineEdit(&env.window);
        field->setGeometry(0, 0, 600, 200);
        other->setGeometry(0, 220, 200, 30);
        field->show();
        other->show();
        // Qt gives keyboard focus only to a widget in the active window, and the tests on losing
        // focus depend on that.
        env.window.activateWindow();
    }
    NoteField* field;
    // Exists to take the focus away from the note field.
    QLineEdit* other;
};

TEST(NoteField, SavesFromTheButtonAndTheDoneKeyOnceAndShowsWhatTheServerKept) {
    ReviewEnv env;
    const SessionView game = env.finishedGame();
    Host h(env, game);
    NoteField& f = *h.field;
    // There is no stored note yet, so there is nothing to pin and the row is not even created.
    EXPECT_EQ(f.findChild<QWidget*>(QStringLiteral("note-pin-row")), nullptr);

    // The blanks around the words must be gone after saving, both in the field and on the server.
    f.input()->insert(QStringLiteral("  止损要挂  "));
    button(f, "note-save")->click();
    settle(f);
    // The field shows the note as the server stored it.
    EXPECT_EQ(f.text(), QStringLiteral("止损要挂"));
    EXPECT_EQ(status(f), QStringLiteral("记下了"));
    EXPECT_EQ(serverNote(env, game.sessionId), "止损要挂");
    EXPECT_NE(f.findChild<QWidget*>(QStringLiteral("note-pin-row")), nullptr);

    // Done pressed twice quickly: one request.
    f.input()->setText(QStringLiteral("止损要挂，别扛"));
    // The first save has already been counted, so only the difference from here on says how many
    // requests the two key presses caused.
    const int before = ReviewEnv::count(game.sessionId, "/note");
    // Nothing waits for the first save before the second press; settling in between would make the
    // second press an ordinary new attempt.
    QTest::keyClick(f.input(), Qt::Key_Return);
    QTest::keyClick(f.input(), Qt::Key_Return);
    settle(f);
    EXPECT_EQ(ReviewEnv::count(game.sessionId, "/note"), before + 1);
    EXPECT_EQ(serverNote(env, game.sessionId), "止损要挂，别扛");

    // An empty line clears the note, and the pin row goes with it.
    f.input()->clear();
    button(f, "note-save")->click();
    settle(f);
    EXPECT_EQ(status(f), QStringLiteral("已清掉"));
    EXPECT_EQ(serverNote(env, game.sessionId), std::nullopt);
    EXPECT_EQ(f.findChild<QWidget*>(QStringLiteral("note-pin-row")), nullptr);
}

TEST(NoteField, SavesWhenItLosesTheFocus) {
    ReviewEnv env;
    const SessionView game = env.finishedGame();
    Host h(env, game);
    NoteField& f = *h.field;
    f.input()->setFocus();
    // Focus may arrive only after events have been processed. Moving on too early would leave the
    // field with no focus to lose, and the save would never start.
    ASSERT_TRUE(test::spinUntil([&] { return f.input()->hasFocus(); }));
    f.input()->insert(QStringLiteral("缩量别追"));
    h.other->setFocus();
    // Waits for the request to reach the server before settling: a field that has not begun to
    // save also reports that it is not saving, so settling alone could return too soon.
    ASSERT_TRUE(test::spinUntil([&] { return ReviewEnv::count(game.sessionId, "/note") == 1; }));
    settle(f);
    EXPECT_EQ(serverNote(env, game.sessionId), "缩量别追");
    EXPECT_EQ(status(f), QStringLiteral("记下了"));

    // Nothing new typed: leaving again sends nothing.
    f.input()->setFocus();
    ASSERT_TRUE(test::spinUntil([&] { return f.input()->hasFocus(); }));
    h.other->setFocus();
    // Lets pending events run first, so that a request sent by mistake has a chance to show up in
    // the count.
    test::drainEvents();
    EXPECT_EQ(ReviewEnv::count(game.sessionId, "/note"), 1);
}

TEST(NoteField, AFailedSaveKeepsTheTextAndARetryStoresIt) {
    ReviewEnv env;
    const SessionView game = env.finishedGame();
    Host h(env, game);
    NoteField& f = *h.field;
    // Has to be in place before the click. The retry further down gets through without the fault
    // being lifted, so it affects a single request.
    ReviewEnv::fault("PUT", ReviewEnv::apiPath(game.sessionId, "/note"), 500, Json{{"success", false}, {"message", "忙"}});
    f.input()->insert(QStringLiteral("等回踩再上"));
    button(f, "note-save")->click();
    settle(f);
    EXPECT_EQ(f.text(), QStringLiteral("等回踩再上"));
    EXPECT_EQ(status(f), QStringLiteral("没存上，再试一次"));
    EXPECT_EQ(f.error(), QStringLiteral("没存上，再试一次"));
    auto* retry = button(f, "note-retry");
    ASSERT_TRUE(retry->isVisibleTo(&f));
    // The input must stay usable after a failure, so the line can still be edited before the
    // retry.
    EXPECT_TRUE(f.input()->isEnabled());
    EXPECT_EQ(serverNote(env, game.sessionId), std::nullopt);

    retry->click();
    settle(f);
    // Success has to clear the error as well as replace the status, or the retry button would
    // stay.
    EXPECT_FALSE(f.error());
    EXPECT_EQ(status(f), QStringLiteral("记下了"));
    EXPECT_FALSE(retry->isVisibleTo(&f));
    EXPECT_EQ(serverNote(env, game.sessionId), "等回踩再上");
}

TEST(NoteField, SavesWhenItsSheetClosesAndOffersARetryWhenThatFails) {
    ReviewEnv env;
    // Set for the whole program and not just for this window, so the last line of the test turns
    // it on again.
    vtSetAnimationsEnabled(false);
    const SessionView game = env.finishedGame();
    // Each call builds a new field inside a new sheet. The returned pointers are good only until
    // close() runs, and have to be replaced by opening again.
    auto open = [&] {
        auto* field = new NoteField(env.scope, game.sessionId, std::nullopt, 60);
        VtModalRoute* route = openVtSheet(&env.window, new VtSheet(field));
        return std::pair{route, field};
    };
    // Closed as the app's event loop would: the route and its field are deleted.
    auto close = [](VtModalRoute* route) {
        route->close();
        // Objects marked for later deletion wait for the event loop; sending these events by hand
        // deletes them now, so the save has to survive the loss of its field.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    auto [route, field] = open();
    field->input()->insert(QStringLiteral("开盘半小时不追"));
    close(route);
    // The field no longer exists and cannot be asked whether it is saving, so the server is polled
    // instead.
    ASSERT_TRUE(test::spinUntil([&] { return serverNote(env, game.sessionId) == "开盘半小时不追"; }));

    // The save on closing fails: a notice keeps the line and offers to try again.
    ReviewEnv::fault("PUT", ReviewEnv::apiPath(game.sessionId, "/note"), 503, Json{{"success", false}, {"message", "维护中"}});
    std::tie(route, field) = open();
    // With everything selected, the insert replaces what the field holds instead of adding to it.
    field->input()->selectAll();
    field->input()->insert(QStringLiteral("尾盘不加仓"));
    close(route);
    QWidget* notice = nullptr;
    // The notice is looked up on the window, because the sheet and its field are gone by the time
    // the save fails.
    ASSERT_TRUE(test::spinUntil([&] { return (notice = currentVtNotice(&env.window)) != nullptr; }));
    EXPECT_TRUE(notice->findChild<VtText*>() != nullptr);
    auto* again = notice->findChild<QAbstractButton*>(QStringLiteral("vt-notice-action"));
    ASSERT_NE(again, nullptr);
    // The failed attempt must leave the earlier note untouched until the action is pressed.
    EXPECT_EQ(serverNote(env, game.sessionId), "开盘半小时不追");
    again->click();
    ASSERT_TRUE(test::spinUntil([&] { return serverNote(env, game.sessionId) == "尾盘不加仓"; }));

    // Closing with nothing new typed sends nothing.
    const int before = ReviewEnv::count(game.sessionId, "/note");
    std::tie(route, field) = open();
    // Text handed in this way counts as the stored note and not as typing, so closing finds no
    // change to send.
    field->setInputs(game.sessionId, QStringLiteral("尾盘不加仓"), 60);
    close(route);
    test::drainEvents();
    EXPECT_EQ(ReviewEnv::count(game.sessionId, "/note"), before);
    vtSetAnimationsEnabled(true);
}

TEST(NoteField, ANoteOverTheLimitIsRefusedBeforeItIsSent) {
    ReviewEnv env;
    const SessionView game = env.finishedGame();
    // Typing stops at the limit.
    Host full(env, game, QString(10, QChar(u'涨')), 10);
    // Puts the cursor behind the tenth character without selecting anything, so the key would add
    // an eleventh and not overwrite one.
    full.field->input()->end(false);
    QTest::keyClicks(full.field->input(), QStringLiteral("a"));
    EXPECT_EQ(full.field->text(), QString(10, QChar(u'涨')));

    // A stored note longer than today's limit stays whole in the field and is refused on saving.
    Host over(env, game, QString(12, QChar(u'跌')), 10);
    EXPECT_EQ(over.field->text(), QString(12, QChar(u'跌')));
    // The stored 12 characters already exceed the limit of 10, with or without this mark.
    over.field->input()->insert(QStringLiteral("!"));
    button(*over.field, "note-save")->click();
    settle(*over.field);
    EXPECT_EQ(over.field->error(), QStringLiteral("笔记最多 10 个字"));
    // The count is taken after settling, so zero means that the field refused the note by itself.
    EXPECT_EQ(ReviewEnv::count(game.sessionId, "/note"), 0);
    // Compares only the beginning, since what matters is that no stored character was cut off.
    EXPECT_TRUE(over.field->text().startsWith(QString(12, QChar(u'跌'))));
}

TEST(NoteField, AGuestSeesTheNoticeAndAfterSigningInTheEditorWithItsText) {
    // False starts the environment signed out; signIn() below changes that while the field is
    // already on screen.
    ReviewEnv env(false);
    const SessionView game = env.finishedGame();
    Host h(env, game, QStringLiteral("先看量"));
    NoteField& f = *h.field;
    EXPECT_TRUE(f.findChild<QWidget*>(QStringLiteral("note-guest"))->isVisibleTo(&f));
    // The editor exists but is hidden, and it already carries the note, which is why the text is
    // there right after signing in.
    EXPECT_FALSE(f.input()->isVisibleTo(&f));
    EXPECT_NE(button(f, "note-guest-login"), nullptr);
    env.signIn();
    // The same field object has to react to the sign-in, so the test waits for it to switch and
    // does not build a new one.
    ASSERT_TRUE(test::spinUntil([&] { return f.input()->isVisibleTo(&f); }));
    EXPECT_FALSE(f.findChild<QWidget*>(QStringLiteral("note-guest"))->isVisibleTo(&f));
    EXPECT_EQ(f.text(), QStringLiteral("先看量"));
}

TEST(NoteField, PinsTheStoredNoteAsTheFocusOfTheNextGames) {
    ReviewEnv env;
    const SessionView game = env.finishedGame();
    // Stored on the server before the field is built, because pinning concerns a note the server
    // holds. Host then receives the same text, as if it had been loaded.
    test::await(env.repo()->saveNote(game.sessionId, QStringLiteral("止损挂上再买")));
    Host h(env, game, QStringLiteral("止损挂上再买"));
    NoteField& f = *h.field;
    auto* row = f.findChild<QWidget*>(QStringLiteral("note-pin-row"));
    ASSERT_NE(row, nullptr);
    auto* pin = button(*row, "note-pin-button");
    auto* line = row->findChild<VtText*>(QStringLiteral("note-pin-text"));
    // The label settles only once the field knows whether this note is the current focus, so it is
    // awaited and not read at once.
    ASSERT_TRUE(test::spinUntil([&] { return pin->text() == QStringLiteral("设为在练的"); }));
    EXPECT_EQ(line->text(), QStringLiteral("把这一条带进接下来每一局"));
    pin->click();
    ASSERT_TRUE(test::spinUntil([&] { return pin->text() == QStringLiteral("不练了"); }));
    EXPECT_EQ(line->text(), QStringLiteral("接下来每一局都摆在下单按钮上方"));
    // Reads the focus from the server with the user's token: the label alone would not prove that
    // the pin was stored, or for which game.
    EXPECT_EQ(ReviewEnv::server().apiData("GET", "/api/train/focus", nullptr, test::DevServer::bearerHeader(env.token))["session_id"],
              game.sessionId.toStdString());
    // The button is a toggle, so a second click takes the pin away and restores the first label,
    // ready for the failing attempt.
    pin->click();
    ASSERT_TRUE(test::spinUntil([&] { return pin->text() == QStringLiteral("设为在练的"); }));

    // A failed pin says so beside the button.
    ReviewEnv::fault("PUT", ReviewEnv::apiPath(game.sessionId, "/pin"), 500, Json{{"success", false}, {"message", "忙"}});
    pin->click();
    // Found before it is visible: the label is part of the row from the start and is only shown on
    // failure.
    auto* error = row->findChild<VtText*>(QStringLiteral("note-pin-error"));
    ASSERT_TRUE(test::spinUntil([&] { return error->isVisibleTo(row); }));
    EXPECT_EQ(error->text(), QStringLiteral("没成功，再试一次"));
    // After a failure the label must still offer to pin, since nothing changed on the server and
    // the next click is a new attempt.
    EXPECT_EQ(pin->text(), QStringLiteral("设为在练的"));
}

}  // namespace
}  // namespace vt
