/*
 * Checks the decisions of the training page as plain function calls, without a page or a server.
 * The planner takes the previous state, the next state and a few facts the page remembers, and
 * returns an ordered list of reactions, which is turned into one string so that kind, content and
 * order are compared together. A small runner feeds whole sequences of states and carries the
 * facts from step to step, which shows what happens once per game. The remaining tests cover what
 * fills the screen, which route changes restart the game, when its id is written to the location,
 * and when an active game is resumed.
 */
#include "features/training/ui/session_reactions.h"

#include <gtest/gtest.h>

#include <string>

namespace vt {
namespace {

// The flag says whether the fill was automatic. The text of an automatic fill becomes the start of
// the pause message.
PlanFill manual() { return {false, QStringLiteral("买入")}; }
PlanFill stopFill() { return {true, QStringLiteral("止损")}; }
PlanFill takeFill() { return {true, QStringLiteral("止盈")}; }

// played is separate from cursor and stays 0 unless given, so most rows move the cursor without
// counting a played bar. The how-to-play strip reacts to played, not to cursor.
PlanGame game(const char* id, int cursor, int total, std::vector<PlanFill> fills = {}, int played = 0) {
    PlanGame g;
    g.id = QString::fromLatin1(id);
    g.cursor = cursor;
    g.totalBars = total;
    g.fills = std::move(fills);
    g.playedBars = played;
    return g;
}

// Works on a copy, so the unfinished game passed in stays usable as the previous state of the same
// row.
PlanGame finished(PlanGame g) {
    g.finished = true;
    g.named = true;
    return g;
}

// A state with a game and nothing else: no error, no rule hint.
PlanState with(PlanGame g) { return PlanState{.view = std::move(g)}; }

// Writes one word per reaction, in the planner's order and separated by spaces. An empty list
// gives an empty string.
std::string describe(const std::vector<Reaction>& rs) {
    std::string out;
    for (const Reaction& r : rs) {
        if (!out.empty()) out += ' ';
        const std::string id = r.id.toStdString();
        // There is no default branch, so a compiler that warns about unhandled enum values will
        // point here when a new kind is added.
        switch (r.kind) {
        case ReactionKind::bindChartParams: out += "bind(" + id + ")"; break;
        case ReactionKind::writeSessionUrl: out += "url(" + id + ")"; break;
        case ReactionKind::stopPlayback: out += "stop"; break;
        case ReactionKind::clearNotices: out += "clear"; break;
        case ReactionKind::showNotice:
            // The prefix shows whether the notice carries the login action, which the text alone
            // would not reveal.
            out += (r.loginAction ? "login-notice(" : "notice(") + r.text.toStdString() + ")";
            break;
        case ReactionKind::retryAsGuest: out += "guest-retry"; break;
        case ReactionKind::clearRuleHint: out += "clear-hint"; break;
        case ReactionKind::openReveal: out += "reveal(" + id + ")"; break;
        case ReactionKind::finish: out += "finish(" + id + ")"; break;
        case ReactionKind::howToPlayCheck: out += "how-to-play(" + std::to_string(r.playedBars) + ")"; break;
        case ReactionKind::dismissHowToPlay: out += "dismiss-how-to-play"; break;
        }
    }
    return out;
}

TEST(SessionReactions, OneChangeTable) {
    // This failure has no game in view, which is what allows a retry as a guest. The login error
    // further down keeps its game and becomes a notice instead.
    PlanState loginFail;
    loginFail.error = QStringLiteral("请先登录");
    loginFail.errorNeedsLogin = true;

    PlanState withError = with(game("g1", 4, 10));
    withError.error = QStringLiteral("网络超时，请重试");
    PlanState withLoginError = withError;
    withLoginError.error = QStringLiteral("登录已过期，请重新扫码");
    withLoginError.errorNeedsLogin = true;
    PlanState withHint = with(game("g1", 4, 10));
    withHint.ruleHint = QStringLiteral("T+1：今天买的明天才能卖");

    // Each of the facts below differs from guest in one field, so a row that behaves differently
    // from the guest row points to that field.
    PageFacts guest;
    PageFacts retried{.guestRetried = true};
    PageFacts named{.routeNamesSession = true};
    PageFacts signedIn{.authenticated = true};
    PageFacts revealed{.revealedId = QStringLiteral("g1")};
    PageFacts asked{.finishAskedId = QStringLiteral("g1")};
    PageFacts howToPlay{.howToPlayShown = true};

    // Binding and writing the id come first for any game with an id, even when nothing changed. A
    // game standing at its last bar also gets a stop each time, as does a state with an error.
    const struct {
        const char* name;
        // Going from 9 to 10 of 10 in the same game asks to settle it. Arriving at the end by
        // loading or from another game does not, because the page did not see the last step being
        // played.
        PlanState prev, next;
        // The facts hold back what was done before: a finish already asked for, a reveal already
        // opened, a guest retry already made. A route that names its session or a signed-in user
        // also rules out the guest retry.
        PageFacts facts;
        // The order is part of the check. In the stop-out on the last step the word stop appears
        // twice, once for the end and once for the fill, then the notice, and finish comes last so
        // that the message is out before settling.
        std::string expected;
    } cases[] = {
        {"still loading", {}, {}, guest, ""},
        {"first game shown", {}, with(game("g1", 0, 10)), guest, "bind(g1) url(g1) how-to-play(0)"},
        {"a step", with(game("g1", 3, 10)), with(game("g1", 4, 10)), guest, "bind(g1) url(g1)"},
        {"a game without id", {}, with(game("", 0, 10)), guest, "how-to-play(0)"},
        {"the step to the last bar settles", with(game("g1", 9, 10)), with(game("g1", 10, 10)), guest,
         "bind(g1) url(g1) stop finish(g1)"},
        {"a stop-out on the last step pauses, tells, then settles", with(game("g1", 9, 10, {manual()})),
         with(game("g1", 10, 10, {manual(), stopFill()})), guest,
         "bind(g1) url(g1) stop stop clear notice(止损成交，已暂停) finish(g1)"},
        {"settled already asked for", with(game("g1", 9, 10)), with(game("g1", 10, 10)), asked, "bind(g1) url(g1) stop"},
        {"another game at its end", with(game("g0", 9, 10)), with(game("g1", 10, 10)), guest, "bind(g1) url(g1) stop"},
        {"resumed at its end: never settled by the page", {}, with(game("g1", 10, 10)), guest,
         "bind(g1) url(g1) stop how-to-play(0)"},
        {"resumed finished game reveals at once", {}, with(finished(game("g1", 10, 10))), guest,
         "bind(g1) url(g1) stop reveal(g1)"},
        {"the finished reply reveals", with(game("g1", 10, 10)), with(finished(game("g1", 10, 10))), guest,
         "bind(g1) url(g1) stop reveal(g1)"},
        {"revealed already", with(game("g1", 10, 10)), with(finished(game("g1", 10, 10))), revealed,
         "bind(g1) url(g1) stop"},
        {"resumed after a stop-out: its old stop is not announced", {}, with(game("g1", 5, 10, {manual(), stopFill()})),
         guest, "bind(g1) url(g1) how-to-play(0)"},
        {"another game with more fills: its old stop is not announced", with(game("g0", 3, 10, {manual()})),
         with(game("g1", 5, 10, {manual(), manual(), stopFill()})), guest, "bind(g1) url(g1)"},
        {"a replay after a stop-out starts quiet", with(finished(game("g0", 10, 10, {manual(), stopFill()}))),
         with(game("g1", 0, 10)), guest, "bind(g1) url(g1)"},
        {"a manual fill says nothing", with(game("g1", 3, 10)), with(game("g1", 3, 10, {manual()})), guest,
         "bind(g1) url(g1)"},
        {"the first automatic fill names the message", with(game("g1", 3, 10)),
         with(game("g1", 4, 10, {manual(), takeFill(), stopFill()})), guest,
         "bind(g1) url(g1) stop clear notice(止盈成交，已暂停)"},
        {"an error with a game", with(game("g1", 4, 10)), withError, guest,
         "bind(g1) url(g1) stop clear notice(网络超时，请重试)"},
        {"the same error again", withError, withError, guest, "bind(g1) url(g1) stop"},
        {"a login error keeps its action", with(game("g1", 4, 10)), withLoginError, guest,
         "bind(g1) url(g1) stop clear login-notice(登录已过期，请重新扫码)"},
        {"a login error without a game retries as a guest", {}, loginFail, guest, "stop guest-retry"},
        {"only once", {}, loginFail, retried, "stop"},
        {"not for a named game", {}, loginFail, named, "stop"},
        {"not when signed in", {}, loginFail, signedIn, "stop"},
        {"a rule hint", with(game("g1", 4, 10)), withHint, guest,
         "bind(g1) url(g1) clear notice(T+1：今天买的明天才能卖) clear-hint"},
        {"the same hint still standing", withHint, withHint, guest, "bind(g1) url(g1)"},
        {"a played bar dismisses the how-to-play strip", with(game("g1", 0, 10)), with(game("g1", 1, 10, {}, 1)), howToPlay,
         "bind(g1) url(g1) dismiss-how-to-play"},
    };
    // Fills are announced only when the same game gained them: from none to manual, take and stop,
    // the first automatic one names the message, here 止盈.
    for (const auto& c : cases)
        EXPECT_EQ(describe(planSessionReactions(c.prev, c.next, c.facts)), c.expected) << c.name;
}

// Runs states through the planner the way the page does, keeping its facts.
struct PageRun {
    // Starts with default facts, those of a guest, and is then changed solely through
    // afterReactions.
    PageFacts facts;
    PlanState last;
    // Holds the reactions meant to happen once, in the order they came.
    std::string log;

    void feed(const PlanState& next) {
        // Planned with the facts from before this state; the reactions are then folded into them,
        // so the next state already knows that a finish or reveal was asked for.
        const auto rs = planSessionReactions(last, next, facts);
        facts = afterReactions(facts, rs);
        for (const Reaction& r : rs) {
            // Binding, URL and stop reactions repeat from state to state and would bury the ones
            // this log is about.
            if (r.kind == ReactionKind::finish || r.kind == ReactionKind::openReveal ||
                r.kind == ReactionKind::retryAsGuest) {
                if (!log.empty()) log += ' ';
                log += describe({r});
            }
        }
        // Moves on after planning; done earlier, the planner would compare the state with itself
        // and see no change.
        last = next;
    }
};

// Plays two games through the same path. A failed settle is not asked for again by the page, but
// the finished state still opens the reveal, whichever way it came about.
TEST(SessionReactions, SettlesOnceAndRevealsOncePerGame) {
    PageRun run;
    run.feed(with(game("g1", 8, 10)));
    run.feed(with(game("g1", 9, 10)));
    run.feed(with(game("g1", 10, 10)));  // reaches the end: settle
    PlanState failed = with(game("g1", 10, 10));
    failed.error = QStringLiteral("网络超时，请重试");
    run.feed(failed);                    // the settle failed: not asked again
    run.feed(with(game("g1", 10, 10)));
    run.feed(with(finished(game("g1", 10, 10))));  // settled by the button
    // Equal to the state fed just before, so a reveal here would mean a second sheet for the same
    // game.
    PlanState busy = with(finished(game("g1", 10, 10)));
    run.feed(busy);                      // the same game again: no second sheet
    // The next game goes through the same once more.
    run.feed(with(game("g2", 0, 10)));
    run.feed(with(game("g2", 9, 10)));
    run.feed(with(game("g2", 10, 10)));
    // The facts still hold the id of g1, which does not match g2, so the second game gets its own
    // finish and reveal without any reset.
    run.feed(with(finished(game("g2", 10, 10))));
    EXPECT_EQ(run.log, "finish(g1) reveal(g1) finish(g2) reveal(g2)");
}

TEST(SessionReactions, GuestRetryHappensOnce) {
    PlanState fail;
    fail.error = QStringLiteral("请先登录");
    fail.errorNeedsLogin = true;
    PageRun run;
    run.feed(fail);
    // Clears the error in between, so the next failure looks new compared with the state before
    // it. What stops a second retry is the remembered fact, not the comparison.
    run.feed(PlanState{});  // loading again
    run.feed(fail);
    EXPECT_EQ(run.log, "guest-retry");
}

// Without a game, a missing session or an error comes before the preparation screen. Preparation
// in turn comes before loading and before a game already in view.
TEST(SessionReactions, WhatFillsTheScreen) {
    PlanState notFound;
    notFound.error = QStringLiteral("这一局不存在");
    notFound.errorIsNotFound = true;
    PlanState failed;
    failed.error = QStringLiteral("网络超时，请重试");
    // An error that arrives while a game is in view leaves the body on screen; the message goes
    // out as a notice instead.
    PlanState shownWithError = with(game("g1", 1, 10));
    shownWithError.error = QStringLiteral("网络超时，请重试");
    const struct {
        PlanState state;
        bool prep;
        TrainingContent expected;
    } cases[] = {
        {notFound, true, TrainingContent::notFound},
        {failed, true, TrainingContent::error},
        {{}, true, TrainingContent::prep},
        {{}, false, TrainingContent::loading},
        {shownWithError, false, TrainingContent::body},
        {with(game("g1", 1, 10)), true, TrainingContent::prep},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(trainingContentFor(cases[i].state, cases[i].prep), cases[i].expected) << i;
}

TEST(SessionReactions, RouteChanges) {
    TrainingPageArgs base;
    base.mode = QStringLiteral("blind_a");
    // Copies base before each edit, so every row differs from it in the one thing its name says.
    auto changed = [&](auto edit) {
        TrainingPageArgs a = base;
        edit(a);
        return a;
    };
    // The game on screen is g1. A route that gains this id is the page's own write coming back and
    // must not restart it, while g9 asks for another game.
    const std::optional<QString> shown = QStringLiteral("g1");
    // The rows fall into three groups: no effect, taking over the no-hint choice while the game
    // goes on, and a restart for anything that decides which game is drawn.
    const struct {
        const char* name;
        TrainingPageArgs after;
        RouteChange expected;
    } cases[] = {
        {"nothing", base, {}},
        {"own id written", changed([](auto& a) { a.session = QStringLiteral("g1"); }), {}},
        {"another id", changed([](auto& a) { a.session = QStringLiteral("g9"); }), {.restart = true}},
        {"lesson alone", changed([](auto& a) { a.lesson = QStringLiteral("k-1"); }), {}},
        {"chart choice alone", changed([](auto& a) { a.query.set(QStringLiteral("sub"), QStringLiteral("macd")); }), {}},
        {"no-hint alone", changed([](auto& a) { a.noHint = true; }), {.adoptNoHint = true}},
        {"mode", changed([](auto& a) { a.mode = QStringLiteral("etf"); }), {.restart = true}},
        {"filters", changed([](auto& a) { a.filters.excludeSt = true; }), {.restart = true}},
        {"pattern", changed([](auto& a) { a.pat = QStringLiteral("hammer"); }), {.restart = true}},
        {"goal", changed([](auto& a) { a.goal = QStringLiteral("g"); }), {.restart = true}},
        {"strategy", changed([](auto& a) { a.strategy = QStringLiteral("s"); }), {.restart = true}},
        {"new", changed([](auto& a) { a.isNew = true; }), {.restart = true}},
        {"daily", changed([](auto& a) { a.daily = true; }), {.restart = true}},
    };
    for (const auto& c : cases) {
        const RouteChange got = routeChangeFor(base, c.after, shown);
        // The two members are compared one by one so that a failure tells which of them was wrong
        // for the named row.
        EXPECT_EQ(got.adoptNoHint, c.expected.adoptNoHint) << c.name;
        EXPECT_EQ(got.restart, c.expected.restart) << c.name;
    }
}

// The first row meets all the conditions and the others each break one, so each condition is shown
// to be enough to prevent the write.
TEST(SessionReactions, GameIdIntoTheLocation) {
    TrainingPageArgs plain;
    TrainingPageArgs daily;
    daily.daily = true;
    TrainingPageArgs named;
    named.session = QStringLiteral("g1");
    const std::optional<QString> none;
    // The same id as the game passed to the function below, which makes the write unnecessary.
    const std::optional<QString> written = QStringLiteral("g1");
    const struct {
        const char* name;
        std::optional<QString> written;
        TrainingPageArgs route;
        bool underRouter, top, expected;
    } cases[] = {
        {"a new game", none, plain, true, true, true},
        {"written already", written, plain, true, true, false},
        {"daily game", none, daily, true, true, false},
        {"the route names it", none, named, true, true, false},
        {"no router", none, plain, false, true, false},
        {"a sheet covers the page", none, plain, true, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shouldWriteSessionUrl(QStringLiteral("g1"), c.written, c.route, c.underRouter, c.top), c.expected) << c.name;
}

// Variants b to e each add one request for a particular or new game, and each is enough to keep an
// active game from being picked up.
TEST(SessionReactions, ResumeActiveOnlyForAPlainLink) {
    TrainingPageArgs a;
    EXPECT_TRUE(resumeActiveFor(a));
    TrainingPageArgs b = a;
    b.isNew = true;
    TrainingPageArgs c = a;
    c.filters.yearFrom = 2015;
    TrainingPageArgs d = a;
    d.pat = QStringLiteral("hammer");
    TrainingPageArgs e = a;
    e.goal = QStringLiteral("g");
    TrainingPageArgs f = a;
    // This filter restarts a running page in the route table above, yet it does not keep a fresh
    // link from resuming, unlike the starting year in c.
    f.filters.excludeSt = true;  // not a draw filter
    for (const auto& x : {b, c, d, e}) EXPECT_FALSE(resumeActiveFor(x));
    EXPECT_TRUE(resumeActiveFor(f));
}

}  // namespace
}  // namespace vt
