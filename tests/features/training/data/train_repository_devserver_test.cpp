// The repository against the local training server: whole games, history pages and
// the identity checks a real server makes.

#include "core/errors.h"
#include "core/net/api_client.h"
#include "core/net/failure_policy.h"
#include "features/lobby/model/history_feed.h"
#include "features/lobby/model/train_suggestion.h"
#include "features/training/data/train_repository.h"
#include "features/training/model/catalog.h"
#include "features/training/model/session_record.h"
#include "features/training/model/session_review.h"
#include "features/training/model/session_view.h"
#include "features/training/model/train_mode.h"
#include "features/training/model/train_week.h"
#include "support/async.h"
#include "support/devserver.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vt {
namespace {

using test::await;
using test::DevServer;

QCoro::Task<bool> noRefresh() { co_return false; }

// The empty token leaves the guest id as the only identity a client offers, so two calls with
// different ids give two separate players on the same server. The id is captured by value because
// the callback outlives this call.
std::shared_ptr<TrainRepository> repositoryFor(const QString& guestId) {
    ApiClient::Callbacks callbacks;
    callbacks.token = [] { return QString(); };
    callbacks.revision = [] { return 0; };
    callbacks.guestId = [guestId] { return guestId; };
    callbacks.refresh = [] { return noRefresh(); };
    callbacks.onUnauthorized = [] {};
    auto client = std::make_shared<ApiClient>(ApiConfig{DevServer::shared().baseUrl()}, callbacks);
    return std::make_shared<TrainRepository>(client);
}

// Turns the outcome of a call into one number to compare: 0 when nothing was thrown, the HTTP
// status of an ApiException, or -1 when that exception has no status. Exceptions of unrelated
// types pass through and fail the test.
int statusOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ApiException& e) {
        return e.status().value_or(-1);
    }
    return 0;
}

// Every test talks to the one shared server object, so the exact counts below depend on the reset
// in SetUp. The repositories are built afresh with each fixture object, before SetUp runs.
class TrainRepositoryDevServer : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test goes on to play against
        // a server that is not running.
        ASSERT_TRUE(server().running());
        server().reset();
        // Short games keep the whole-game and paging tests quick.
        server().request("POST", "/__dev/game-shape", R"({"total_bars": 40, "warmup_bars": 60, "context_bars": 5})");
    }
    // Runs even after a fatal assertion in the body, so the short game shape is not left behind on
    // the shared server.
    void TearDown() override { server().request("DELETE", "/__dev/game-shape"); }

    static DevServer& server() { return DevServer::shared(); }

    // Two different guest ids: me_ owns the games, and other_ tries to reach them in
    // AnotherGuestGetsNotFound.
    std::shared_ptr<TrainRepository> me_ = repositoryFor(QStringLiteral("0123456789abcdef0123456789abcdef"));
    std::shared_ptr<TrainRepository> other_ = repositoryFor(QStringLiteral("fedcba9876543210fedcba9876543210"));
};

TEST_F(TrainRepositoryDevServer, AWholeGame) {
    const auto modes = await(me_->listModes());
    ASSERT_FALSE(modes.empty());
    const QString mode = modes.front().mode;

    // The false is the resume flag, which asks for a new game instead of picking up an active one.
    SessionView v = await(me_->open(mode, false));
    const QString id = v.sessionId;
    EXPECT_EQ(v.mode, mode);
    EXPECT_EQ(v.totalBars, 40);
    EXPECT_FALSE(v.isFinished());
    // The view holds bars only up to the cursor: at cursor n it has n bars, although the game runs
    // to 40. The warmup bars come separately and are not part of that count.
    EXPECT_EQ(v.bars.size(), static_cast<std::size_t>(v.cursor));
    EXPECT_FALSE(v.warmup.empty());

    const auto pointer = await(me_->activePointer());
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->sessionId, id);

    // The opening cursor is the server's choice, so the test checks the distance moved and not an
    // absolute position.
    const int before = v.cursor;
    v = await(me_->step(id, 3));
    EXPECT_EQ(v.cursor, before + 3);

    // Sized by pct alone. With qty unset the server works out the quantity, so the test can only
    // ask that it is above zero.
    OrderRequest buy;
    buy.side = TradeSide::buy;
    buy.pct = 0.5;
    v = await(me_->order(id, buy));
    ASSERT_FALSE(v.fills.empty());
    EXPECT_TRUE(v.fills.back().isBuySide());
    EXPECT_GT(v.qty, 0);

    // The stop comes first and the target second. Scaling from the last close keeps them on either
    // side of the price: a close of 10 gives 5 and 30.
    v = await(me_->setBracket(id, v.lastClose * 0.5, v.lastClose * 3));
    ASSERT_TRUE(v.stopLoss && v.takeProfit);
    // Two empty values clear both levels, and this comes before the next step so that neither can
    // close the position early.
    v = await(me_->setBracket(id, std::nullopt, std::nullopt));
    EXPECT_FALSE(v.stopLoss || v.takeProfit);

    v = await(me_->step(id, 2));
    OrderRequest sell;
    sell.side = TradeSide::sell;
    // Taken from the view returned by the step just above, so it reflects the position as it
    // stands now.
    sell.qty = v.closeQtyFor(1.0);
    // A zero quantity is not sent as an order, and the game then carries on with the position as
    // it is.
    if (*sell.qty > 0) v = await(me_->order(id, sell));

    v = await(me_->step(id, v.remaining()));
    EXPECT_EQ(v.remaining(), 0);
    v = await(me_->finish(id));
    EXPECT_TRUE(v.isFinished());
    // Fatal because the score is dereferenced again in the history check at the end.
    ASSERT_TRUE(v.score);
    EXPECT_TRUE(v.tsCode && v.displayName);

    EXPECT_EQ(await(me_->getSession(id)), v);
    const SessionReview review = await(me_->review(id));
    EXPECT_FALSE(review.equityCurve.empty());
    (void)await(me_->dataRecipe(id));
    // The order matters: pinNote returns the note saved here, focus then finds that game, and
    // clearFocus empties it again.
    EXPECT_EQ(await(me_->saveNote(id, QStringLiteral("追高了"))), "追高了");
    EXPECT_EQ(await(me_->pinNote(id)).note, "追高了");
    EXPECT_EQ(await(me_->focus())->sessionId, id);
    await(me_->clearFocus());
    EXPECT_FALSE(await(me_->focus()));

    const SessionView again = await(me_->replay(id));
    EXPECT_NE(again.sessionId, id);
    EXPECT_EQ(again.replayOf, id);

    const auto rows = await(me_->history());
    // The finished game and its replay make two rows. The row is looked up by id, so the test does
    // not depend on their order.
    ASSERT_EQ(rows.size(), 2u);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const SessionRecord& r) { return r.sessionId == id; });
    ASSERT_NE(row, rows.end());
    EXPECT_TRUE(row->isFinished());
    EXPECT_EQ(row->returnPct(), v.score->returnPct);
    EXPECT_EQ(row->note, "追高了");
}

TEST_F(TrainRepositoryDevServer, HistoryPages) {
    const QString mode = await(me_->listModes()).front().mode;
    std::vector<QString> ids;
    // Fourteen games overflow a page of 12 by two.
    for (int i = 0; i < 14; ++i) {
        const SessionView v = await(me_->open(mode, false));
        ids.push_back(v.sessionId);
        await(me_->finish(v.sessionId));
    }

    HistoryQuery q;
    const HistoryFeed first = await(me_->historyPage(q));
    EXPECT_EQ(first.records.size(), 12u);
    EXPECT_EQ(first.total, 14);
    ASSERT_FALSE(first.modeLabels.empty());
    EXPECT_EQ(first.modeLabels.front().first, mode);
    // The offset counts records, not pages, so 12 starts right after the first page.
    q.offset = 12;
    const HistoryFeed second = await(me_->historyPage(q));
    ASSERT_EQ(second.records.size(), 2u);
    for (const auto& r : second.records)
        EXPECT_TRUE(std::none_of(first.records.begin(), first.records.end(),
                                 [&](const SessionRecord& f) { return f.sessionId == r.sessionId; }));

    // Archiving hides one of the 14, giving 13, and includeArchived brings it back to 14. After it
    // is unarchived, deleting a different game gives 13 again.
    await(me_->archiveSession(ids[0], true));
    q.offset = 0;
    EXPECT_EQ(await(me_->historyPage(q)).total, 13);
    q.includeArchived = true;
    const HistoryFeed all = await(me_->historyPage(q));
    EXPECT_EQ(all.total, 14);
    await(me_->archiveSession(ids[0], false));
    await(me_->deleteSession(ids[1]));
    q.includeArchived = false;
    EXPECT_EQ(await(me_->historyPage(q)).total, 13);

    // An unknown mode is a filter that matches nothing, not an error.
    q.mode = QStringLiteral("no-such-mode");
    EXPECT_EQ(await(me_->historyPage(q)).total, 0);
}

TEST_F(TrainRepositoryDevServer, AnotherGuestGetsNotFound) {
    const QString mode = await(me_->listModes()).front().mode;
    const QString id = await(me_->open(mode, false)).sessionId;

    const std::function<void()> calls[] = {
        [&] { await(other_->getSession(id)); },
        [&] { await(other_->step(id, 1)); },
        [&] { await(other_->order(id, OrderRequest{TradeSide::buy, std::nullopt, 0.5, std::nullopt})); },
        [&] { await(other_->setBracket(id, std::nullopt, std::nullopt)); },
        [&] { await(other_->finish(id)); },
        [&] { await(other_->review(id)); },
        [&] { await(other_->saveNote(id, QStringLiteral("x"))); },
        [&] { await(other_->archiveSession(id, true)); },
        [&] { await(other_->deleteSession(id)); },
        [&] { await(other_->replay(id)); },
    };
    // A call that wrongly succeeds yields 0 here and is reported, and the loop still tries the
    // remaining calls.
    for (const auto& call : calls) EXPECT_EQ(statusOf(call), 404);

    // An empty history also shows that the refused replay created no game for the other guest.
    EXPECT_FALSE(await(other_->activePointer()));
    EXPECT_TRUE(await(other_->history()).empty());
    // The owner still has the game, untouched.
    const SessionView mine = await(me_->getSession(id));
    EXPECT_TRUE(mine.fills.empty());
    EXPECT_FALSE(mine.isFinished());
}

TEST_F(TrainRepositoryDevServer, CatalogueReplies) {
    EXPECT_FALSE(await(me_->listPatterns()).empty());
    EXPECT_FALSE(await(me_->listGoals()).empty());
    const auto all = await(me_->listReasons(true));
    const auto longOnly = await(me_->listReasons(false));
    EXPECT_GE(all.size(), longOnly.size());
    // listReasons turns failures into an empty list, so this check is what shows a real answer
    // arrived; the size comparison would hold for two empty lists.
    EXPECT_FALSE(longOnly.empty());
    (void)await(me_->daily());
    (void)await(me_->suggestion());
    (void)await(me_->fetchWeek());
    // The goal id comes from the server's own list, so the test does not depend on a fixed id.
    await(me_->setStandingGoal(await(me_->listGoals()).front().id));
    EXPECT_TRUE(await(me_->settings()).id);
    await(me_->setStandingGoal(std::nullopt));
    EXPECT_FALSE(await(me_->settings()).id);
}

TEST_F(TrainRepositoryDevServer, ServerFailuresReachTheCaller) {
    server().addFault({{"path", "/api/train/modes"}, {"status", 503}, {"count", 1}});
    EXPECT_EQ(statusOf([&] { await(me_->listModes()); }), 503);
    server().addFault({{"path", "/api/train/suggestion"}, {"status", 500}, {"count", 1}});
    // Unlike listModes, suggestion turns a server error into an empty result.
    EXPECT_FALSE(await(me_->suggestion()));
    // The HTTP exchange succeeds here, but mode is a number where text is expected, so the failure
    // comes from reading the data.
    server().addFault({{"path", "/api/train/modes"}, {"status", 200}, {"count", 1},
                       {"body", R"({"success": true, "data": {"modes": [{"mode": 1}]}})"}});
    EXPECT_THROW(await(me_->listModes()), FormatError);
}

}  // namespace
}  // namespace vt
